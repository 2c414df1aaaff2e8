#pragma once

#include <cstddef>

/** The part of a source that the cycle editor shows, as fractions 0 ... 1 of its samples. Every
    change keeps the view inside the source and no narrower than 16 samples (or the whole of a
    shorter source).
*/
class CycleView
{
public:
    float getStart() const noexcept     { return start; }
    float getEnd() const noexcept       { return end; }
    float getSpan() const noexcept      { return end - start; }
    bool isWhole() const noexcept       { return getSpan() >= 0.999f; }

    /** The narrowest view of a source of this many samples. */
    static float smallestSpan (size_t sampleCount);

    /** Frames a window of the source, centred, at least as wide as the narrowest view. */
    void fit (float windowStart, float windowEnd, size_t sampleCount);
    void showWhole();

    /** Moves by a fraction of the view's own width. */
    void pan (float fraction);

    /** Scales the span by a factor, keeping the source position at anchor where it is. */
    void zoom (float anchor, float factor, size_t sampleCount);

    /** Centres the view on a source position, keeping its span. */
    void centreOn (float position);

    /** A zoom and pan from a drag: the view when it began, the anchor under the press, the span's
        factor and the pan as a fraction of the first span.
    */
    void zoomAndPan (const CycleView& from, float anchor, float factor, float pan, size_t sampleCount);

private:
    float start = 0.0f, end = 1.0f;
};
