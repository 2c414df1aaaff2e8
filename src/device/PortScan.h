#pragma once

#include "device/DeviceState.h"
#include "device/MidiBackend.h"
#include "device/UnitDefinitions.h"

/** Matches the MIDI inputs to the unit models and pairs each with an output; changes nothing.
    An output with the input's identifier wins; otherwise the k-th input of a model takes the
    k-th output whose name matches that model. Names are kept on one line: line breaks and tabs
    become blanks.
*/
std::vector<PortMatch> scanMidiPorts (MidiBackend& backend, const std::vector<DeviceDefinition>& definitions);
