#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** One MIDI port as a backend lists it. */
struct MidiPortInfo
{
    juce::String name, identifier;
};

/** An open MIDI input. No callback arrives after stop() returns or after destruction. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage&) = 0;
};

/** Where the device link finds and opens MIDI ports: the platform's MIDI, or an in-memory stand-in.
    Input callbacks arrive on a thread that is not the message thread.
*/
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;
    virtual juce::Array<MidiPortInfo> getInputs() = 0;    // in enumeration order
    virtual juce::Array<MidiPortInfo> getOutputs() = 0;
    virtual std::unique_ptr<MidiInputPort>  openInput  (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;  // null on failure
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;                                   // null on failure
};

/** JUCE's MidiInput and MidiOutput. */
MidiBackend& systemMidiBackend();
