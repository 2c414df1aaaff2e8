/*
 * Keeps the plugged-in units and the selected one in a tree that listeners can watch. A port scan
 * enters through takeScan, which numbers the units and rebuilds the children only when they
 * differ; a selection enters through selectUnit. Both can lead to applySelection, which copies the
 * chosen unit's child and its firmware record into the root properties. selectedInput,
 * firmwareInfo and slotNumbers live outside the tree, so listeners hear of them only through what
 * is copied into it.
 */
#include "device/DeviceState.h"
#include <set>

DeviceState::DeviceState()
{
    tree.setProperty (DeviceIds::connected, false, nullptr);
    tree.setProperty (DeviceIds::deviceName, juce::String(), nullptr);
    tree.setProperty (DeviceIds::inputIdentifier, juce::String(), nullptr);
    tree.setProperty (DeviceIds::outputIdentifier, juce::String(), nullptr);
    tree.setProperty (DeviceIds::firmwareStatus, 0, nullptr);
    tree.setProperty (DeviceIds::firmwareVersion, juce::String(), nullptr);
}

bool DeviceState::isUpdateModeName (const juce::String& portName)
{
    // Matches anywhere in the name and in either case, so "Unit_dfu 2" counts too.
    return portName.containsIgnoreCase ("_DFU");
}

//==============================================================================
bool DeviceState::isConnected() const                   { return (bool) tree[DeviceIds::connected]; }
bool DeviceState::isInUpdateMode() const                { return isConnected() && isUpdateModeName (getDeviceName()); }
juce::String DeviceState::getInputIdentifier() const    { return tree[DeviceIds::inputIdentifier].toString(); }
juce::String DeviceState::getOutputIdentifier() const   { return tree[DeviceIds::outputIdentifier].toString(); }
juce::String DeviceState::getDeviceName() const         { return tree[DeviceIds::deviceName].toString(); }
int DeviceState::getFirmwareStatus() const              { return (int) tree[DeviceIds::firmwareStatus]; }
juce::String DeviceState::getFirmwareVersion() const    { return tree[DeviceIds::firmwareVersion].toString(); }

std::vector<UnitInfo> DeviceState::getUnits() const
{
    std::vector<UnitInfo> units;

    for (const auto& child : tree)
        units.push_back ({ child[DeviceIds::definitionId].toString(),
                           child[DeviceIds::deviceName].toString(),
                           child[DeviceIds::inputIdentifier].toString(),
                           child[DeviceIds::outputIdentifier].toString(),
                           (int) child[DeviceIds::slot] });

    return units;
}

std::optional<UnitInfo> DeviceState::getUnit (const juce::String& inputIdentifier) const
{
    if (inputIdentifier.isNotEmpty())
        for (auto& unit : getUnits())
            if (unit.inputIdentifier == inputIdentifier)
                return unit;

    return std::nullopt;
}

std::vector<UnitInfo> DeviceState::getUnitsForDefinition (const juce::String& definitionId) const
{
    std::vector<UnitInfo> units;

    for (auto& u : getUnits())
        if (u.definitionId == definitionId)
            units.push_back (u);

    std::stable_sort (units.begin(), units.end(), [] (const UnitInfo& a, const UnitInfo& b) { return a.slot < b.slot; });
    return units;
}

// Slots count from 1, so 0 can stand for no selected unit.
int DeviceState::getSelectedSlot() const
{
    if (! isConnected())
        return 0;

    if (auto unit = findUnit (getInputIdentifier()); unit.isValid())
        return (int) unit[DeviceIds::slot];

    return 0;
}

// The returned tree shares its data with the child, so a write through it would change the record
// itself. An invalid tree means no match.
juce::ValueTree DeviceState::findUnit (const juce::String& inputIdentifier) const
{
    for (const auto& child : tree)
        if (child[DeviceIds::inputIdentifier].toString() == inputIdentifier)
            return child;

    return {};
}

//==============================================================================
void DeviceState::selectUnit (const juce::String& inputIdentifier)
{
    // Kept even when the unit is absent, so that a later scan that finds it connects it without a
    // new selection.
    selectedInput = inputIdentifier;
    applySelection();
}

// Brings the root in line with selectedInput, or empties it when that unit is absent. Listeners
// are called within each setProperty that changes a value, so they can see a half-updated root;
// connected is written last, when the other properties are complete.
void DeviceState::applySelection()
{
    if (selectedInput.isNotEmpty())
    {
        if (auto unit = findUnit (selectedInput); unit.isValid())
        {
            const auto name = unit[DeviceIds::deviceName].toString();
            tree.setProperty (DeviceIds::deviceName, name, nullptr);
            tree.setProperty (DeviceIds::inputIdentifier, unit[DeviceIds::inputIdentifier], nullptr);
            tree.setProperty (DeviceIds::outputIdentifier, unit[DeviceIds::outputIdentifier], nullptr);

            auto info = firmwareInfo.find (selectedInput);
            // The name must match too: a unit that returns under the same identifier but another
            // name, as in update mode, shows status 0 and no version.
            const bool known = info != firmwareInfo.end() && info->second.deviceName == name;
            tree.setProperty (DeviceIds::firmwareVersion, known ? info->second.version : juce::String(), nullptr);
            tree.setProperty (DeviceIds::firmwareStatus, known ? info->second.status : 0, nullptr);
            tree.setProperty (DeviceIds::connected, true, nullptr);
            return;
        }
    }

    tree.setProperty (DeviceIds::deviceName, juce::String(), nullptr);
    tree.setProperty (DeviceIds::inputIdentifier, juce::String(), nullptr);
    tree.setProperty (DeviceIds::outputIdentifier, juce::String(), nullptr);
    tree.setProperty (DeviceIds::firmwareVersion, juce::String(), nullptr);
    tree.setProperty (DeviceIds::firmwareStatus, 0, nullptr);
    tree.setProperty (DeviceIds::connected, false, nullptr);
}

