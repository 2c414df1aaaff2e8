#pragma once

#include "look/VTMLookAndFeel.h"
#include "wavetable/model/WavetableSlots.h"
#include "wavetable/view/CycleView.h"
#include "wavetable/view/EditorSwitches.h"
#include "wavetable/view/SourceOverview.h"
#include "wavetable/view/WellWaveStrokes.h"

/** The cycle editor of the wavetable page: the selected slot's source in a zoomable well with its
    window's START and END handles, the overview of the whole source below it, the source's name,
    and the round switches over the well.

    It moves the window's edges itself, through the slots; what follows from a moved window (a new
    cycle, a new morph) is the page's, told through onWindowMoved.
*/
class CycleEditor : public juce::Component,
                    public juce::TooltipClient
{
public:
    CycleEditor (VTMLookAndFeel&, WavetableSlots&);
    ~CycleEditor() override;

    /** What lies under a point of the editor's own area (the switches and the overview are children). */
    enum class Part { none = 0, startHandle, endHandle, well };
    Part partAt (juce::Point<int>) const;

    //==============================================================================
    /** The part of the selected slot's source in view. */
    const CycleView& getView() const noexcept   { return view; }

    void fitViewToWindow();
    void showWholeSource();
    void panView (float fraction);
    void zoomView (float anchor, float factor);
    void centreViewOn (float position);

    /** The wheel over the well or the overview: sideways pans, up and down zoom about position. */
    void wheelAt (float position, const juce::MouseEvent&, const juce::MouseWheelDetails&);

    /** Moves an edge of the selected slot's window as a handle drag does (snapping when the switch
        is on), and repaints what changed: returns those areas of the editor.
    */
    juce::RectangleList<int> moveHandle (WavetableSlots::Edge, float position);

    /** Shows or hides the "DROP TO IMPORT INTO" cover, while something to import is over the well. */
    void setDropHighlight (bool);
    bool isDropHighlighted() const noexcept     { return dropHighlight; }

    EditorSwitches& getSwitches() noexcept      { return switches; }
    SourceOverview& getOverview() noexcept      { return overview; }

    /** Find cycle was clicked with the window unlocked. */
    std::function<void()> onFindCycle;

    /** A handle was let go: the window of that slot (the one selected when the drag began) has
        its new place, and the cycle should follow.
    */
    std::function<void (int bank, int wave)> onWindowMoved;

    /** A handle was let go after a read took its slot out of use: that window is back where the
        drag found it.
    */
    std::function<void (int bank, int wave)> onWindowMoveRefused;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip() override;

private:
    enum class Drag { none = 0, start, end, zoomPan };

    void viewChanged();
    void updateDisplayGain();
    float positionAt (int x) const;
    size_t sourceLength() const;
    void paintWell (juce::Graphics&);
    void paintSourceLine (juce::Graphics&);
    void paintDropHighlight (juce::Graphics&);

    VTMLookAndFeel& look;
    WavetableSlots& slots;
    EditorSwitches switches;
    SourceOverview overview;

    CycleView view;
    float displayGain = 1.0f;
    WellWaveStrokes waveStrokes;
    Part hover = Part::none;
    bool dropHighlight = false;

    Drag drag = Drag::none;
    int dragBank = -1, dragWave = -1;           // the slot whose handle is held
    float dragWindowStart = 0.0f, dragWindowEnd = 1.0f;
    juce::Point<int> dragDownPos;
    CycleView dragView;
    float dragAnchor = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CycleEditor)
};
