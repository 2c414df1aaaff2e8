/*
 * Checks how the device state numbers the units, holds on to a selection, announces changes and
 * ties firmware records to a port name. The tests write through one helper struct that reaches the
 * state's private writers, and read back mostly through the public getters. A scan passes the
 * complete list of units present, so a test unplugs a unit by leaving it out of the next scan.
 * Each test builds its own state, so they can run in any order.
 */
#include <gtest/gtest.h>
#include "device/DeviceState.h"

/** The writers, which only the link may call elsewhere. */
struct DeviceStateTesting
{
    static void scan (DeviceState& s, const std::vector<PortMatch>& units)   { s.takeScan (units); }
    static void selectUnit (DeviceState& s, const juce::String& id)          { s.selectUnit (id); }
    static void record (DeviceState& s, const juce::String& id, const juce::String& name, int status, const juce::String& version)
    {
        s.recordFirmwareInfo (id, name, status, version);
    }
    static void forgetFirmwareInfo (DeviceState& s)                           { s.forgetFirmwareInfo(); }
    static void applySelection (DeviceState& s)                               { s.applySelection(); }
    // Looks at the records themselves, because a firmware status of 0 does not tell a dropped
    // record from one that is kept but does not count.
    static bool hasFirmwareRecords (const DeviceState& s)                     { return ! s.firmwareInfo.empty(); }
    // A ValueTree is a handle on shared data, so this copy still refers to the state's own tree.
    static juce::ValueTree tree (const DeviceState& s)                        { return s.tree; }
};

/** Whatever holds the state may read and listen; a handle on the tree would let it write. */
template <typename State>
concept HandsOutItsTree = requires (const State& s) { juce::ValueTree (s.tree); };

// The concept is a template, so a member that cannot be accessed makes it false instead of
// stopping the build. Making the tree public would turn it true and fail here.
static_assert (! HandsOutItsTree<DeviceState>, "only the link writes the units and the selection");

namespace
{
    using W = DeviceStateTesting;

    // Counts what a listener on the state is told. A unit that is replaced shows up as one child
    // removed and one added.
    struct ChangeCounter : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { properties.add (id.toString()); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++added; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++removed; }

        juce::StringArray properties;
        int added = 0, removed = 0;
    };

    // The id fills both of the last two fields, so a test can name a unit by a single string.
    PortMatch veloria (const char* id, const char* name = "Veloria") { return { "veloria", name, id, id }; }
    PortMatch zandrel (const char* id) { return { "zandrel", "Zandrel", id, id }; }

    void scan (DeviceState& s, const std::vector<PortMatch>& units) { W::scan (s, units); }
}

TEST (DeviceState, DefaultsWithNoUnit)
{
    DeviceState s;
    EXPECT_FALSE (s.isConnected());
    EXPECT_FALSE (s.isInUpdateMode());
    EXPECT_EQ (s.getSelectedSlot(), 0);
    EXPECT_EQ (s.getFirmwareStatus(), 0);
    EXPECT_TRUE (s.getUnits().empty());
    EXPECT_EQ (W::tree (s).getType(), DeviceIds::DeviceState);
}

TEST (DeviceState, SlotsAreKeptWhilePluggedAndReusedPerModel)
{
    DeviceState s;
    scan (s, { veloria ("a"), zandrel ("z"), veloria ("b") });

    auto units = s.getUnits();
    ASSERT_EQ (units.size(), 3u);
    EXPECT_EQ (units[0].slot, 1);
    EXPECT_EQ (units[1].slot, 1);   // numbers of different models are independent
    EXPECT_EQ (units[2].slot, 2);

    scan (s, { zandrel ("z"), veloria ("b") });               // unit 1 unplugged
    // Unit b keeps number 2 although it is now the only one of its model; the numbers do not close
    // up.
    EXPECT_EQ (s.getUnitsForDefinition ("veloria")[0].slot, 2);

    scan (s, { zandrel ("z"), veloria ("b"), veloria ("c") }); // a newcomer takes the freed number
    auto v = s.getUnitsForDefinition ("veloria");
    ASSERT_EQ (v.size(), 2u);
    EXPECT_EQ (v[0].inputIdentifier, "c");                     // sorted by slot
    EXPECT_EQ (v[0].slot, 1);
    EXPECT_EQ (v[1].slot, 2);
}

