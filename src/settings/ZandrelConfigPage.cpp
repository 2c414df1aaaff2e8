#include "settings/ZandrelConfigPage.h"

ZandrelConfigPage::ZandrelConfigPage (DeviceController& controller)
    : deviceController (controller)
{
}

ZandrelConfigPage::~ZandrelConfigPage() = default;
