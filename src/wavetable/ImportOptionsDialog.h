#pragma once

#include "wavetable/WavetablePage.h"

/** IMPORT OPTIONS: three switches (PHASE CORRECTION, NORMALIZE, DON'T ASK AGAIN) that the page
    reads back when the dialog answers. Return confirms.
*/
class WavetablePage::ImportOptionsDialog : public VTMDialog
{
public:
    ImportOptionsDialog (VTMLookAndFeel& look, bool phaseCorrection, bool normalise, bool dontAskAgain, const juce::String& fileName);

    void paintBody (juce::Graphics&, juce::Rectangle<int> bodyArea) override;
    bool bodyClicked (juce::Point<int> position) override;

    bool phaseCorrection = false;
    bool normalise = false;
    bool dontAskAgain = false;
    juce::String fileName;

private:
    /** The switch rows, relative to the box's top-left corner. */
    static constexpr int rowX = 24, rowWidth = 190, rowHeight = 30;
    static constexpr int rowYs[] { 88, 126, 164 };

    juce::Rectangle<int> rowBounds (int row) const;
    bool& rowValue (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportOptionsDialog)
};
