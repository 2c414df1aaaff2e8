#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cycle editor's three round switches on their dark pill: Find cycle (a button), auto zero
    cross (snaps a dragged START or END to the nearest zero crossing) and the window lock (keeps
    START and END in place and disables Find cycle).
*/
class EditorSwitches : public juce::Component,
                       public juce::TooltipClient
{
public:
    EditorSwitches();
    ~EditorSwitches() override;

    enum class Part { none = 0, findCycle, autoZeroCross, windowLock };
    Part partAt (juce::Point<int>) const;

    bool isAutoZeroCross() const noexcept     { return autoZeroCross; }
    void setAutoZeroCross (bool);
    bool isWindowLocked() const noexcept      { return windowLocked; }
    void setWindowLocked (bool);

    /** Find cycle was clicked with the window unlocked. */
    std::function<void()> onFindCycle;

    /** The lock was switched on or off. */
    std::function<void()> onLockChanged;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void setHover (Part);

    Part hover = Part::none;
    bool autoZeroCross = false;
    bool windowLocked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSwitches)
};
