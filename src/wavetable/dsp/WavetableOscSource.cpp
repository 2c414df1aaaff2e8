#include "wavetable/dsp/WavetableOscSource.h"

WavetableOscSource::WavetableOscSource() = default;
WavetableOscSource::~WavetableOscSource() = default;

void WavetableOscSource::prepareToPlay (int, double newSampleRate)
{
    sampleRate = newSampleRate;
    phase = 0.0;
}

void WavetableOscSource::releaseResources()
{
    if (playing.exchange (false))
        triggerAsyncUpdate();
}

void WavetableOscSource::handleAsyncUpdate()
{
    if (onStoppedByDevice != nullptr)
        onStoppedByDevice();
}

void WavetableOscSource::setTable (std::vector<float> newTable, bool restart)
{
    tables[(size_t) writing] = std::move (newTable);

    auto previous = handOver.load();
    int next = 0;

    do
    {
        // A restart that the audio thread has not yet taken must not be lost under this table.
        const auto restartPending = (previous & freshFlag) != 0 && (previous & restartFlag) != 0;
        next = writing | freshFlag | (restart || restartPending ? restartFlag : 0);
    }
    while (! handOver.compare_exchange_weak (previous, next));

    writing = previous & indexMask;
}

void WavetableOscSource::takeNewTable() noexcept
{
    // Only this thread clears the flag, so a fresh table seen here is still there to take.
    if ((handOver.load() & freshFlag) == 0)
        return;

    const auto taken = handOver.exchange (reading);
    reading = taken & indexMask;

    const auto size = (double) tables[(size_t) reading].size();

    if ((taken & restartFlag) != 0 || size < 1.0)
        phase = 0.0;
    else if (phase >= size)
        phase = std::fmod (phase, size);
}

void WavetableOscSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! playing)
    {
        info.clearActiveBufferRegion();
        return;
    }

    takeNewTable();

    const auto& table = tables[(size_t) reading];
    const auto n = table.size();

    if (n < 2 || sampleRate <= 0.0)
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
