#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's pill-shaped push button. It never takes the keyboard focus when clicked, only
    its inner area (6 px in from every edge) takes clicks, and it shows the pointing hand while enabled.
*/
class VTMButton : public juce::Button
{
public:
    enum class Style
    {
        primary = 0,
        secondary,
        caution
    };

    enum class Icon
    {
        none = 0,
        play,
        stop,
        gear
    };

    VTMButton (const juce::String& text, Style style, Icon icon = Icon::none);
    ~VTMButton() override;

    void setIcon (Icon newIcon);
    Icon getIcon() const noexcept       { return icon; }
    Style getStyle() const noexcept     { return style; }

    bool hitTest (int x, int y) override;
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Style style;
    Icon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMButton)
};
