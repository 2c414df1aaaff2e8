#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** One page that a model offers; kind always equals id. */
struct PageDefinition
{
    juce::String id, title, icon, kind;
};

/** One unit model. */
struct DeviceDefinition
{
    juce::String id;           // model key: units are grouped, numbered and remembered under it
    juce::String name;         // display name
    juce::String portMatch;    // text a MIDI input name must contain (case-insensitive); empty matches all
    juce::String creatureArt;
    juce::String glyphArt;
    float glyphHeight = 0.0f;
    juce::String heroArt;
    std::vector<PageDefinition> pages;
};

/** The fixed table of the three models, in the order tiles are shown and ports are matched. */
std::vector<DeviceDefinition> makeUnitDefinitions();

/** The first definition whose id equals id exactly, or null. */
const DeviceDefinition* findDefinition (const std::vector<DeviceDefinition>& definitions, const juce::String& id);

/** True when the port name contains portMatch, case-insensitively (an empty portMatch matches every port). */
bool portNameMatches (const juce::String& portName, const juce::String& portMatch);

/** The first definition whose portMatch occurs in the port name, or null. */
const DeviceDefinition* matchDefinition (const std::vector<DeviceDefinition>& definitions, const juce::String& portName);
