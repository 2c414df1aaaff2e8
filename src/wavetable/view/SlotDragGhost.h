#pragma once

#include "look/VTMLookAndFeel.h"

#include <vector>

/** The tile that follows the mouse while a slot is dragged onto another: the slot's cycle and its
    label on a card, just below and right of the pointer. It takes no clicks.
*/
class SlotDragGhost : public juce::Component
{
public:
    explicit SlotDragGhost (VTMLookAndFeel&);
    ~SlotDragGhost() override;

    /** Shows the tile for a cycle and its label by the pointer (in the parent's coordinates). */
    void showAt (juce::Point<int> pointer, const std::vector<float>& cycle, const juce::String& label);

    void paint (juce::Graphics&) override;

private:
    VTMLookAndFeel& look;
    std::vector<float> cycle;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotDragGhost)
};
