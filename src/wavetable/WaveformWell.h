#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** A block of samples drawn as a glowing trace inside a dark, rounded well, or "NO DATA" when
    there is nothing to draw. It paints with the palette alone, whatever look it is given.
*/
class WaveformWell : public juce::Component
{
public:
    WaveformWell();
    ~WaveformWell() override;

    /** Samples nominally in -1 to 1; values beyond are drawn at the edge of the trace's band. */
    void setSamples (std::vector<float> newSamples);
    const std::vector<float>& getSamples() const noexcept     { return samples; }

    void paint (juce::Graphics&) override;

private:
    std::vector<float> samples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformWell)
};
