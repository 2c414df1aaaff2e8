// Feeds arbitrary bytes, as a settings file, to the one-pass settings reader and checks it against
// juce::PropertiesFile: whatever file the reader takes, JUCE must read too, and find the same keys
// and values in the same order.

#include "look/PropertiesFileText.h"
#include "look/SettingsFile.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = juce::File::createTempFile (".settings");
    file.replaceWithData (data, size);

    // Read as the settings file is read: the file turned into text, then into values.
    const auto values = readPropertiesFileText (file.loadFileAsString());

    if (! values.has_value())
        return 0;

    juce::PropertiesFile properties (file, getSettingsOptions());
    const auto& juceValues = properties.getAllProperties();

    if (! properties.isValidFile() || juceValues.getAllKeys() != values->getAllKeys()
         || juceValues.getAllValues() != values->getAllValues())
        std::abort();

    return 0;
}
