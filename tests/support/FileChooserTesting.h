#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Answering a file chooser from a test. Without a native dialog program (zenity or kdialog) JUCE
    shows its own chooser window, which a test can fill in and close as a user would; with one, a
    test that needs the chooser should skip (see canAnswerFileChoosers).
*/

/** True when file choosers open JUCE's own window, which the functions below can answer. */
bool canAnswerFileChoosers();

/** The browser inside the open chooser window, or null when none is open. */
juce::FileBrowserComponent* findOpenFileBrowser();

/** Chooses file in the open chooser and confirms, or cancels it when file is juce::File().
    The chooser's callback comes later, from the message loop. Returns false when none is open.
*/
bool answerFileChooser (const juce::File& file);

/** Picks file in the open chooser's list as a user clicks it, runs beforeConfirming (which may
    move or delete it), then confirms. The chooser's callback comes later, from the message loop.
    Returns false when none is open or the file never shows in its list.
*/
bool pickInFileChooser (const juce::File& file, const std::function<void()>& beforeConfirming);

/** Picks every one of files (all in one folder) in the open chooser's list, as a user clicks the
    first and Ctrl-clicks the others, then confirms. The chooser's callback comes later, from the
    message loop. Returns false when none is open, it lists no rows, or a file never shows in it.
*/
bool pickAllInFileChooser (const juce::Array<juce::File>& files);
