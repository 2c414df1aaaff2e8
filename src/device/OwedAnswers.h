#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <map>

/** Answers the unit still owes to sends that went out before the request in flight. A unit
    answering past the deadline answers every send, also those of a request already answered or
    given up on; those answers carry nothing of the request they belong to, so they are counted.

    An owed answer can only be one its request could be answered with: the letter it awaits ('z'
    for a request that is acknowledged, its own letter for a read), or 'z', with which the unit
    says it is busy or refuses any request. A frame of any other letter, such as another unit's
    traffic on a merged input, is never taken for one.
*/
class OwedAnswers
{
public:
    OwedAnswers() = default;

    /** count more answers to a request awaiting this letter; namesRequest: they name their
        request, so that a request whose answer does too can go out before they came.
    */
    void owe (std::uint8_t awaitedLetter, int count, bool namesRequest);

    /** Takes one owed answer that a frame with this letter can be; false when none is owed. */
    bool take (std::uint8_t letter);

    bool isEmpty() const noexcept                { return counts.empty(); }
    bool allNameTheirRequests() const noexcept   { return namesRequests; }

    void clear();

private:
    std::map<std::uint8_t, int> counts;   // by awaited letter; only letters still owed
    bool namesRequests = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OwedAnswers)
};
