#pragma once

#include "firmware/FirmwareUpdate.h"

/** The status line's words for a firmware update's phase (an ellipsis follows them). */
juce::String firmwarePhaseText (FirmwareUpdate::Phase);

/** The status line's headline for an update that failed; empty for the two that flashed. */
juce::String firmwareFailureText (FirmwareUpdate::Result);
