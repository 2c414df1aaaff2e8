#pragma once

#include <juce_core/juce_core.h>

/** Whether a path names the same file wherever the program was started: it begins at the root.

    juce::File takes any other path against the current folder, and asserts on it in a debug
    build. A path that starts with "~" counts as absolute to JUCE as well, yet one it cannot expand
    ("~name" with no user of that name) stays as it is, and the disk then looks for it in the
    current folder too; no full path name JUCE gives starts so.
*/
bool isFullPath (const juce::String& path);
