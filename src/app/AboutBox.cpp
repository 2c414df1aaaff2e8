#include "app/AboutBox.h"

juce::Component::SafePointer<juce::Component> aboutWindow;

void showAboutBox (juce::Component&)
{
}
