#include "wavetable/WavetablePage.h"

WavetablePage::WavetablePage (DeviceController& controller)
    : deviceController (controller)
{
}

WavetablePage::~WavetablePage() = default;
