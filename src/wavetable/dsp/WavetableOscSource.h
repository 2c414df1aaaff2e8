#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

/** The wavetable page's preview oscillator: plays one cycle over and over on the audio thread.

    The message thread hands over whole tables; the audio thread only reads them. The audio
    callback never allocates, never frees and never waits: when the message thread happens to
    hold the lock for a swap, that one block is silent instead.
*/
class WavetableOscSource : public juce::AudioSource
{
public:
    WavetableOscSource();
    ~WavetableOscSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Swaps in a new cycle. With restart the read position goes back to the start; without it
        the sound goes on from where it is (wrapped into the new table when that is shorter).
        The old table is freed here, on the caller's thread.
    */
    void setTable (std::vector<float> newTable, bool restart);

    void setPlaying (bool shouldPlay) noexcept     { playing = shouldPlay; }
    bool isPlaying() const noexcept                { return playing; }

    /** Playback frequency in Hz: one table length per period. */
    static constexpr double frequency = 130.8128;
    static constexpr float gain = 0.25f;

private:
    std::vector<float> table;
    double sampleRate = 0.0;
    double phase = 0.0;
    std::atomic<bool> playing { false };
    juce::CriticalSection lock;   // table, sampleRate and phase, between the message and audio threads

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableOscSource)
};
