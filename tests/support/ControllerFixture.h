#pragma once

#include <gtest/gtest.h>
#include "device/DeviceController.h"
#include "device/SysExFrames.h"
#include "support/LateAnswers.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

/** A DeviceController on a manual clock, talking through the in-memory backend to simulated units.
    Deadlines pass only when a test calls expire() (or advances the clock itself).
*/
struct ControllerFixture : public ::testing::Test
{
    using Result = DeviceController::WavetableResult;
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Bytes = std::vector<juce::uint8>;

    ManualClock clock;
    VirtualMidiBackend backend;
    std::vector<std::unique_ptr<SimulatedUnit>> units;       // outlive the controller
    std::unique_ptr<DeviceController> controller = std::make_unique<DeviceController> (backend, clock);
    const DeviceState& state = controller->getState();

    ~ControllerFixture() override
    {
        controller.reset();
        units.clear();
        pumpFor (10);
    }

    SimulatedUnit& addUnit (Model model, const juce::String& name = {}, const juce::String& id = {})
    {
        units.push_back (std::make_unique<SimulatedUnit> (backend, model, name, id));
        units.back()->setClock (&clock);
        return *units.back();
    }

    /** Plugs in one unit, opens its model and lets the version query finish. */
    SimulatedUnit& connect (Model model, const juce::String& name = {}, const juce::String& id = {})
    {
        auto& unit = addUnit (model, name, id);
        controller->scanPorts();
        controller->setDefinition (model == Model::veloria ? "veloria" : model == Model::ithrane ? "ithrane" : "zandrel");
        EXPECT_TRUE (state.isConnected());
        EXPECT_TRUE (pumpUntil ([this] { return state.getFirmwareStatus() != 0; }));
        settle();
        unit.clearLog();
        return unit;
    }

    /** Lets every answer in flight arrive and be handled, and every request they lead to. */
    void settle()
    {
        EXPECT_TRUE (backend.waitUntilQuiet()) << "the link never fell quiet";
    }

    /** Moves past the answer deadline and lets the deadline checks run, and what they send. */
    void expire (juce::uint32 ms = 301)
    {
        clock.advance (ms);
        runTimersOnce (answerDeadlineCheckMs);
        settle();
    }

    /** Expires one deadline after another until the condition holds; false if it still does not
        after the wall time given.
    */
    bool expireUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
    {
        return repeatUntil (condition, [this] { expire(); }, timeoutMs);
    }

    /** For a unit whose answers come late on the clock (Fault::lateOnClock): moves the clock from
        one event to the next (passToNextEvent) until the condition holds.
    */
    bool passTimeUntil (SimulatedUnit& unit, const std::function<bool()>& condition)
    {
        return repeatUntil (condition, [this, &unit]
        {
            passToNextEvent (clock, unit, [this] { settle(); }, [this] { expire(); });
        });
    }
};
