/*
 * Takes the device's sample rate under the lock, restarts the cycle at phase zero, and clears the
 * playing flag when the device releases it.
 */
#include "wavetable/WavetableOscSource.h"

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

void WavetableOscSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
}
