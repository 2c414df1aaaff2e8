#pragma once

/** Settings of the Zandrel model. */
struct ZandrelConfigParams
{
    bool envelopeCcOn = true;
    bool followsLevel = true;
    int channel = 0;           // MIDI channel 0 to 15
    int controller = 74;       // MIDI controller number
};
