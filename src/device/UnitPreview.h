#pragma once

#include "device/CallbackTimer.h"
#include "device/LinkRequest.h"
#include "device/LinkResult.h"

/** The unit preview: the tables the unit plays while the page previews on it, the keep-alive that
    keeps it playing, and the switch-off that ends it.

    It sends nothing itself: the link asks it for the requests it owes, in the order they must go,
    and tells it how the last one ended. It reports stopped once for every start.
*/
class UnitPreview
{
public:
    enum class Status { stopped = 0, playing };

    /** idle: nothing to do; starting: on, not yet confirmed; playing: confirmed; stopping: the
        unit still has to be told to stop.
    */
    enum class Phase { idle, starting, playing, stopping };

    /** What an unconfirmed or playing preview still owes the unit; later ones include earlier ones. */
    enum class Owed { nothing, keepAlive, tables };

    UnitPreview();
    ~UnitPreview();

    /** Starts the preview, or replaces the tables of one that is on. */
    void play (std::vector<std::vector<std::uint8_t>> tables);

    /** Ends a preview that is on, and owes the unit the switch-off. */
    void stop();

    /** Ends a preview that is on without owing anything: the link failed it (error) or is taken
        over (success). A switch-off still owed is forgotten.
    */
    void end (LinkResult);

    Phase getPhase() const noexcept   { return phase; }
    Owed getOwed() const noexcept     { return owed; }
    bool isOn() const noexcept        { return phase == Phase::starting || phase == Phase::playing; }
    bool isIdle() const noexcept      { return phase == Phase::idle; }

    /** The requests it owes now, most urgent first (switch-off, tables, keep-alive); empty when
        it owes nothing. Taking them clears the debt.
    */
    std::vector<LinkRequest> takeRequests();

    /** How the requests last taken ended. */
    void requestsDone (LinkResult);

    std::function<void (Status, LinkResult)> onStatus;

    /** A keep-alive came due: the link should ask for the requests. */
    std::function<void()> onKeepAliveDue;

private:
    enum class Sent { nothing, switchOff, tables, keepAlive };

    void enterIdle (Phase next, LinkResult);

    Phase phase = Phase::idle;
    Owed owed = Owed::nothing;
    Sent sent = Sent::nothing;
    std::vector<std::vector<std::uint8_t>> tables;
    CallbackTimer keepAliveTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPreview)
};
