/*
 * Lays out and paints two faders, a well with the mixed cycle, a follow switch and a play button,
 * and passes what the user does on through callbacks. What it shows comes in through the setters;
 * it neither works out the mix nor flips the follow switch itself, so the owner answers a callback
 * by calling the setters. The follow switch is painted, not a child component, which is why hover,
 * click and tooltip share the hit test isOverFollowSwitch.
 */
#include "wavetable/view/MorphPad.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"

using namespace WavetableLayout::Pad;

MorphPad::MorphPad (VTMLookAndFeel& lookToUse)
    : look (lookToUse)
{
    for (auto* fader : { &xFader, &yFader })
    {
        fader->onValueChange = [this]
        {
            if (onMorphMoved != nullptr)
                onMorphMoved();

            // paint writes the fader values as text, so a moved fader needs the pad repainted and
            // not just itself.
            repaint();
        };

        addAndMakeVisible (*fader);
    }

    playMorphButton.setTooltip ("Play the X/Y morph on this computer");
    playMorphButton.onClick = [this]
    {
        if (onPlayMorphClicked != nullptr)
            onPlayMorphClicked();
    };
    addAndMakeVisible (playMorphButton);
}

MorphPad::~MorphPad() = default;

void MorphPad::setMorphTable (std::vector<float> table)
{
    morphTable = std::move (table);
    repaint (morphWell);
}

void MorphPad::setYEnabled (bool shouldBeEnabled)
{
    yFader.setEnabled (shouldBeEnabled);
    // The Y label is drawn by paint from the fader's enabled state, so it has to be refreshed too.
    repaint();
}

void MorphPad::setFollowSwitch (bool on, bool usable)
{
    if (on == followOn && usable == unitUsable)
        return;

    followOn = on;
    unitUsable = usable;
    repaint();
}

void MorphPad::setUnitNote (const juce::String& note)
{
    if (note == unitNote)
        return;

    unitNote = note;
    repaint();
}

void MorphPad::setMorphPlaying (bool playing)
{
    // Only the look changes: the button runs the same callback in both states, and the owner
    // decides whether a click starts or stops.
    playMorphButton.setButtonText (playing ? "STOP" : "PLAY MORPH");
    playMorphButton.setIcon (playing ? VTMButton::Icon::stop : VTMButton::Icon::play);
}

bool MorphPad::isOverFollowSwitch (juce::Point<int> p) const
{
    return followToggle.contains (p);
}

//==============================================================================
void MorphPad::resized()
{
    // The full names are needed because the members xFader and yFader hide the layout rectangles
    // of the same names.
    xFader.setBounds (WavetableLayout::Pad::xFader);
    yFader.setBounds (WavetableLayout::Pad::yFader);
    playMorphButton.setBounds (playMorph);
}

void MorphPad::paint (juce::Graphics& g)
{
    look.drawSectionHeader (g, header, juce::String::fromUTF8 ("MORPH \xc2\xb7 PLAY"));
    look.drawToggle (g, followToggle.toFloat(), "FOLLOW UNIT", followOn, unitUsable, 11.0f, followHover);

    drawWell (g, morphWell.toFloat(), 6.0f, true, true);
    drawWave (g, morphWell.toFloat(), morphTable, 0.0f, 1.0f, Palette::parchment, 1.6f, false, 6.0f, 1.0f);

    drawFaderLabel (g, look, WavetableLayout::Pad::xFader.getCentreX(), nameY, valueY, "X", xFader.getValue(), true);
    drawFaderLabel (g, look, WavetableLayout::Pad::yFader.getCentreX(), nameY, valueY, "Y", yFader.getValue(), yFader.isEnabled());

    if (unitNote.isNotEmpty())
    {
        g.setColour (Palette::amber);
        g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
        g.drawText (unitNote, WavetableLayout::Pad::unitNote, juce::Justification::centred, true);
    }
}

//==============================================================================
void MorphPad::setFollowHover (bool hovered)
{
    if (hovered == followHover)
        return;

    followHover = hovered;
    setMouseCursor (hovered && unitUsable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint (followToggle);
}

void MorphPad::mouseMove (const juce::MouseEvent& e)
{
    setFollowHover (isOverFollowSwitch (e.getPosition()));
}

void MorphPad::mouseExit (const juce::MouseEvent&)
{
    setFollowHover (false);
}

void MorphPad::mouseUp (const juce::MouseEvent& e)
{
    // A click is ignored without a usable unit, and followOn stays as it is until setFollowSwitch
    // is called.
    if (isOverFollowSwitch (e.getPosition()) && unitUsable && onFollowUnitClicked != nullptr)
        onFollowUnitClicked();
}

juce::String MorphPad::getTooltip()
{
    if (! isOverFollowSwitch (getMouseXYRelative()))
        return {};

    return unitUsable ? "Move the X/Y faders with the unit's X/Y knobs and CVs"
                      : "Connect a Veloria to follow its X/Y";
}
