#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/*  juce::XmlDocument builds an attribute's value by appending each run of plain text and each
    entity in turn, measuring and copying all of the value so far every time. A settings value
    holding a long list has an escaped line break per line, so reading it that way takes time in
    the square of its length. The text juce::PropertiesFile writes has a simple, fixed shape, and
    is read here in one pass.
*/

/** The values in text when it is a settings file exactly as juce::PropertiesFile writes one in
    XML: an optional declaration, a PROPERTIES element and VALUE elements with a name and a val,
    their values made of printable ASCII and the entities the writer puts in. Keys are
    case-sensitive and taken as juce::PropertiesFile takes them: a value without a name is
    skipped, and a name given twice keeps its later value. Nothing for any other text, which is
    left to juce::PropertiesFile to read or refuse.
*/
std::optional<juce::StringPairArray> readPropertiesFileText (const juce::String& text);
