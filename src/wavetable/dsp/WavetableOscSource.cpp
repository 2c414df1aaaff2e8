#include "wavetable/dsp/WavetableOscSource.h"

WavetableOscSource::WavetableOscSource() = default;
WavetableOscSource::~WavetableOscSource() = default;

void WavetableOscSource::prepareToPlay (int, double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    sampleRate = newSampleRate;
    phase = 0.0;
}

void WavetableOscSource::releaseResources()
{
    playing = false;
}

void WavetableOscSource::setTable (std::vector<float> newTable, bool restart)
{
    {
        const juce::ScopedLock sl (lock);
        table.swap (newTable);

        const auto n = (double) table.size();

        if (restart || n < 1.0)
            phase = 0.0;
        else if (phase >= n)
            phase = std::fmod (phase, n);
    }

    // newTable now holds the old cycle and is freed here, outside the lock.
}

void WavetableOscSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! playing)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const juce::ScopedTryLock sl (lock);
    const auto n = table.size();

    if (! sl.isLocked() || n < 2 || sampleRate <= 0.0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto size = (double) n;
    const auto step = size * frequency / sampleRate;
    auto* buffer = info.buffer;

    for (int i = 0; i < info.numSamples; ++i)
    {
        const auto k = (size_t) phase;
        const auto f = (float) (phase - (double) k);
        const auto value = (f * table[(k + 1) % n] + (1.0f - f) * table[k]) * gain;

        for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
            buffer->setSample (channel, info.startSample + i, value);

        phase += step;

        if (phase >= size)
            phase -= size;

        // A step longer than the table (a very low output rate) must not leave the read outside it.
        if (phase >= size)
            phase = std::fmod (phase, size);
    }
}
