#pragma once

/** Settings of the Veloria and Ithrane models. */
struct UserConfigParams
{
    int mode = 0;              // 0 "1V / Oct", 1 "1.2V / Oct"
    double pitchSlope = 1.0;
    int channel = 0;           // MIDI channel 0 to 15
};
