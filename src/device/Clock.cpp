#include "device/Clock.h"

namespace
{
    struct SystemClock final : public Clock
    {
        juce::uint32 now() override { return juce::Time::getMillisecondCounter(); }
    };
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
