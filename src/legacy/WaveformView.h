#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The earlier waveform panel's display: an overview of a file, the cycle window between two
    draggable markers, and a zoomable visible range.

    Dragging a marker moves one edge of the window; dragging elsewhere zooms (vertically) and pans
    (horizontally) around the point under the pointer; the strip along the bottom centres the range
    on the pointer. While locked, the markers cannot be dragged. The view knows nothing of files
    or tables: the owner feeds it points and reacts to its callbacks.
*/
class WaveformView : public juce::Component
{
public:
    WaveformView();
    ~WaveformView() override;

    /** While a marker is dragged: the new window. */
    std::function<void (float start, float end)> onWindowChanged;
    /** When the mouse changed the visible range. */
    std::function<void (float start, float end)> onViewChanged;

    void setData (std::vector<float> newPoints, const juce::String& newName, double sampleRate, double lengthSeconds);
    void setPoints (std::vector<float> newPoints);
    /** Sets the window without calling back; the end never lies before the start. */
    void setWindow (float start, float end);
    void setLocked (bool shouldBeLocked);
    /** Back to no data, the whole window and the whole range. */
    void clear();
    /** Shows the whole file again, without calling back. */
    void resetView();

    /** 1 near the start marker, 2 near the end marker (the start wins when both are), else 0. */
    int hitTestMarker (int x) const;
    bool isInScrollStrip (int y) const;

    bool hasData() const noexcept                           { return dataLoaded; }
    bool isLocked() const noexcept                          { return locked; }
    const std::vector<float>& getPoints() const noexcept    { return points; }
    const juce::String& getInfoText() const noexcept        { return infoText; }
    float getWindowStart() const noexcept                   { return windowStart; }
    float getWindowEnd() const noexcept                     { return windowEnd; }
    float getViewStart() const noexcept                     { return viewStart; }
    float getViewEnd() const noexcept                       { return viewEnd; }
    int getDragMode() const noexcept                        { return dragMode; }

    //==============================================================================
    // The geometry, free of the component so that it can be checked at any size. A plot narrower
    // than one pixel has no positions: every pointer is at its start.

    /** The pointer's fraction across the plot (8 pixels in from either side), limited to 0 to 1. */
    static float pointerFraction (float x, float width) noexcept;

    /** Where a fraction of the file lies within the visible range (0 at its left, 1 at its right). */
    static float fractionInView (float fraction, float viewStart, float viewEnd) noexcept;

    /** A proposed range moved back inside 0 to 1, keeping its span unless the span exceeds 1. */
    static juce::Range<float> fitRange (float start, float end) noexcept;

    /** The range after a zoom and pan drag: the span doubles for every 100 pixels down (limited to
        0.001 to 1) around the anchor fraction, and the content follows the pointer sideways.
    */
    static juce::Range<float> zoomAndPan (juce::Range<float> rangeAtPress, float anchor,
                                          int dx, int dy, float width) noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void centreRangeOn (int x);
    void paintPlot (juce::Graphics&, float plotWidth, float height, float mid, float amp);
    void paintPlaceholder (juce::Graphics&, float plotWidth, float mid, float amp);

    std::vector<float> points;
    juce::String name, infoText;
    bool dataLoaded = false;
    float windowStart = 0.0f, windowEnd = 1.0f;
    bool locked = false;
    int dragMode = 0;   // 0 none, 1 start marker, 2 end marker, 3 zoom and pan, 4 scroll strip
    float viewStart = 0.0f, viewEnd = 1.0f;
    juce::Point<int> pressPosition;
    juce::Range<float> rangeAtPress { 0.0f, 1.0f };
    float anchor = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};
