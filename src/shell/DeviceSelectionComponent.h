#pragma once

#include "device/DeviceController.h"
#include "device/UnitDefinitions.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The home view: one tile per unit model. */
class DeviceSelectionComponent : public juce::Component
{
public:
    explicit DeviceSelectionComponent (DeviceController&);
    ~DeviceSelectionComponent() override;

    /** Called when a tile is clicked; the shell sets it. */
    std::function<void (const DeviceDefinition&)> onDefinitionChosen;

    /** The home view's own copy of the unit-definition table, never changed. */
    const std::vector<DeviceDefinition>& getDefinitions() const noexcept { return definitions; }

private:
    std::vector<DeviceDefinition> definitions;
    DeviceController& deviceController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectionComponent)
};
