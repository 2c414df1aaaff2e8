/*
 * Checks how MIDI ports are matched to unit definitions and how the controller then picks one unit
 * to work with, all on an in-memory backend. The first test calls the scan directly. The others
 * change the backend's ports, call scanPorts() to bring the change into the controller's state,
 * and then look at which unit is selected. A port change does not count until that scan, so each
 * step is a port change, a scan and a check.
 */
#include <gtest/gtest.h>
#include "device/DeviceController.h"
#include "device/PortScan.h"
#include "support/VirtualMidiBackend.h"

namespace
{
    // Counts property changes and children added or removed. Reordering and parent changes keep
    // JUCE's empty default handlers and are not counted.
    struct Listener : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++calls; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override             { ++calls; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override      { ++calls; }
        int calls = 0;
    };

    struct ControllerTest : public ::testing::Test
    {
        // Declared before the controller, which is built from it, so it is also destroyed after
        // it. The state reference comes last because it is taken from the finished controller.
        VirtualMidiBackend backend;
        DeviceController controller { backend };
        const DeviceState& state = controller.getState();

        // Gives an empty string while nothing is connected, so a comparison with an identifier
        // also checks the connection.
        juce::String selected() const { return state.isConnected() ? state.getInputIdentifier() : juce::String(); }
    };
}

TEST (PortScan, PairsByIdentifierThenByPosition)
{
    VirtualMidiBackend backend;
    const auto defs = makeUnitDefinitions();

    backend.addInput ("Veloria A", "in-a");
    backend.addInput ("Keyboard", "kb");
    backend.addInput ("VELORIA B", "in-b");
    backend.addInput ("Zandrel", "zz");
    backend.addOutput ("Zandrel", "zz");
    // Neither Veloria input shares an identifier with an output, so they pair in order: in-a with
    // out-1, in-b with out-2. The keyboard output between the two does not use up a position, and
    // letter case in the names does not matter.
    backend.addOutput ("veloria out 1", "out-1");
    backend.addOutput ("Keyboard", "kb-out");
    backend.addOutput ("Veloria out 2", "out-2");

    auto m = scanMidiPorts (backend, defs);
    ASSERT_EQ (m.size(), 3u);
    EXPECT_EQ (m[0].definitionId, "veloria");
    EXPECT_EQ (m[0].name, "Veloria A");
    EXPECT_EQ (m[0].outputIdentifier, "out-1");
    EXPECT_EQ (m[1].outputIdentifier, "out-2");
    EXPECT_EQ (m[2].definitionId, "zandrel");
    EXPECT_EQ (m[2].outputIdentifier, "zz");   // same identifier wins

    // With one Veloria output for two inputs, the first input keeps it. The second stays in the
    // result without an output; were it dropped, m[1] would be the Zandrel with "zz".
    backend.removeOutput ("out-2");
    m = scanMidiPorts (backend, defs);
    EXPECT_EQ (m[0].outputIdentifier, "out-1");
    EXPECT_EQ (m[1].outputIdentifier, "");      // nothing left to pair
}

TEST_F (ControllerTest, UnchangedPortsRebuildNothing)
{
    backend.addPortPair ("Veloria", "v1");
    controller.scanPorts();
    ASSERT_EQ (state.getUnits().size(), 1u);

    // Attached after the first scan, so the unit's own arrival is not counted.
    Listener listener;
    state.addListener (&listener);
    controller.scanPorts();
    controller.scanPorts();
    EXPECT_EQ (listener.calls, 0);

    // A real change must reach the listener; otherwise the zero above could simply mean that it
    // hears nothing.
    backend.renameInput ("v1", "Veloria_DFU");
    controller.scanPorts();
    EXPECT_GT (listener.calls, 0);
    EXPECT_EQ (state.getUnits()[0].deviceName, "Veloria_DFU");
    // The listener is a local while the state lives on in the fixture, so it has to be detached
    // before it goes out of scope.
    state.removeListener (&listener);

    controller.setDefinition ("veloria");
    EXPECT_TRUE (state.isInUpdateMode());
}

TEST_F (ControllerTest, OpeningAModelPrefersTheRememberedUnit)
{
    backend.addPortPair ("Veloria 1", "v1");
    backend.addPortPair ("Veloria 2", "v2");
    controller.scanPorts();

    controller.setDefinition ("veloria");
    EXPECT_EQ (selected(), "v1");             // lowest slot

    // An explicit choice outlives leaveDefinition(), which ends the connection but not the memory
    // of the unit.
    controller.chooseUnit ("v2");
    EXPECT_EQ (selected(), "v2");
    controller.leaveDefinition();
    EXPECT_FALSE (state.isConnected());

    controller.setDefinition ("veloria");
    EXPECT_EQ (selected(), "v2");             // remembered, although v1 has the lower slot

    controller.leaveDefinition();
    backend.removePortPair ("v2");
    controller.scanPorts();
    controller.setDefinition ("veloria");
    EXPECT_EQ (selected(), "v1");             // remembered one absent: lowest slot

    controller.setDefinition ("zandrel");
    EXPECT_FALSE (state.isConnected());
}

TEST_F (ControllerTest, AfterTheUnitInUseGoesOnlyALoneUnitIsFollowed)
{
    for (auto id : { "v1", "v2", "v3" })
        backend.addPortPair (juce::String ("Veloria ") + id, id);

    controller.scanPorts();
    controller.setDefinition ("veloria");
    ASSERT_EQ (selected(), "v1");

    // The unit in use goes while its model stays open, unlike in the test above, where the model
    // is left first.
    backend.removePortPair ("v1");
    controller.scanPorts();
    controller.autoSelectUnit();
    EXPECT_FALSE (state.isConnected());       // two left: no silent switch

    backend.removePortPair ("v3");
    controller.scanPorts();
    controller.autoSelectUnit();
    EXPECT_EQ (selected(), "v2");             // the only one
    // The remaining unit keeps slot 2: slots are not renumbered when a lower one falls free.
    EXPECT_EQ (state.getSelectedSlot(), 2);

    backend.addPortPair ("Veloria v1", "v1"); // back under its identifier: a newcomer, slot 1
    controller.scanPorts();
    EXPECT_EQ (selected(), "v2");
}

TEST_F (ControllerTest, ReplugOfTheSelectedUnitReconnects)
{
    backend.addPortPair ("Veloria", "v1");
    controller.scanPorts();
    controller.setDefinition ("veloria");
    ASSERT_TRUE (state.isConnected());

    backend.removePortPair ("v1");
    controller.scanPorts();
    EXPECT_FALSE (state.isConnected());

    backend.addPortPair ("Veloria", "v1");
    // The scan alone reconnects here, without autoSelectUnit(), because no other unit was selected
    // in the meantime.
    controller.scanPorts();
    EXPECT_TRUE (state.isConnected());
}

TEST_F (ControllerTest, NothingIsSelectedOnTheHomeView)
{
    backend.addPortPair ("Ithrane", "i1");
    controller.scanPorts();
    // One unit is present but no model is open, so neither the automatic nor the explicit
    // selection takes effect, and no request is started.
    controller.autoSelectUnit();
    EXPECT_FALSE (state.isConnected());
    controller.chooseUnit ("i1");
    EXPECT_FALSE (state.isConnected());
    EXPECT_FALSE (controller.isBusy());
}