void DeviceState::recordFirmwareInfo (const juce::String& inputIdentifier, const juce::String& deviceName,
                                      int status, const juce::String& version)
{
    // An answer can arrive after its unit was unplugged or renamed; it is then dropped. For a unit
    // that is not the selected one, the record is stored but the root stays as it is.
    for (const auto& child : tree)
    {
        if (child[DeviceIds::inputIdentifier].toString() == inputIdentifier
             && child[DeviceIds::deviceName].toString() == deviceName)
        {
            firmwareInfo[inputIdentifier] = { deviceName, status, version };
            applySelection();
            return;
        }
    }
}

void DeviceState::forgetFirmwareInfo()
{
    // The root keeps its firmware properties until applySelection next runs, while knowsFirmware
    // turns false at once.
    firmwareInfo.clear();
}

bool DeviceState::knowsFirmware (const juce::String& inputIdentifier) const
{
    auto info = firmwareInfo.find (inputIdentifier);

    if (info == firmwareInfo.end())
        return false;

    auto unit = findUnit (inputIdentifier);
    return unit.isValid() && unit[DeviceIds::deviceName].toString() == info->second.deviceName;
}

//==============================================================================
void DeviceState::takeScan (const std::vector<PortMatch>& scanned)
{
    const auto slots = numberSlots (scanned);

    // An unchanged scan leaves the tree alone and so notifies nobody. Slots need no comparison,
    // because the same units keep the same numbers.
    if (! childrenMatch (scanned))
        replaceUnits (scanned, slots);
}

// Numbers are kept per model. Those of units missing from the scan are freed first, then each new
// unit gets the lowest free one. With A at 1 and B at 2, a scan of B and C erases A; C then finds
// only 2 taken and gets 1, while B stays at 2. The result follows the scan order, one entry per
// scanned unit.
std::vector<int> DeviceState::numberSlots (const std::vector<PortMatch>& scanned)
{
    std::map<juce::String, std::set<juce::String>> present;

    for (auto& p : scanned)
        present[p.definitionId].insert (p.inputIdentifier);

    for (auto& [model, numbers] : slotNumbers)
    {
        // Creates an empty set for a model with no unit left, so that its numbers are all erased.
        auto& here = present[model];

        for (auto it = numbers.begin(); it != numbers.end();)
            it = here.count (it->first) == 0 ? numbers.erase (it) : std::next (it);
    }

    std::vector<int> slots;

    for (auto& p : scanned)
    {
        auto& numbers = slotNumbers[p.definitionId];
        auto found = numbers.find (p.inputIdentifier);

        if (found == numbers.end())
        {
            std::set<int> taken;

            for (auto& entry : numbers)
                taken.insert (entry.second);

            int n = 1;
            while (taken.count (n) != 0)
                ++n;

            found = numbers.emplace (p.inputIdentifier, n).first;
        }

        slots.push_back (found->second);
    }

    return slots;
}

// Order counts: the same units found in another order do not match and cause a rebuild.
bool DeviceState::childrenMatch (const std::vector<PortMatch>& scanned) const
{
    if ((size_t) tree.getNumChildren() != scanned.size())
        return false;

    for (size_t i = 0; i < scanned.size(); ++i)
    {
        auto child = tree.getChild ((int) i);
        auto& p = scanned[i];

        if (child[DeviceIds::definitionId].toString() != p.definitionId
             || child[DeviceIds::inputIdentifier].toString() != p.inputIdentifier
             || child[DeviceIds::outputIdentifier].toString() != p.outputIdentifier
             || child[DeviceIds::deviceName].toString() != p.name)
            return false;
    }

    return true;
}

// slots[i] belongs to scanned[i]. Listeners are called during the rebuild, while the child list is
// incomplete and the root still describes the earlier selection.
void DeviceState::replaceUnits (const std::vector<PortMatch>& scanned, const std::vector<int>& slots)
{
    jassert (scanned.size() == slots.size());
    tree.removeAllChildren (nullptr);

    for (size_t i = 0; i < scanned.size(); ++i)
    {
        auto& p = scanned[i];
        juce::ValueTree unit (DeviceIds::Unit);
        unit.setProperty (DeviceIds::definitionId, p.definitionId, nullptr);
        unit.setProperty (DeviceIds::deviceName, p.name, nullptr);
        unit.setProperty (DeviceIds::inputIdentifier, p.inputIdentifier, nullptr);
        unit.setProperty (DeviceIds::outputIdentifier, p.outputIdentifier, nullptr);
        unit.setProperty (DeviceIds::slot, slots[i], nullptr);
        // Added after its properties are set, so a listener told of the new child can read it
        // whole.
        tree.appendChild (unit, nullptr);
    }

    // Drops the record of a unit that is gone or renamed, so its version counts as unknown when it
    // returns.
    for (auto it = firmwareInfo.begin(); it != firmwareInfo.end();)
    {
        const bool stillThere = std::any_of (scanned.begin(), scanned.end(), [&] (const PortMatch& p)
        {
            return p.inputIdentifier == it->first && p.name == it->second.deviceName;
        });

        it = stillThere ? std::next (it) : firmwareInfo.erase (it);
    }

    applySelection();
}
