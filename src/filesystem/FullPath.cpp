/*
 * Tells full paths from relative ones, counting tilde paths as relative.
 */
#include "filesystem/FullPath.h"

bool isFullPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
}
