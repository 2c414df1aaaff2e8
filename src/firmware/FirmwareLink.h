#pragma once

#include <juce_core/juce_core.h>

/** What the firmware update and the flash erase may ask of the device link they borrow: they
    never touch its jobs, ports or tick themselves.
*/
struct FirmwareLink
{
    virtual ~FirmwareLink() = default;

    /** True while a foreground job runs or a request waits for the link. */
    virtual bool isLinkHeld() const = 0;

    /** True while anything at all uses the link: a job, a waiting request, a unit preview or an update. */
    virtual bool isLinkInUse() const = 0;

    /** Ends the unit preview, the X/Y poll and the version query, and closes the link's ports. */
    virtual void endBackgroundTraffic() = 0;

    /** Closes the ports the link keeps open between jobs, so another user may open them. */
    virtual void closeLinkPorts() = 0;

    /** Stops and restarts the link's tick (scan, unit choice, version query). */
    virtual void pauseTick() = 0;
    virtual void resumeTick() = 0;

    /** After an update: forgets the versions, scans the ports and selects this unit, or lets the
        link choose when it is empty.
    */
    virtual void rescanAndReselect (const juce::String& inputIdentifier) = 0;

    virtual void queryVersion() = 0;
};
