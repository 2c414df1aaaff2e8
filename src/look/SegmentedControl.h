#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pill divided into equal segments, one of them selected. Reports only the user's choices
    (and calls of setSelectedIndex that ask to notify).
*/
class SegmentedControl : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    SegmentedControl();
    ~SegmentedControl() override;

    std::function<void (int index)> onChange;

    /** Replaces the segments' texts; keeps the selection within them, without notifying. */
    void setItems (const juce::StringArray& newItems);
    const juce::StringArray& getItems() const noexcept      { return items; }

    /** Selects a segment (clamped to the segments); notifies only when asked and it changed. */
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept                    { return selectedIndex; }

    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

private:
    int clampIndex (int index) const noexcept;

    juce::StringArray items;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