TEST (DeviceState, SelectionFollowsTheUnitAcrossUnplugAndReplug)
{
    DeviceState s;
    scan (s, { veloria ("a"), veloria ("b") });
    W::selectUnit (s, "b");

    EXPECT_TRUE (s.isConnected());
    EXPECT_EQ (s.getInputIdentifier(), "b");
    EXPECT_EQ (s.getSelectedSlot(), 2);

    scan (s, { veloria ("a") });
    EXPECT_FALSE (s.isConnected());
    // The input in use is empty while the unit is away, but the selected input still names b. That
    // is what lets the next scan connect it again without a new selection.
    EXPECT_EQ (s.getInputIdentifier(), "");
    EXPECT_EQ (s.getSelectedInput(), "b");

    scan (s, { veloria ("a"), veloria ("b") });
    EXPECT_TRUE (s.isConnected());
    EXPECT_EQ (s.getSelectedSlot(), 2);
}

TEST (DeviceState, ChildrenAreReplacedOnlyWhenTheListChanges)
{
    DeviceState s;
    ChangeCounter counter;
    // Added before the first scan, so that the first unit's arrival is counted too.
    s.addListener (&counter);

    scan (s, { veloria ("a") });
    EXPECT_EQ (counter.added, 1);
    EXPECT_EQ (counter.removed, 0);

    counter.properties.clear();
    // Back to zero, so that the checks below see only what the repeated scan announces.
    counter.added = counter.removed = 0;
    scan (s, { veloria ("a") });
    EXPECT_EQ (counter.added + counter.removed, 0);
    EXPECT_TRUE (counter.properties.isEmpty());

    scan (s, { veloria ("a", "Veloria_DFU") });   // a rename counts as a change
    EXPECT_EQ (counter.removed, 1);
    EXPECT_EQ (counter.added, 1);
    // The counter is destroyed before the state, which was declared earlier, so it must not stay
    // registered.
    s.removeListener (&counter);
}

TEST (DeviceState, FirmwareRecordsCountOnlyUnderTheirPortName)
{
    DeviceState s;
    scan (s, { veloria ("a") });
    W::selectUnit (s, "a");

    W::record (s, "a", "Veloria", 1, "1.2.3");
    EXPECT_EQ (s.getFirmwareStatus(), 1);
    EXPECT_EQ (s.getFirmwareVersion(), "1.2.3");

    // The id matches but the port name does not, so the status stays 1 and does not become 2.
    W::record (s, "a", "Other name", 2, {});          // no such unit: dropped
    EXPECT_EQ (s.getFirmwareStatus(), 1);

    // The same id under a new name: this one scan turns on update mode and drops the record made
    // under the old name.
    scan (s, { veloria ("a", "Veloria_dfu") });
    EXPECT_TRUE (s.isInUpdateMode());                          // lower case counts too
    EXPECT_EQ (s.getFirmwareStatus(), 0);
    EXPECT_EQ (s.getFirmwareVersion(), "");
    EXPECT_FALSE (W::hasFirmwareRecords (s));                    // pruned: the name changed

    W::record (s, "a", "Veloria_dfu", 2, {});
    EXPECT_EQ (s.getFirmwareStatus(), 2);
    // With the records gone, applying the selection again works the status out afresh, and 2
    // becomes 0.
    W::forgetFirmwareInfo (s);
    W::applySelection (s);
    EXPECT_EQ (s.getFirmwareStatus(), 0);
}
