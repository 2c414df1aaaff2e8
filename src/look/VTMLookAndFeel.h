#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "look/Palette.h"
#include "look/VTMPanelArt.h"
#include "look/VTMTypefaces.h"
#include <memory>

/** The program's look: its colours on JUCE's widgets, the embedded fonts by role, the menus,
    sliders and progress bars drawn the program's way, and the drawing helpers the pages share.

    Every instance shares one VTMTypefaces and one VTMPanelArt while at least one look exists.
*/
class VTMLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum FontRole
    {
        heading = 0,
        body,
        mono,
        bodyAlt,
        label,
        smallCaps
    };

    /** Component property (a bool, absent means false) that marks a slider as driven by the unit. */
    static const juce::Identifier vtmDriven;

    VTMLookAndFeel();
    ~VTMLookAndFeel() override;

    //==============================================================================
    /** The font of a role at a nominal height; JUCE's default font at that height when the
        role is unknown or its typeface could not be loaded.
    */
    juce::Font getFont (FontRole role, float height, bool bold = false) const;

    /** The font of a role from the look that component uses, or JUCE's default font at that
        height when it is not this program's look.
    */
    static juce::Font getFontFor (const juce::Component& component, FontRole role, float height, bool bold = false);

    const std::shared_ptr<VTMTypefaces>& getTypefaces() const noexcept    { return typefaces; }
    const std::shared_ptr<VTMPanelArt>& getPanelArt() const noexcept      { return panelArt; }

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getPopupMenuBorderSize() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& textToShow) override;

    //==============================================================================
    /** The art's width at a height, keeping its aspect; 0 when it is missing or has no height. */
    float getArtWidth (const juce::String& name, float height) const;

    /** Draws the art fitted and centred into target; nothing when it is missing. */
    void drawArt (juce::Graphics&, const juce::String& name, juce::Rectangle<float> target, float opacity) const;

    /** The model's drawing as a faint watermark centred in area. */
    void drawHeroArt (juce::Graphics&, const juce::String& name, juce::Rectangle<int> area) const;

    /** A card: rounded, shadowed, with a faint parchment outline. */
    static void drawCard (juce::Graphics&, juce::Rectangle<int> area);

    /** A star, a small-caps title and a tapered rule to the right edge. */
    void drawSectionHeader (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title) const;

    /** One line of small caps in the current colour, its letters centred on centreY; returns its width. */
    float drawSmallCaps (juce::Graphics&, const juce::String& text, float x, float centreY, float height) const;

    /** A pill toggle with its knob and text. */
    void drawToggle (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text,
                     bool on, bool enabled, float fontHeight, bool highlighted) const;

    /** A hint box: a pointing hand and word-wrapped dim text. */
    void drawHintBox (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text) const;

    /** The rectangle that a hint box for text takes at the top-left of available. */
    juce::Rectangle<int> getHintBoxBounds (const juce::String& text, juce::Rectangle<int> available) const;

    /** Brass thumbs on a faint dark track for both of a viewport's scroll bars. */
    static void setScrollBarColours (juce::Viewport&);

    /** A dark pill with a chevron on the right; returns the area left for its text. */
    static juce::Rectangle<float> drawPillBox (juce::Graphics&, juce::Rectangle<float> area);

private:
    std::shared_ptr<VTMTypefaces> typefaces;
    std::shared_ptr<VTMPanelArt> panelArt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMLookAndFeel)
};
