#include "shell/DeviceSelectionComponent.h"

DeviceSelectionComponent::DeviceSelectionComponent (DeviceController& controller)
    : definitions (makeUnitDefinitions()),
      deviceController (controller)
{
}

DeviceSelectionComponent::~DeviceSelectionComponent() = default;
