#pragma once

#include <cmath>

/** Settings of the Veloria and Ithrane models. */
struct UserConfigParams
{
    int mode = 0;              // 0 "1V / Oct", 1 "1.2V / Oct"
    double pitchSlope = 1.0;
    int channel = 0;           // MIDI channel 0 to 15

    /** The unit keeps a slope in whole steps of 0.0001: this is the step a slope is written as,
        the nearest with halves away from zero. Whatever shows a slope to the user shows this step,
        so that what is seen is what a write sends. A NaN stands for the nominal slope.
    */
    static int toSlopeSteps (double slope) noexcept
    {
        return std::isnan (slope) ? 10000 : (int) std::lround (slope * 10000.0);
    }
};
