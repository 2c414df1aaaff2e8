/*
 * Turns clicks into a selected index and draws the segments around it. Clicks and programmatic
 * changes both pass through setSelectedIndex, which clamps, stores, repaints and then optionally
 * calls onChange. Painting and hit testing divide the width by the item count in the same way, so
 * a click lands on the segment drawn there.
 */
#include "look/SegmentedControl.h"
#include "look/DrawingHelpers.h"
#include "look/VTMLookAndFeel.h"

SegmentedControl::SegmentedControl()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SegmentedControl::~SegmentedControl() = default;

int SegmentedControl::clampIndex (int index) const noexcept
{
    // With no items the upper limit is held at 0, so the index is 0 rather than -1.
    return juce::jlimit (0, juce::jmax (0, items.size() - 1), index);
}

void SegmentedControl::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    // With index 4 selected, going down to three items moves the selection to 2.
    selectedIndex = clampIndex (selectedIndex);
    repaint();
}

void SegmentedControl::setSelectedIndex (int index, bool notify)
{
    // Clamping comes before the comparison, so an index past the end does nothing when the last
    // segment is already selected.
    index = clampIndex (index);

    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();

    // Called last, so a callback that asks for the selected index gets the new one.
    if (notify && onChange != nullptr)
        onChange (selectedIndex);
}

void SegmentedControl::mouseUp (const juce::MouseEvent& e)
{
    if (items.isEmpty() || e.mouseWasDraggedSinceMouseDown() || ! isEnabled())
        return;

    const auto segmentWidth = (double) getWidth() / (double) items.size();
    // At width 300 with three items, x = 299 gives 2; a release at x = 300 gives 3 and is clamped
    // to 2.
    setSelectedIndex (clampIndex ((int) ((double) e.x / segmentWidth)), true);
}

void SegmentedControl::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto count = items.size();

    if (count == 0)
        return;

    const auto enabled = isEnabled();

    if (! enabled)
        g.beginTransparencyLayer (0.4f);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto area = getLocalBounds().toFloat();
    g.setColour (Palette::darkFill);
    g.fillRoundedRectangle (area, h * 0.5f);
    g.setColour (Palette::brass);
    drawInsetOutline (g, area, h * 0.5f, 1.0f);

    g.setFont (VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 13.0f));
    const auto segmentWidth = w / (float) count;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (float) i * segmentWidth;

        if (i == selectedIndex)
        {
            const juce::Rectangle<float> pill (x + 4.0f, 4.0f, juce::jmax (0.0f, segmentWidth - 8.0f), juce::jmax (0.0f, h - 8.0f));
            g.setColour (Palette::parchment);
            g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
            g.setColour (Palette::darkFill);
        }
        else
        {
            // A divider is left out on both sides of the pill: with four segments and index 1
            // selected, only the one between 2 and 3 is drawn.
            if (i > 0 && i - 1 != selectedIndex)
            {
                g.setColour (Palette::withPercent (Palette::brass, 40));
                g.fillRect (juce::Rectangle<float> (x, 6.0f, 1.0f, juce::jmax (0.0f, h - 12.0f)));
            }

            g.setColour (Palette::text);
        }

        g.drawText (items[i], juce::Rectangle<float> (x, 0.0f, segmentWidth, h), juce::Justification::centred, true);
    }

    if (! enabled)
        g.endTransparencyLayer();
}
