#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** A juce::Timer that calls a function. */
struct CallbackTimer : public juce::Timer
{
    void timerCallback() override { if (callback) callback(); }
    std::function<void()> callback;
};
