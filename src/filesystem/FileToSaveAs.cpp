#include "filesystem/FileToSaveAs.h"

juce::File fileToSaveAs (const juce::File& chosen, const juce::String& extension)
{
    // "Bass.VTMWT" names a set the user means to replace, as the chooser's pattern, which ignores
    // case, took it to: writing "Bass.vtmwt" beside it would leave the old set under the name chosen.
    if (chosen.hasFileExtension (extension))
        return chosen;

    return chosen.withFileExtension (extension);
}
