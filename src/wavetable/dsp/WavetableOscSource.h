#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** The wavetable page's preview oscillator: plays one cycle over and over on the audio thread.

    The message thread hands over whole tables; the audio thread only reads them. The audio
    callback never allocates, never frees and never waits, and it never misses a block: a table
    handed over while a block is being played is heard from the next block on, whole.
*/
class WavetableOscSource : public juce::AudioSource,
                           private juce::AsyncUpdater
{
public:
    WavetableOscSource();
    ~WavetableOscSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    /** The audio device has stopped (restarted or changed): the preview stops with it, and
        onStoppedByDevice tells the message thread when a preview was playing.
    */
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Hands a new cycle to the audio thread (message thread only). With restart the read
        position goes back to the start; without it the sound goes on from where it is (wrapped
        into the new table when that is shorter). A restart stays asked for until the audio
        thread has played it, even when a later table overtakes this one.
        A table that the audio thread no longer needs is freed here, on the caller's thread.
    */
    void setTable (std::vector<float> newTable, bool restart);

    void setPlaying (bool shouldPlay) noexcept     { playing = shouldPlay; }
    bool isPlaying() const noexcept                { return playing; }

    /** Called on the message thread after releaseResources stopped a playing preview. */
    std::function<void()> onStoppedByDevice;

    /** Playback frequency in Hz: one table length per period. */
    static constexpr double frequency = 130.8128;
    static constexpr float gain = 0.25f;

private:
    void handleAsyncUpdate() override;
    /** Audio thread: takes the newest table handed over, if there is one. */
    void takeNewTable() noexcept;

    // Three tables that change hands without a lock: the audio thread plays `reading`, the
    // message thread fills `writing`, and `handOver` holds the index of the third with flags
    // saying whether it is newer than `reading` and whether it starts from the beginning.
    // Swapping indices means neither side ever touches a table that the other one holds.
    static constexpr int indexMask = 3, freshFlag = 4, restartFlag = 8;
    std::array<std::vector<float>, 3> tables;
    int writing = 0;                        // message thread
    int reading = 1;                        // audio thread
    std::atomic<int> handOver { 2 };

    // The audio thread's own: prepareToPlay never runs while blocks are being asked for.
    double sampleRate = 0.0;
    double phase = 0.0;

    std::atomic<bool> playing { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableOscSource)
};
