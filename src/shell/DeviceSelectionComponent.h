#pragma once

#include "device/DeviceController.h"
#include "device/UnitDefinitions.h"
#include "look/VTMLookAndFeel.h"
#include "shell/DeviceTile.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The home view: the maker's logo, the number of connected units, the tool's version and one
    tile per unit model. It follows the device state by itself, whether it is shown or not.
*/
class DeviceSelectionComponent : public juce::Component,
                                 private juce::ValueTree::Listener,
                                 private juce::AsyncUpdater
{
public:
    explicit DeviceSelectionComponent (DeviceController&);
    ~DeviceSelectionComponent() override;

    /** Called when a tile is clicked; the shell sets it. */
    std::function<void (const DeviceDefinition&)> onDefinitionChosen;

    /** The home view's own copy of the unit-definition table, never changed. */
    const std::vector<DeviceDefinition>& getDefinitions() const noexcept { return definitions; }

    /** Recomputes every tile and the count label from the device state. */
    void refreshTiles();

    /** Places the tiles for a tile area of this width; returns the area's height. */
    int layoutTiles (int width);

    /** Sizes the tile area inside the viewport and places the tiles. */
    void updateTileArea();

    int getNumTiles() const noexcept                    { return tiles.size(); }
    DeviceTile* getTile (int index) const noexcept      { return tiles[index]; }
    const juce::Label& getCountLabel() const noexcept   { return countLabel; }
    const juce::Label& getVersionLabel() const noexcept { return versionLabel; }
    juce::Viewport& getViewport() noexcept              { return viewport; }

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void handleAsyncUpdate() override;

    VTMLookAndFeel lookAndFeel;
    std::vector<DeviceDefinition> definitions;
    DeviceController& deviceController;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> logoBounds;
    juce::Label countLabel, versionLabel;
    juce::Viewport viewport;
    juce::Component tileArea;
    juce::OwnedArray<DeviceTile> tiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectionComponent)
};
