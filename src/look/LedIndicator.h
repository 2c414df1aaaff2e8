/*
 * Holds a lamp's state as a plain int, so a caller can pass a number straight to setState, which
 * does no range check.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A round status lamp: 0 off, 1 green, 2 amber, 3 red. */
class LedIndicator : public juce::Component
{
public:
    enum State
    {
        off = 0,
        /* Paint tests for green to red as a range, so lit states must stay consecutive. */
        green,
        amber,
        red
    };

    LedIndicator();
    ~LedIndicator() override;

    void setState (int newState);
    int getState() const noexcept       { return state; }

    void paint (juce::Graphics&) override;

private:
    int state = off;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedIndicator)
};
