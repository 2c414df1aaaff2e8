#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/** The desktop scale that fits the fixed 1180 x 760 content (plus menu bar and frame) into a
    user area of width x height logical pixels: 1 when it fits, else rounded down to whole
    percent and never below 0.5.
*/
float computeDisplayScale (float width, float height);

/** The global scale to set for the desktop's displays: the fit of the first display flagged as
    main, or nothing when none is flagged (the scale is then left alone).
*/
std::optional<float> displayScaleFor (const juce::Array<juce::Displays::Display>& displays);
