#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary knob drawn by VTMLookAndFeel: two arcs, a dark knob and its pointer. */
class BrassKnob : public juce::Slider
{
public:
    BrassKnob();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrassKnob)
};
