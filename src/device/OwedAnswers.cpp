#include "device/OwedAnswers.h"
#include "device/SysExFrames.h"

void OwedAnswers::owe (std::uint8_t awaitedLetter, int count, bool namesRequest)
{
    if (count <= 0)
        return;

    if (counts.empty())
        namesRequests = true;

    namesRequests = namesRequests && namesRequest;
    counts[awaitedLetter] += count;
}

bool OwedAnswers::take (std::uint8_t letter)
{
    auto found = counts.find (letter);

    // Any request can be refused or put off with 'z'; one that awaits it most likely got it.
    if (found == counts.end() && letter == SysExCommand::acknowledge)
        found = counts.begin();

    if (found == counts.end())
        return false;

    if (--found->second == 0)
        counts.erase (found);

    return true;
}

void OwedAnswers::clear()
{
    counts.clear();
    namesRequests = true;
}
