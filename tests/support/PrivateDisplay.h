#pragma once

#include <juce_core/juce_core.h>

/** A virtual X display of this process's own, so that tests running side by side never see each
    other's windows or pointer moves (window stacking and the pointer decide what JUCE sends a
    mouse event to). Started only where there is an Xvfb to start; otherwise the display the
    process was given is kept.
*/
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();

    bool isRunning() const noexcept   { return serverPid > 0; }

private:
    int serverPid = 0;

    JUCE_DECLARE_NON_COPYABLE (PrivateDisplay)
};
