#include "device/SentRequests.h"
#include "device/SysExAckReceiver.h"

void SentRequests::add (const juce::MidiMessage& request)
{
    const auto* data = request.getRawData();
    const auto size = (size_t) request.getRawDataSize();

    if (size < 8 || data[size - 1] != 0xf7)
        return;

    std::vector<std::uint8_t> body (data + 6, data + size - 1);

    if (body.size() > SysExAckReceiver::maxBodySize)
        return;

    // A resend is the same frame again: it moves to the back instead of filling the list.
    if (auto found = std::find (bodies.begin(), bodies.end(), body); found != bodies.end())
        bodies.erase (found);

    bodies.push_back (std::move (body));

    if (bodies.size() > maxKept)
        bodies.pop_front();
}

bool SentRequests::isEcho (const std::vector<std::uint8_t>& body) const
{
    return std::find (bodies.begin(), bodies.end(), body) != bodies.end();
}
