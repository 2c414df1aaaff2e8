#pragma once

#include "device/DeviceIds.h"
#include <map>
#include <optional>
#include <vector>

/** One unit as the DeviceState getters return it. */
struct UnitInfo
{
    juce::String definitionId, deviceName, inputIdentifier, outputIdentifier;
    int slot = 0;
};

/** One matched MIDI port pair, as a port scan finds it. */
struct PortMatch
{
    juce::String definitionId;
    juce::String name;               // the input port's name
    juce::String inputIdentifier;
    juce::String outputIdentifier;   // empty when no output was paired
};

/** The observable record of which units are plugged in and which one is selected.

    The root of the tree describes the selected unit; one "Unit" child per unit found. Only the
    DeviceController writes it; everybody else reads the getters and listens to the tree.
*/
class DeviceState
{
public:
    DeviceState();

    //==============================================================================
    bool isConnected() const;
    bool isInUpdateMode() const;
    juce::String getInputIdentifier() const;
    juce::String getOutputIdentifier() const;
    juce::String getDeviceName() const;
    int getFirmwareStatus() const;
    juce::String getFirmwareVersion() const;
    std::vector<UnitInfo> getUnits() const;
    std::vector<UnitInfo> getUnitsForDefinition (const juce::String& definitionId) const;
    int getSelectedSlot() const;

    /** The unit plugged in under this input identifier, selected or not; none when it is gone. */
    std::optional<UnitInfo> getUnit (const juce::String& inputIdentifier) const;

    /** The unit asked for, whether or not it is plugged in now. */
    juce::String getSelectedInput() const           { return selectedInput; }

    /** Listening needs no write access: the listener is the caller's, the tree stays the link's. */
    void addListener (juce::ValueTree::Listener* l) const      { const_cast<juce::ValueTree&> (tree).addListener (l); }
    void removeListener (juce::ValueTree::Listener* l) const   { const_cast<juce::ValueTree&> (tree).removeListener (l); }

    /** True for the root, whose properties describe the selected unit, as a listener is handed it;
        false for a unit's own record.
    */
    bool isRoot (const juce::ValueTree& changed) const          { return changed == tree; }

    /** True when a port name marks a unit in update mode. */
    static bool isUpdateModeName (const juce::String& portName);

private:
    friend class DeviceController;
    friend struct DeviceStateTesting;   // the unit tests drive the writers without a link

    //==============================================================================
    void selectUnit (const juce::String& inputIdentifier);
    void applySelection();
    void recordFirmwareInfo (const juce::String& inputIdentifier, const juce::String& deviceName,
                             int status, const juce::String& version);
    void forgetFirmwareInfo();

    /** Takes a port scan: numbers the units and rebuilds the children when they changed. */
    void takeScan (const std::vector<PortMatch>& scanned);

    /** Gives each scanned unit its slot number (a unit keeps its number while it stays plugged in). */
    std::vector<int> numberSlots (const std::vector<PortMatch>& scanned);

    /** True when the children describe exactly these units (slots are not compared). */
    bool childrenMatch (const std::vector<PortMatch>& scanned) const;

    /** Rebuilds the "Unit" children, prunes the firmware records and applies the selection. */
    void replaceUnits (const std::vector<PortMatch>& scanned, const std::vector<int>& slots);

    /** True when the version of this unit, as it is named now, is known. */
    bool knowsFirmware (const juce::String& inputIdentifier) const;

    juce::ValueTree findUnit (const juce::String& inputIdentifier) const;

    juce::ValueTree tree { DeviceIds::DeviceState };

    struct FirmwareInfo
    {
        juce::String deviceName;   // the port name when the version was asked
        int status = 0;            // 1 version answered, 2 no valid answer
        juce::String version;
    };

    juce::String selectedInput;
    std::map<juce::String, FirmwareInfo> firmwareInfo;
    std::map<juce::String, std::map<juce::String, int>> slotNumbers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceState)
};
