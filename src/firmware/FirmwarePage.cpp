#include "firmware/FirmwarePage.h"

FirmwarePage::FirmwarePage (DeviceController& controller)
    : deviceController (controller)
{
}

FirmwarePage::~FirmwarePage() = default;

void FirmwarePage::setModel (const DeviceDefinition& definition)
{
    if (definition.id == modelKey)
        return;

    modelKey = definition.id;
    resetProgress();
    validateFirmwareFile();
}

void FirmwarePage::validateFirmwareFile() {}
void FirmwarePage::resetProgress() {}
void FirmwarePage::updateStatus() {}
void FirmwarePage::repaintDeviceCard() { repaint(); }
