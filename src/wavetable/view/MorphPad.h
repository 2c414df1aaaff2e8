#pragma once

#include "look/GlowSlider.h"
#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"

#include <vector>

/** The morph pad of the wavetable page: the X and Y faders, the well showing the morph they pick,
    PLAY MORPH, and the FOLLOW UNIT switch with the unit's note while it is followed.

    It shows what the page hands it and reports what the user does; the mix itself is the page's.
*/
class MorphPad : public juce::Component,
                 public juce::TooltipClient
{
public:
    explicit MorphPad (VTMLookAndFeel&);
    ~MorphPad() override;

    GlowSlider& getXFader() noexcept                { return xFader; }
    GlowSlider& getYFader() noexcept                { return yFader; }
    VTMButton& getPlayMorphButton() noexcept        { return playMorphButton; }

    /** The cycle mixed at the faders' X and Y, drawn in the well. */
    void setMorphTable (std::vector<float>);
    const std::vector<float>& getMorphTable() const noexcept   { return morphTable; }

    /** Y only morphs when there is more than one bank. */
    void setYEnabled (bool);

    /** The FOLLOW UNIT switch: whether it shows on, and whether a unit is there to follow. */
    void setFollowSwitch (bool on, bool unitUsable);

    /** The unit's note under the faders while it is followed; empty for none. */
    void setUnitNote (const juce::String&);
    const juce::String& getUnitNote() const noexcept    { return unitNote; }

    /** Shows PLAY MORPH, or STOP while the morph plays. */
    void setMorphPlaying (bool);

    /** Either fader moved. */
    std::function<void()> onMorphMoved;

    /** FOLLOW UNIT was clicked with a unit to follow. */
    std::function<void()> onFollowUnitClicked;

    /** PLAY MORPH (or STOP) was clicked. */
    std::function<void()> onPlayMorphClicked;

    bool isOverFollowSwitch (juce::Point<int>) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    void setFollowHover (bool);

    VTMLookAndFeel& look;
    GlowSlider xFader, yFader;
    VTMButton playMorphButton { "PLAY MORPH", VTMButton::Style::secondary, VTMButton::Icon::play };

    std::vector<float> morphTable;
    bool followOn = false, unitUsable = false, followHover = false;
    juce::String unitNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphPad)
};
