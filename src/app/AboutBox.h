#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About window while one is open. */
extern juce::Component::SafePointer<juce::Component> aboutWindow;

/** Opens the modal About window centred on the given component; returns at once. */
void showAboutBox (juce::Component& centreOn);
