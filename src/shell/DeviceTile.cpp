#include "shell/DeviceTile.h"
#include "look/Palette.h"
#include "look/VTMLookAndFeel.h"
#include "look/VTMPanelArt.h"

namespace
{
    constexpr int pillWidth = 132;
    constexpr int pillHeight = 24;
}

DeviceTile::DeviceTile()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    led.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (led);
}

DeviceTile::~DeviceTile() = default;

void DeviceTile::setDefinition (const DeviceDefinition& definition)
{
    definitionId = definition.id;
    displayName = definition.name;
    art = VTMPanelArt::loadDrawable (definition.creatureArt);
    artImage = {};
    repaint();
}

void DeviceTile::setUnitCount (int count, bool all)
{
    all = all && count > 0;

    if (count == unitCount && all == allInUpdateMode)
        return;

    unitCount = count;
    allInUpdateMode = all;
    led.setState (count == 0 ? LedIndicator::off : all ? LedIndicator::amber : LedIndicator::green);
    repaint();
}

juce::String DeviceTile::getStatusText() const
{
    if (unitCount == 0)
        return "NOT CONNECTED";

    if (allInUpdateMode)
        return "UPDATE MODE";

    return unitCount == 1 ? juce::String ("CONNECTED") : juce::String (unitCount) + " CONNECTED";
}

juce::Colour DeviceTile::getStatusColour() const
{
    return allInUpdateMode ? Palette::amber : Palette::green;
}

juce::Rectangle<int> DeviceTile::getPillBounds() const
{
    const auto innerWidth = juce::jmax (0, juce::jmax (getWidth() - 4, 0) - 24);
    const auto innerHeight = juce::jmax (0, juce::jmax (getHeight() - 4, 0) - 24);
    return { 14 + (innerWidth - pillWidth) / 2, 14 + innerHeight - pillHeight, pillWidth, pillHeight };
}

//==============================================================================
void DeviceTile::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DeviceTile::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void DeviceTile::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ends on the tile is the user changing their mind, not a choice.
    if (onClick != nullptr && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}

void DeviceTile::resized()
{
    const auto pill = getPillBounds();
    led.setBounds (pill.getX() + 8, pill.getY() + 4, 16, 16);
}

void DeviceTile::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto innerWidth = (float) juce::jmax (0, juce::jmax (getWidth() - 4, 0) - 24);
    const auto innerHeight = (float) juce::jmax (0, juce::jmax (getHeight() - 4, 0) - 24);
    const auto hasUnits = unitCount > 0;

    g.setColour (Palette::card);
    g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 12.0f);

    if (hovered)
    {
        g.setColour (Palette::withPercent (Palette::parchment, 5));
        g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 12.0f);
    }

    g.setColour (hasUnits ? (hovered ? Palette::parchment.brighter (0.2f) : Palette::parchment)
                          : (hovered ? Palette::parchment : Palette::withPercent (Palette::brass, 55)));
    g.drawRoundedRectangle (3.0f, 3.0f, w - 6.0f, h - 6.0f, 12.0f, hasUnits || hovered ? 1.5f : 1.0f);

    const auto artHeight = 0.58f * innerHeight;
    const juce::Point<float> centre (innerWidth / 2.0f + 14.0f, artHeight / 2.0f + 14.0f);
    const auto m = 0.32f * juce::jmin (artHeight, innerWidth);

    if (hasUnits)
    {
        g.setColour (Palette::withPercent (Palette::parchment, 10));

        for (auto diameter : { 3.2f * m, 2.6f * m })
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }

    // The drawing is rendered once at twice its size and scaled down on every paint; parsing
    // paths on each hover repaint would be far slower than blitting the image.
    const juce::Rectangle<float> artArea (centre.x - 1.3f * m, centre.y - 1.2f * m, 2.6f * m, 2.4f * m);

    if (artArea != artBounds || ! artImage.isValid())
    {
        artBounds = artArea;
        artImage = {};
        const auto imageWidth = juce::roundToInt (artArea.getWidth() * 2.0f);
        const auto imageHeight = juce::roundToInt (artArea.getHeight() * 2.0f);

        if (art != nullptr && imageWidth >= 1 && imageHeight >= 1)
        {
            artImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
            juce::Graphics ig (artImage);
            art->drawWithin (ig, artImage.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
    }

    if (artImage.isValid())
    {
        g.setOpacity (1.0f);   // images take the alpha of the halo's colour otherwise
        g.drawImage (artImage, artBounds, juce::RectanglePlacement::centred);
    }

    const auto nameTop = 1.6f * m + centre.y + 10.0f;
    const auto belowName = juce::jmax (innerHeight + 14.0f - nameTop, 0.0f);
    g.setColour (Palette::text);
    g.setFont (VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::heading, 28.0f));
    g.drawText (displayName, juce::Rectangle<float> (14.0f, nameTop, innerWidth, belowName - juce::jmin (belowName, 24.0f)),
                juce::Justification::centred, true);

    const auto pill = getPillBounds().toFloat();
    const auto status = getStatusColour();
    g.setColour (hasUnits ? Palette::withPercent (status, 10) : Palette::withPercent (Palette::nearBlack, 35));
    g.fillRoundedRectangle (pill, 12.0f);
    g.setColour (Palette::withPercent (hasUnits ? status : Palette::brass, 45));
    g.drawRoundedRectangle (pill.getX() + 0.5f, pill.getY() + 0.5f, 131.0f, 23.0f, 12.0f, 1.0f);

    g.setColour (hasUnits ? status : Palette::dimText);
    g.setFont (VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 12.0f));
    g.drawText (getStatusText(), juce::Rectangle<float> (pill.getX() + 26.0f, pill.getY(), 96.0f, 24.0f),
                juce::Justification::centred, true);
}
