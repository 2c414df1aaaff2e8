#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** Shows the selected item of a list in a dark pill; a click offers every item in a pop-up menu
    laid out in a fixed number of columns. Reports only the user's choices (and calls of
    setSelectedIndex that ask to notify).
*/
class DropdownPill : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    struct Item
    {
        int id = 0;
        juce::String text, detail;
    };

    DropdownPill();
    ~DropdownPill() override;

    std::function<void (int id)> onChange;

    /** Replaces the items and the menu's column count (at least 1); keeps the selection within
        the items, without notifying.
    */
    void setItems (std::vector<Item> newItems, int numColumns);
    const std::vector<Item>& getItems() const noexcept      { return items; }
    int getNumColumns() const noexcept                       { return columns; }

    /** Selects an item. An index outside the items is ignored (a menu answer can arrive after the
        items changed). Notifies only when asked and it changed.
    */
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept                    { return selectedIndex; }

    /** Selects the first item with that id, without notifying; nothing when no item has it. */
    void setSelectedId (int id);

    /** The selected item's id; 0 when there are no items. */
    int getSelectedId() const noexcept;

    /** The pop-up menu the pill offers (item number = index + 1). */
    juce::PopupMenu createMenu() const;

    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

private:
    std::vector<Item> items;
    int selectedIndex = 0;
    int columns = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropdownPill)
};
