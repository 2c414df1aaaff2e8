#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About window while one is open; it empties itself when the window is deleted. */
extern juce::Component::SafePointer<juce::Component> aboutWindow;

/** When the program was built: date (year first), then time. */
extern const char* const buildStamp;

/** Brings the open About window to the front, or opens a new one centred on the given
    component. The window is modal but launched asynchronously: this returns at once, and the
    window deletes itself when closed.
*/
void showAboutBox (juce::Component& centreOn);
