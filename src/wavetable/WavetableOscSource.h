#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

/** The wavetable page's preview oscillator: plays one cycle over and over on the audio thread. */
class WavetableOscSource : public juce::AudioSource
{
public:
    WavetableOscSource();
    ~WavetableOscSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    std::vector<float> table;
    double sampleRate = 0.0;
    double phase = 0.0;
    double frequency = 130.8128;
    std::atomic<bool> playing { false };
    float gain = 0.25f;
    juce::CriticalSection lock;   // table, sampleRate and phase, between the message and audio threads

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableOscSource)
};
