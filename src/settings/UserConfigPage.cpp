#include "settings/UserConfigPage.h"

UserConfigPage::UserConfigPage (DeviceController& controller)
    : deviceController (controller)
{
}

UserConfigPage::~UserConfigPage() = default;

void UserConfigPage::setModel (const juce::String& newModelKey)
{
    modelKey = newModelKey;
}
