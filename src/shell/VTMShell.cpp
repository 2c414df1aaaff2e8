#include "shell/VTMShell.h"

VTMShell::VTMShell()
{
    deviceController.scanPorts();
    deviceController.startTimer (1000);
    setSize (1180, 760);
}

VTMShell::~VTMShell() = default;

void VTMShell::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff213b26));
}
