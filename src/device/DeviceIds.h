#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Type and property names of the DeviceState tree, each spelled like its string. */
namespace DeviceIds
{
   #define VTM_DEVICE_ID(name) inline const juce::Identifier name { #name };
    VTM_DEVICE_ID (DeviceState)
    VTM_DEVICE_ID (Unit)
    VTM_DEVICE_ID (connected)
    VTM_DEVICE_ID (deviceName)
    VTM_DEVICE_ID (inputIdentifier)
    VTM_DEVICE_ID (outputIdentifier)
    VTM_DEVICE_ID (firmwareStatus)
    VTM_DEVICE_ID (firmwareVersion)
    VTM_DEVICE_ID (definitionId)
    VTM_DEVICE_ID (slot)
   #undef VTM_DEVICE_ID
}
