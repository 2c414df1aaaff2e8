#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** Loops one table on the computer's audio output for the earlier waveform panel.

    The message thread hands over tables and switches playing on and off; the audio thread reads
    the buffer and its position under the lock, and plays silence while stopped or empty.
*/
class TablePreviewSource : public juce::AudioSource
{
public:
    TablePreviewSource();
    ~TablePreviewSource() override;

    /** Takes over the buffer and starts it from its first sample; playing stays as it was. */
    void setBuffer (juce::AudioBuffer<float>&& newBuffer);
    int getLength() const;

    void setPlaying (bool shouldPlay) noexcept      { playing = shouldPlay; }
    bool isPlaying() const noexcept                 { return playing; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

private:
    juce::AudioBuffer<float> buffer;
    int position = 0;
    std::atomic<bool> playing { false };
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TablePreviewSource)
};
