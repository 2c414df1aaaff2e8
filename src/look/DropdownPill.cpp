/*
 * Shows the selected item in a pill and opens a menu of all items when clicked. The selection is
 * held as an index into the items, and the menu's result returns later through setSelectedIndex,
 * the one place that calls onChange. Selecting by id or replacing the items stays silent.
 */
#include "look/DropdownPill.h"
#include "look/VTMLookAndFeel.h"

DropdownPill::DropdownPill()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DropdownPill::~DropdownPill() = default;

void DropdownPill::setItems (std::vector<Item> newItems, int numColumns)
{
    items = std::move (newItems);
    columns = juce::jmax (1, numColumns);
    // Keeps the old index where it still fits: index 4 becomes 2 when only three items remain, and
    // 0 when there are none.
    selectedIndex = juce::jlimit (0, juce::jmax (0, (int) items.size() - 1), selectedIndex);
    repaint();
}

void DropdownPill::setSelectedIndex (int index, bool notify)
{
    // Picking the current item again or an index out of range does nothing, so onChange reports
    // real changes only.
    if (index == selectedIndex || ! juce::isPositiveAndBelow (index, (int) items.size()))
        return;

    selectedIndex = index;
    repaint();

    if (notify && onChange != nullptr)
        onChange (getSelectedId());
}

void DropdownPill::setSelectedId (int id)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // The first match wins; an unknown id leaves the selection alone.
        if (items[i].id == id)
        {
            setSelectedIndex ((int) i, false);
            return;
        }
    }
}

int DropdownPill::getSelectedId() const noexcept
{
    return items.empty() ? 0 : items[(size_t) selectedIndex].id;
}

juce::PopupMenu DropdownPill::createMenu() const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto& item = items[i];
        auto label = item.detail.isEmpty() ? item.text : item.text + "  " + item.detail;
        // Menu ids start at 1 because PopupMenu returns 0 when it is dismissed.
        menu.addItem ((int) i + 1, label, true, (int) i == selectedIndex);
    }

    return menu;
}

void DropdownPill::mouseUp (const juce::MouseEvent& e)
{
    if (items.empty() || e.mouseWasDraggedSinceMouseDown() || ! isEnabled())
        return;

    auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                             .withMinimumWidth (getWidth())
                                             .withMinimumNumColumns (columns)
                                             .withMaximumNumColumns (columns);

    // The pill may be deleted while the menu is open, hence the SafePointer. If the items were
    // replaced meanwhile, setSelectedIndex drops an index that no longer exists.
    createMenu().showMenuAsync (options, [safeThis = SafePointer<DropdownPill> (this)] (int result)
    {
        if (safeThis != nullptr && result > 0)
            safeThis->setSelectedIndex (result - 1, true);
    });
}

void DropdownPill::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void DropdownPill::paint (juce::Graphics& g)
{
    const auto enabled = isEnabled();

    // The layer fades box and texts as one; it must be closed at the end, so nothing in between
    // may return early.
    if (! enabled)
        g.beginTransparencyLayer (0.4f);

    auto textArea = VTMLookAndFeel::drawPillBox (g, getLocalBounds().toFloat());

    if (! items.empty())
    {
        auto& item = items[(size_t) selectedIndex];
        const auto valueFont = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::mono, 14.0f);
        const auto detailFont = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 13.0f);

        // Rounded up so a fraction of a pixel does not clip the value: 40.3 takes 41. The value is
        // served first, and the detail gets what is left.
        const auto valueWidth = juce::jmin (textArea.getWidth(), std::ceil (valueFont.getStringWidthFloat (item.text)));
        g.setFont (valueFont);
        g.setColour (Palette::text);
        g.drawText (item.text, textArea.removeFromLeft (valueWidth), juce::Justification::centredLeft, false);

        if (item.detail.isNotEmpty())
        {
            textArea.removeFromLeft (juce::jmin (10.0f, textArea.getWidth()));
            g.setFont (detailFont);
            g.setColour (Palette::dimText);
            g.drawText (item.detail, textArea, juce::Justification::centredLeft, true);
        }
    }

    if (! enabled)
        g.endTransparencyLayer();
}
