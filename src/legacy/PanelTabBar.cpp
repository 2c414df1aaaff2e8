/*
 * Draws a row of equal tabs and turns clicks into a tab index. getTabBounds() serves both painting
 * and hit testing, so what is drawn is what can be clicked.
 */
#include "legacy/PanelTabBar.h"
#include "legacy/LegacyPalette.h"

PanelTabBar::PanelTabBar (const juce::StringArray& names)
    : tabNames (names)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PanelTabBar::~PanelTabBar() = default;

// Only moves the highlight; onTabChanged is left to mouseUp(), so the owner can call this from
// that callback.
void PanelTabBar::setCurrentTab (int index)
{
    currentTab = index;
    repaint();
}

// Multiplying before dividing spreads the rounding without gaps or overlaps: three tabs in 100
// pixels cover 0 to 33, 33 to 66 and 66 to 100.
juce::Rectangle<int> PanelTabBar::getTabBounds (int index) const
{
    const auto count = juce::jmax (1, tabNames.size());
    const auto left = getWidth() * index / count;
    const auto right = getWidth() * (index + 1) / count;
    return { left, 0, right - left, getHeight() };
}

void PanelTabBar::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag, or was released outside the bar, is not a click.
    if (tabNames.isEmpty() || e.mouseWasDraggedSinceMouseDown() || ! getLocalBounds().contains (e.getPosition()))
        return;

    for (int i = 0; i < tabNames.size(); ++i)
    {
        if (getTabBounds (i).contains (e.getPosition()))
        {
            // The highlight moves before the callback runs. A click on the current tab is reported
            // too.
            setCurrentTab (i);

            if (onTabChanged != nullptr)
                onTabChanged (i);

            return;
        }
    }
}

void PanelTabBar::paint (juce::Graphics& g)
{
    g.fillAll (LegacyPalette::background);
    g.setColour (LegacyPalette::outline);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    g.setFont (juce::Font (13.0f, juce::Font::bold));

    for (int i = 0; i < tabNames.size(); ++i)
    {
        const auto tab = getTabBounds (i);
        const auto current = i == currentTab;

        if (current)
        {
            g.setColour (LegacyPalette::panel);
            g.fillRect (tab);
            g.setColour (LegacyPalette::green);
            // Drawn after the separator line, so the green bar covers it under the current tab.
            g.fillRect (tab.withTop (tab.getBottom() - 3));
        }

        g.setColour (current ? LegacyPalette::lightText : LegacyPalette::dimText);
        g.drawText (tabNames[i], tab, juce::Justification::centred, true);
    }
}
