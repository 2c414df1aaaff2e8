#pragma once

#include "wavetable/model/WavetableSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CycleEditor;

/** The selected slot's whole source at a glance, under the cycle editor: its peaks, the window in
    brass, and a frame around what the editor shows. A click or drag moves the editor's view there,
    a double-click shows the whole source.
*/
class SourceOverview : public juce::Component,
                       public juce::TooltipClient
{
public:
    SourceOverview (const WavetableSlots&, CycleEditor&);
    ~SourceOverview() override;

    /** The strip of peaks (without the room above it for the narrow window's marker). */
    bool isOnStrip (juce::Point<int>) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    juce::String getTooltip() override;

private:
    const WavetableSlots& slots;
    CycleEditor& editor;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceOverview)
};
