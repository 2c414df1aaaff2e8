#pragma once

#include <juce_core/juce_core.h>

/** The file a save writes for the name the user chose, which should end in extension (with its
    dot): the chosen file itself when its extension is that one in any capitals, else the chosen
    name with extension in place of its own, or added when it has none. A file this gives that is
    not the chosen one has not been asked about by the file chooser.
*/
juce::File fileToSaveAs (const juce::File& chosen, const juce::String& extension);
