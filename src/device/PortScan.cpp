#include "device/PortScan.h"

namespace
{
    /** A port's name as the link keeps it, on one line: drivers and USB descriptors may hand over
        line breaks and tabs, and every place that shows the name gives it a line or two.
    */
    juce::String nameOnOneLine (const juce::String& name)
    {
        return name.replaceCharacters ("\r\n\t\v\f", "     ");
    }
}

std::vector<PortMatch> scanMidiPorts (MidiBackend& backend, const std::vector<DeviceDefinition>& definitions)
{
    const auto inputs = backend.getInputs();
    const auto outputs = backend.getOutputs();

    std::vector<PortMatch> matches;
    std::map<juce::String, int> matchedPerModel;

    for (auto& in : inputs)
    {
        auto* definition = matchDefinition (definitions, in.name);

        if (definition == nullptr)
            continue;

        const int k = matchedPerModel[definition->id]++;
        juce::String outputId;

        for (auto& out : outputs)
        {
            if (out.identifier == in.identifier)
            {
                outputId = out.identifier;
                break;
            }
        }

        if (outputId.isEmpty())
        {
            int place = 0;

            for (auto& out : outputs)
            {
                if (portNameMatches (out.name, definition->portMatch) && place++ == k)
                {
                    outputId = out.identifier;
                    break;
                }
            }
        }

        matches.push_back ({ definition->id, nameOnOneLine (in.name), in.identifier, outputId });
    }

    return matches;
}
