#include "device/PortScan.h"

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

        matches.push_back ({ definition->id, in.name, in.identifier, outputId });
    }

    return matches;
}
