#pragma once

#include "device/DeviceController.h"
#include "firmware/FirmwarePage.h"
#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"
#include "settings/UserConfigPage.h"
#include "settings/ZandrelConfigPage.h"
#include "shell/DeviceSelectionComponent.h"
#include "shell/UnitPicker.h"
#include "wavetable/WavetablePage.h"
#include <array>

/** The main window's content: the look, the device link, the home view of unit tiles and the
    pages of one model, with its header (back button, glyph, title, unit picker) and page tabs.

    It listens to the DeviceState tree and folds each burst of changes into one refresh of the
    header and the firmware page. It also holds the navigation locks: no leaving or switching
    pages while a firmware update runs, no CONFIG while the unit is in update mode.
*/
class VTMShell : public juce::Component,
                 public juce::TooltipClient,
                 private juce::ValueTree::Listener,
                 private juce::AsyncUpdater
{
public:
    enum class PageKind
    {
        config = 0,
        wavetable,
        firmware
    };

    /** The application passes nothing; tests hand in an in-memory MIDI backend and their own clock. */
    explicit VTMShell (MidiBackend& backend = systemMidiBackend(), Clock& clock = systemClock());
    ~VTMShell() override;

    /** Enters the unit view of one model (a tile was clicked). */
    void openDefinition (const DeviceDefinition&);

    /** 0 returns to the home view; 1 shows the unit view of the current model again. */
    void showView (int newView);

    /** Shows exactly one page of the unit view. */
    void showPage (PageKind);

    /** Pushes the DeviceState into the header and the firmware page. */
    void refreshUnitState();

    /** The index into getTabs() of the clickable tab at a point, or -1. */
    int tabAt (juce::Point<int> position) const;

    static juce::String getTabLabel (PageKind);

    //==============================================================================
    DeviceController& getDeviceController() noexcept                { return deviceController; }
    VTMLookAndFeel& getLook() noexcept                              { return lookAndFeel; }
    DeviceSelectionComponent& getHome() noexcept                    { return home; }
    UserConfigPage& getUserConfigPage() noexcept                    { return userConfigPage; }
    ZandrelConfigPage& getZandrelConfigPage() noexcept              { return zandrelConfigPage; }
    WavetablePage& getWavetablePage() noexcept                      { return wavetablePage; }
    FirmwarePage& getFirmwarePage() noexcept                        { return firmwarePage; }
    VTMButton& getBackButton() noexcept                             { return backButton; }
    juce::Label& getTitleLabel() noexcept                           { return titleLabel; }
    UnitPicker& getUnitPicker() noexcept                            { return unitPicker; }
    juce::TooltipWindow& getTooltipWindow() noexcept                { return tooltipWindow; }

    const DeviceDefinition* getCurrentDefinition() const noexcept  { return currentDefinition; }
    int getView() const noexcept                                    { return view; }
    PageKind getCurrentPage() const noexcept                        { return currentPage; }
    bool isFirmwareBusy() const noexcept                            { return firmwareBusy; }
    const std::vector<PageKind>& getTabs() const noexcept          { return tabs; }
    juce::Rectangle<int> getTabBounds (PageKind kind) const         { return tabBounds[(size_t) kind]; }
    juce::Rectangle<float> getGlyphBounds() const noexcept          { return glyphBounds; }
    const juce::Image& getOverlay() const noexcept                  { return overlay; }

    /** The 128 x 128 grey noise that the overlay tiles; the same on every run. */
    static juce::Image makeNoiseTile();

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void handleAsyncUpdate() override;

    void updatePageVisibility();
    bool selectedUnitInUpdateMode() const;
    void rebuildOverlay (int width, int height);

    VTMLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 700 };
    DeviceController deviceController;
    DeviceSelectionComponent home { deviceController };
    UserConfigPage userConfigPage { deviceController };
    ZandrelConfigPage zandrelConfigPage { deviceController };
    WavetablePage wavetablePage { deviceController };
    FirmwarePage firmwarePage { deviceController };
    VTMButton backButton { juce::String::fromUTF8 ("\xe2\x86\x90 BACK"), VTMButton::Style::secondary, VTMButton::Icon::none };
    juce::Rectangle<float> glyphBounds;
    juce::Label titleLabel;
    UnitPicker unitPicker;

    const DeviceDefinition* currentDefinition = nullptr;
    int view = 0;
    PageKind currentPage = PageKind::config;
    bool firmwareBusy = false;
    bool isZandrel = false;
    int hoveredTab = -1;
    std::vector<PageKind> tabs;
    std::array<juce::Rectangle<int>, 3> tabBounds;
    juce::Image overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMShell)
};
