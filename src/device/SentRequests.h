#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <deque>
#include <vector>

/** The requests the link has sent lately, so that one coming back byte for byte is known for what
    it is. A thru or merge setting in a MIDI interface, a patchbay route or a unit's soft-thru hands
    the computer what it sends a few milliseconds later; read as the answer with its letter, an
    echoed request looks damaged and calls for a resend, whose echo comes back too.

    No answer the unit gives is the same as a request (none with a request's letter has its
    length), so telling them apart needs no timing: a frame equal to any request kept is an echo.
    A software route buffers what it forwards, so an echo may come tens of milliseconds late, after
    dozens of quick exchanges: enough distinct requests are kept for a whole read of every table,
    far more than can go out in the time any echo takes. Requests too long for the answer receiver
    to take in are not kept, as their echoes never reach the link.
*/
class SentRequests
{
public:
    SentRequests() = default;

    /** Notes a request as it goes out. */
    void add (const juce::MidiMessage& request);

    /** Whether a frame's body (after F0 'V' 'T' 'M' and the two id bytes, without F7) is that of a
        request kept. The id bytes are not compared: nothing on this link is told apart by them.
    */
    bool isEcho (const std::vector<std::uint8_t>& body) const;

    static constexpr size_t maxKept = 512;

private:
    std::deque<std::vector<std::uint8_t>> bodies;   // newest last

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SentRequests)
};
