/*
 * Builds the table of unit models and looks models up by id or by MIDI port name. Both searches go
 * through the caller's vector in order and return a pointer into it, which is valid only while
 * that vector lives and is not changed.
 */
#include "device/UnitDefinitions.h"

namespace
{
    PageDefinition makePage (const juce::String& id, const juce::String& title)
    {
        // "firmware" gives the icon "icon_firmware" and the kind "firmware".
        return { id, title, "icon_" + id, id };
    }

    DeviceDefinition makeDefinition (const juce::String& id, const juce::String& name, float glyphHeight,
                                     std::vector<PageDefinition> pages)
    {
        // The name serves twice, as display name and as portMatch, so changing it also changes
        // which ports match.
        return { id, name, name, "creature_" + id, "glyph_" + id, glyphHeight, "hero_" + id, std::move (pages) };
    }
}

std::vector<DeviceDefinition> makeUnitDefinitions()
{
    const auto userConfig = makePage ("userconfig", "USER CONFIG");
    const auto firmware   = makePage ("firmware", "FIRMWARE");
    const auto waveform   = makePage ("waveform", "WAVEFORM");

    return { makeDefinition ("ithrane", "Ithrane", 18.0f, { userConfig, firmware }),
             makeDefinition ("veloria", "Veloria", 26.0f, { firmware, userConfig, waveform }),
             makeDefinition ("zandrel", "Zandrel", 32.0f, { firmware, userConfig }) };
}

const DeviceDefinition* findDefinition (const std::vector<DeviceDefinition>& definitions, const juce::String& id)
{
    for (auto& d : definitions)
        if (d.id == id)
            return &d;

    return nullptr;
}

bool portNameMatches (const juce::String& portName, const juce::String& portMatch)
{
    return portMatch.isEmpty() || portName.containsIgnoreCase (portMatch);
}

const DeviceDefinition* matchDefinition (const std::vector<DeviceDefinition>& definitions, const juce::String& portName)
{
    // The first match wins: a port name containing both "Veloria" and "Ithrane" gives Ithrane.
    for (auto& d : definitions)
        if (portNameMatches (portName, d.portMatch))
            return &d;

    return nullptr;
}
