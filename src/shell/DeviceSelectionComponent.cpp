#include "shell/DeviceSelectionComponent.h"
#include "look/DrawingHelpers.h"
#include "look/VTMPanelArt.h"

namespace
{
    constexpr int tileWidth = 240;
    constexpr int tileHeight = 248;
    constexpr int tileGap = 24;
    constexpr int scrollBarThickness = 10;
}

DeviceSelectionComponent::DeviceSelectionComponent (DeviceController& controller)
    : definitions (makeUnitDefinitions()),
      deviceController (controller),
      logo (VTMPanelArt::createLogo())
{
    setLookAndFeel (&lookAndFeel);

    countLabel.setFont (lookAndFeel.getFont (VTMLookAndFeel::body, 14.0f));
    countLabel.setColour (juce::Label::textColourId, Palette::dimText);
    countLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (countLabel);

    versionLabel.setText ("TOOL VERSION v" + juce::String (VOLTAMIRE_VERSION_STRING), juce::dontSendNotification);
    versionLabel.setFont (lookAndFeel.getFont (VTMLookAndFeel::label, 12.0f));
    versionLabel.setColour (juce::Label::textColourId, Palette::dimText);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);

    viewport.setViewedComponent (&tileArea, false);
    viewport.setScrollBarsShown (true, true, false, false);   // each only when the tiles overflow
    viewport.setScrollBarThickness (scrollBarThickness);
    VTMLookAndFeel::setScrollBarColours (viewport);
    addAndMakeVisible (viewport);

    for (auto& definition : definitions)
    {
        auto* tile = tiles.add (new DeviceTile());
        tile->setDefinition (definition);

        // Looked up by id when clicked, so the callback never holds a pointer into the table.
        tile->onClick = [this, index = tiles.size() - 1]
        {
            if (auto* chosen = findDefinition (definitions, tiles[index]->getDefinitionId()))
                if (onDefinitionChosen != nullptr)
                    onDefinitionChosen (*chosen);
        };

        tileArea.addAndMakeVisible (tile);
    }

    deviceController.getState().addListener (this);
    refreshTiles();
    setSize (1180, 760);
}

DeviceSelectionComponent::~DeviceSelectionComponent()
{
    deviceController.getState().removeListener (this);
    cancelPendingUpdate();
    setLookAndFeel (nullptr);
    tiles.clear();
}

//==============================================================================
void DeviceSelectionComponent::refreshTiles()
{
    auto& state = deviceController.getState();

    for (auto* tile : tiles)
    {
        const auto units = state.getUnitsForDefinition (tile->getDefinitionId());
        auto allInUpdateMode = true;
        juce::StringArray lines;

        for (auto& unit : units)
        {
            allInUpdateMode = allInUpdateMode && DeviceState::isUpdateModeName (unit.deviceName);
            lines.add (units.size() == 1 ? unit.deviceName : "#" + juce::String (unit.slot) + "  " + unit.deviceName);
        }

        tile->setUnitCount ((int) units.size(), allInUpdateMode);
        tile->setTooltip (lines.joinIntoString ("\n"));
    }

    countLabel.setText (juce::String ((int) state.getUnits().size()) + " CONNECTED", juce::dontSendNotification);
    updateTileArea();
}

int DeviceSelectionComponent::layoutTiles (int width)
{
    const auto columns = juce::jmax (1, (width + tileGap) / (tileWidth + tileGap));
    const auto count = tiles.size();

    for (int i = 0; i < count; ++i)
    {
        const auto row = i / columns;
        const auto column = i % columns;
        const auto inRow = juce::jmin (columns, count - row * columns);
        const auto x0 = juce::jmax (0, (width - inRow * (tileWidth + tileGap) + tileGap) / 2);
        tiles[i]->setBounds (x0 + column * (tileWidth + tileGap), row * (tileHeight + tileGap), tileWidth, tileHeight);
    }

    if (count == 0)
        return 0;

    const auto rows = (count + columns - 1) / columns;
    return rows * (tileHeight + tileGap) - tileGap;
}

void DeviceSelectionComponent::updateTileArea()
{
    auto width = viewport.getWidth();

    if (width <= 0 || viewport.getHeight() <= 0)
        return;

    auto height = layoutTiles (width);

    if (height > viewport.getHeight())
    {
        width -= scrollBarThickness;
        height = layoutTiles (width);
    }

    tileArea.setSize (width, height);
}

//==============================================================================
void DeviceSelectionComponent::resized()
{
    const auto inner = juce::jmax (getWidth() - 96, 0);

    logoBounds = { 48 + juce::jmin (0, (inner - 400) / 2), 19, 400, 34 };

    const auto labelWidth = juce::jmin (260, inner - juce::jmin (inner, 400));
    const auto labelX = 48 + inner - labelWidth;
    countLabel.setBounds (labelX, 12, labelWidth, 24);
    versionLabel.setBounds (labelX, 36, labelWidth, 24);

    viewport.setBounds (48, 96, inner, juce::jmax (0, getHeight() - 120));

    if (inner > 0 && viewport.getHeight() > 0)
        updateTileArea();
}

void DeviceSelectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);

    g.setColour (Palette::withPercent (Palette::parchment, 55));
    drawTaperedRule (g, 0.0f, 71.5f, (float) getWidth(), 2.2f);

    if (logo != nullptr)
        logo->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}

//==============================================================================
void DeviceSelectionComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { triggerAsyncUpdate(); }
void DeviceSelectionComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)             { triggerAsyncUpdate(); }
void DeviceSelectionComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)      { triggerAsyncUpdate(); }
void DeviceSelectionComponent::handleAsyncUpdate()                                                  { refreshTiles(); }
