#pragma once

#include "shell/VTMShell.h"
#include "support/ComponentTesting.h"
#include "support/LateAnswers.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

/** The real VTMShell against the in-memory MIDI backend and simulated units, for end-to-end tests
    and pictures. The clock is manual, as in ControllerFixture: answer deadlines pass only when a
    test calls expire(). The controller's own 1000 ms tick still runs, but rescan() does not wait for it.

        ShellHarness h;
        auto& unit = h.connect (SimulatedUnit::Model::veloria);   // plug in, scan, open its tile
        auto& page = h.shell->getWavetablePage();

    Create, use and destroy it on the message thread (any GoogleTest body is).
*/
class ShellHarness
{
public:
    using Model = SimulatedUnit::Model;

    ShellHarness();
    ~ShellHarness();

    /** Adds a unit's ports (an empty name is the model's name); call rescan() to let the shell see it. */
    SimulatedUnit& addUnit (Model model, const juce::String& name = {}, const juce::String& identifier = {});

    /** Does now what the controller's 1000 ms tick does (scan, unit choice, version query) and
        lets the answers and the shell's refresh run.
    */
    void rescan();

    /** Opens a model ("veloria", "ithrane", "zandrel") as its tile would, and waits until the
        selected unit's firmware version query has ended (when a unit is connected).
    */
    void open (const juce::String& modelId);

    /** Plugs in one unit, rescans and opens its model: the usual start of an end-to-end test. */
    SimulatedUnit& connect (Model model, const juce::String& name = {}, const juce::String& identifier = {});

    /** The model key of a simulated model ("veloria", "ithrane", "zandrel"). */
    static juce::String modelId (Model model);

    /** Puts the shell into a desktop window at (0, 0), so mouse and key input reach it. */
    TestWindow& showInWindow();

    /** Lets every answer in flight arrive and be handled, every request they lead to, and the
        shell refresh.
    */
    void settle();

    /** Moves past the answer deadline and lets the deadline checks run, and what they send. */
    void expire (juce::uint32 ms = 301);

    /** Expires one deadline after another until the condition holds; false if it still does not
        after the wall time given.
    */
    bool expireUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs);

    /** For a unit whose answers come late on the clock (Fault::lateOnClock): moves the clock from
        one event to the next (passToNextEvent) until the condition holds, calling afterAnswers
        (when given) each time answers that fell due have been handled.
    */
    bool passTimeUntil (SimulatedUnit& unit, const std::function<bool()>& condition,
                        const std::function<void()>& afterAnswers = {});

    ManualClock clock;
    VirtualMidiBackend backend;
    std::vector<std::unique_ptr<SimulatedUnit>> units;   // outlive the shell
    std::unique_ptr<VTMShell> shell;
    std::unique_ptr<TestWindow> window;

    DeviceController& controller() const     { return shell->getDeviceController(); }
    const DeviceState& state() const         { return shell->getDeviceController().getState(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShellHarness)
};
