#include "filesystem/FileStillThere.h"

juce::String fileGoneStatus (const juce::File& file)
{
    return file.getFileName() + " is no longer there";
}

bool isFileStillThere (const juce::File& file, bool wasAFile, const std::function<void (const juce::String&)>& showGone)
{
    if (file.existsAsFile())
        return true;

    // Moved or deleted since it was chosen or dropped: that, not its content, is why nothing
    // happens. No file at all is a cancelled chooser; a folder is news only where a file of its
    // name was known, else it was never a file to read.
    if (file.getFullPathName().isNotEmpty() && (wasAFile || ! file.isDirectory()))
        showGone (fileGoneStatus (file));

    return false;
}
