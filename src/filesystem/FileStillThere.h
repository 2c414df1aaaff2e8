#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** What every page says of a chosen or dropped file that was moved or deleted before it was read. */
juce::String fileGoneStatus (const juce::File&);

/** Whether a chosen, dropped or listed file is there to be read. When it is not, showGone gets
    fileGoneStatus() for the page's status line, unless nothing was chosen (a cancelled chooser)
    or a folder stands there that was never known as a file (wasAFile false).
*/
bool isFileStillThere (const juce::File&, bool wasAFile, const std::function<void (const juce::String&)>& showGone);
