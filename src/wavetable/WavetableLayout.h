#pragma once

#include "wavetable/model/SlotState.h"

#include <juce_graphics/juce_graphics.h>

/*  The fixed geometry of the wavetable page, in the page's own logical pixels. The painting, the
    hit test and the mouse handling all read it from here, so that what is drawn and what is hit
    cannot drift apart.
*/
namespace WavetableLayout
{
    inline const juce::Rectangle<int> morphHeader       { 15, 15, 180, 28 };
    inline const juce::Rectangle<int> followToggle      { 15, 47, 104, 26 };
    inline const juce::Rectangle<int> morphWell         { 49, 81, 112, 100 };
    inline const juce::Rectangle<int> unitNote          { 15, 550, 180, 16 };
    inline constexpr int xLabelCentre = 75, yLabelCentre = 135;

    inline const juce::Rectangle<int> slotsHeader       { 226, 15, 422, 28 };
    inline const juce::Rectangle<int> bankCountLabel    { 226, 56, 150, 18 };
    inline const juce::Rectangle<int> stepperPill       { 640, 53, 80, 26 };
    inline const juce::Rectangle<int> bankCountDownBox  { 640, 53, 27, 26 };
    inline const juce::Rectangle<int> bankCountValueBox { 667, 53, 26, 26 };
    inline const juce::Rectangle<int> bankCountUpBox    { 693, 53, 27, 26 };

    inline const juce::Rectangle<int> editorTitle       { 750, 12, 415, 32 };
    inline const juce::Rectangle<int> editor            { 750, 92, 415, 300 };
    inline const juce::Rectangle<int> glyphBox          { 1055, 102, 100, 36 };
    inline const juce::Rectangle<int> findCycleButton   { 1059, 106, 28, 28 };
    inline const juce::Rectangle<int> zeroCrossButton   { 1091, 106, 28, 28 };
    inline const juce::Rectangle<int> windowLockButton  { 1123, 106, 28, 28 };
    inline const juce::Rectangle<int> overview          { 750, 400, 415, 40 };
    inline constexpr int overviewContentX = 753, overviewContentWidth = SourcePeaks::columnCount;
    inline const juce::Rectangle<int> sourceLine        { 750, 446, 415, 16 };
    inline const juce::Rectangle<int> progressPercent   { 1117, 559, 48, 16 };
    inline const juce::Rectangle<int> statusText        { 750, 578, 415, 34 };

    /** What a fader move changes: the morph pad and the slot grid. */
    inline constexpr int leftColumnsWidth = 735;
    /** The editor and the overview together. */
    inline const juce::Rectangle<int> editorAndOverview { 750, 92, 415, 348 };

    /** A slot's cell; bank 3 is the top row. */
    inline juce::Rectangle<int> slotCell (int bank, int wave)
    {
        return { 248 + 120 * wave, 423 - 110 * bank, 112, 100 };
    }

    /** The circle that takes the last wave of a bank out (drawn and hit on that wave's cell). */
    inline juce::Rectangle<int> removeWaveBox (int bank, int wave)
    {
        return { 456 + 120 * (wave - 1), 426 - 110 * bank, 20, 20 };
    }

    /** Editor x of a source position, as a fraction of the samples, for a view of the source. */
    inline float editorX (float position, float viewStart, float viewEnd)
    {
        const auto span = juce::jmax (viewEnd - viewStart, 1.0e-6f);
        return (float) editor.getX() + (position - viewStart) / span * (float) editor.getWidth();
    }

    /** Overview x of a source position. */
    inline float overviewX (float position)
    {
        return (float) overviewContentX + position * (float) overviewContentWidth;
    }
}
