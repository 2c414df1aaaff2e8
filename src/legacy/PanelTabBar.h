#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The earlier main view's row of tabs, of equal width; a click chooses a tab. */
class PanelTabBar : public juce::Component
{
public:
    explicit PanelTabBar (const juce::StringArray& names);
    ~PanelTabBar() override;

    /** Called with the index of the tab the user chose. */
    std::function<void (int index)> onTabChanged;

    /** Marks a tab as the current one without calling back. */
    void setCurrentTab (int index);
    int getCurrentTab() const noexcept                  { return currentTab; }
    juce::Rectangle<int> getTabBounds (int index) const;

    const juce::StringArray tabNames;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int currentTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelTabBar)
};
