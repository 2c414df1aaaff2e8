#pragma once

#include <vector>

/** A proposed cycle, as fractions of the sample count (start <= end <= 1). */
struct CycleWindow
{
    float start = 0.0f;
    float end = 1.0f;
};

/** Proposes one period of a recording: trims silence at both ends, estimates the period from the
    first 100 ms of sound with a normalised difference function, and starts the window on the first
    upward zero crossing. Without a clear period it gives the stretch between the silences. Pure.
*/
CycleWindow findCycleWindow (const std::vector<float>& samples, double sampleRate);
