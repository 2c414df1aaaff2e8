#pragma once

#include "wavetable/model/SlotState.h"

#include <juce_graphics/juce_graphics.h>

/*  The fixed geometry of the wavetable page, in the page's logical pixels, and of each of its
    children in the child's own coordinates. A child's painting, hit testing and mouse handling all
    read their rectangles from here, so that what is drawn and what is hit cannot drift apart. The
    children's rectangles are written as they sit on the page and moved into the child by origin.
*/
namespace WavetableLayout
{
    /** A rectangle given in page coordinates, as seen from a child whose top-left is at origin. */
    inline juce::Rectangle<int> inside (juce::Point<int> origin, int x, int y, int width, int height)
    {
        return { x - origin.x, y - origin.y, width, height };
    }

    //==============================================================================
    /** The page's own parts: the column rules, the right column's heading and the status line. */
    inline constexpr int padRule = 210, gridRule = 735;
    inline const juce::Rectangle<int> editorTitle       { 750, 12, 415, 32 };
    inline const juce::Rectangle<int> progressPercent   { 1117, 559, 48, 16 };
    inline const juce::Rectangle<int> statusText        { 750, 578, 415, 34 };

    inline const juce::Rectangle<int> setButton         { 652, 8, 74, 42 };
    inline const juce::Rectangle<int> uploadAllButton   { 242, 579, 153, 50 };
    inline const juce::Rectangle<int> readAllButton     { 573, 579, 153, 50 };
    inline const juce::Rectangle<int> filesButton       { 744, 46, 86, 42 };
    inline const juce::Rectangle<int> loadAudioButton   { 826, 46, 122, 42 };
    inline const juce::Rectangle<int> importOptions     { 942, 46, 42, 42 };
    inline const juce::Rectangle<int> saveWavButton     { 978, 46, 109, 42 };
    inline const juce::Rectangle<int> filePool          { 915, 146, 250, 308 };
    inline const juce::Rectangle<int> previewTarget     { 750, 470, 142, 36 };
    inline const juce::Rectangle<int> previewButton     { 894, 464, 120, 48 };
    inline const juce::Rectangle<int> uploadSlotButton  { 1009, 508, 162, 48 };
    inline const juce::Rectangle<int> progressBar       { 750, 562, 359, 10 };

    //==============================================================================
    /** The morph pad fills the left column; its origin is the page's. */
    namespace Pad
    {
        inline constexpr int width = padRule;
        inline const juce::Rectangle<int> header        { 15, 15, 180, 28 };
        inline const juce::Rectangle<int> followToggle  { 15, 47, 104, 26 };
        inline const juce::Rectangle<int> morphWell     { 49, 81, 112, 100 };
        inline const juce::Rectangle<int> xFader        { 53, 201, 44, 299 };
        inline const juce::Rectangle<int> yFader        { 113, 201, 44, 299 };
        inline const juce::Rectangle<int> unitNote      { 15, 550, 180, 16 };
        inline const juce::Rectangle<int> playMorph     { 9, 579, 192, 50 };
        /** Where a fader's name and its value are centred, below the fader. */
        inline constexpr int nameY = 519, valueY = 537;
    }

    //==============================================================================
    /** The slot grid fills the middle column. It paints in the page's coordinates (see
        SlotGrid::paint), so its drawn parts are given as they sit on the page.
    */
    namespace Grid
    {
        inline constexpr juce::Point<int> origin { padRule + 1, 0 };
        inline constexpr int width = gridRule - origin.x;

        inline const juce::Rectangle<int> header          { 226, 15, 422, 28 };
        inline const juce::Rectangle<int> bankCountLabel  { 226, 56, 150, 18 };
        inline const juce::Rectangle<int> topBankLabel    { 222, 97, 24, 14 };
        inline const juce::Rectangle<int> bottomBankLabel { 222, 507, 24, 14 };
        /** "Y · BANK", turned a quarter to the left about the box's centre. */
        inline const juce::Rectangle<int> axisLabel       { 190, 301, 88, 14 };

        /** A slot's cell on the page; bank 3 is the top row. */
        inline juce::Rectangle<int> cellOnPage (int bank, int wave)
        {
            return { 248 + 120 * wave, 423 - 110 * bank, 112, 100 };
        }

        /** The circle that takes the last wave of a bank out, on that wave's cell. */
        inline juce::Rectangle<int> removeBoxOnPage (int bank, int wave)
        {
            return { cellOnPage (bank, wave).getX() + 88, cellOnPage (bank, wave).getY() + 3, 20, 20 };
        }

        // What the mouse hits, in the grid's own coordinates.
        inline juce::Rectangle<int> slotCell (int bank, int wave)        { return cellOnPage (bank, wave) - origin; }
        inline juce::Rectangle<int> removeWaveBox (int bank, int wave)   { return removeBoxOnPage (bank, wave) - origin; }
        inline const auto stepper = inside (origin, 640, 53, 80, 26);
    }

    /** The BANK COUNT stepper in the grid's top right corner. */
    namespace Stepper
    {
        inline constexpr juce::Point<int> origin { 640, 53 };

        inline const auto pill   = inside (origin, 640, 53, 80, 26);
        inline const auto down   = inside (origin, 640, 53, 27, 26);
        inline const auto value  = inside (origin, 667, 53, 26, 26);
        inline const auto up     = inside (origin, 693, 53, 27, 26);
    }

    //==============================================================================
    /** The cycle editor: the well, and below it the overview and the source's name. */
    namespace Editor
    {
        inline constexpr juce::Point<int> origin { gridRule + 1, 92 };
        inline const juce::Rectangle<int> bounds { origin.x, origin.y, 444, 370 };

        inline const auto well        = inside (origin, 750, 92, 415, 300);
        inline const auto switches    = inside (origin, 1055, 102, 100, 36);
        inline const auto overview    = inside (origin, 736, 392, 444, 48);
        inline const auto sourceLine  = inside (origin, 750, 446, 415, 16);

        /** Well x of a source position, as a fraction of the samples, for a view of the source. */
        inline float wellX (float position, float viewStart, float viewEnd)
        {
            const auto span = juce::jmax (viewEnd - viewStart, 1.0e-6f);
            return (float) well.getX() + (position - viewStart) / span * (float) well.getWidth();
        }
    }

    /** The editor's three round switches on their dark pill, at the top right of the well. */
    namespace Switches
    {
        inline constexpr juce::Point<int> origin { 1055, 102 };

        inline const auto pill        = inside (origin, 1055, 102, 100, 36);
        inline const auto findCycle   = inside (origin, 1059, 106, 28, 28);
        inline const auto zeroCross   = inside (origin, 1091, 106, 28, 28);
        inline const auto windowLock  = inside (origin, 1123, 106, 28, 28);
    }

    /** The whole source under the editor, with room above it for the narrow window's marker. */
    namespace Overview
    {
        inline constexpr juce::Point<int> origin { gridRule + 1, 392 };

        inline const auto strip = inside (origin, 750, 400, 415, 40);
        inline constexpr int contentX = 753 - origin.x, contentWidth = SourcePeaks::columnCount;

        /** Strip x of a source position. */
        inline float stripX (float position)
        {
            return (float) contentX + position * (float) contentWidth;
        }

        /** The source position under a strip x, held to 0 ... 1. */
        inline float positionAt (int x)
        {
            return juce::jlimit (0.0f, 1.0f, (float) (x - contentX) / (float) contentWidth);
        }
    }
}
