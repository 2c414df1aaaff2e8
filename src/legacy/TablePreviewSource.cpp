/*
 * Plays a mono table as an endless loop, copying one table sample to every output channel per
 * frame. Nothing is resampled, so the pitch follows the device rate: 1024 samples at 48000 Hz
 * repeat about 47 times a second.
 */
#include "legacy/TablePreviewSource.h"

TablePreviewSource::TablePreviewSource()
{
    buffer.setSize (1, 0);
}

TablePreviewSource::~TablePreviewSource() = default;

void TablePreviewSource::setBuffer (juce::AudioBuffer<float>&& newBuffer)
{
    // The old buffer is freed outside the lock, so the audio thread never waits on a deallocation.
    juce::AudioBuffer<float> old;

    {
        const juce::ScopedLock sl (lock);
        std::swap (buffer, newBuffer);
        // Reset under the same lock as the swap, since the old position could lie past the end of
        // a shorter table.
        position = 0;
    }

    old = std::move (newBuffer);
}

int TablePreviewSource::getLength() const
{
    const juce::ScopedLock sl (lock);
    return buffer.getNumSamples();
}

void TablePreviewSource::prepareToPlay (int, double) {}
void TablePreviewSource::releaseResources() {}

void TablePreviewSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Clearing first makes each early return below leave silence in the block.
    info.clearActiveBufferRegion();

    if (! playing)
        return;

    const juce::ScopedLock sl (lock);
    const auto length = buffer.getNumSamples();

    if (length == 0 || buffer.getNumChannels() == 0)
        return;

    const auto* table = buffer.getReadPointer (0);
    auto& out = *info.buffer;

    for (int i = 0; i < info.numSamples; ++i)
    {
        const auto value = table[position];
        position = (position + 1) % length;

        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            out.setSample (channel, info.startSample + i, value);
    }
}
