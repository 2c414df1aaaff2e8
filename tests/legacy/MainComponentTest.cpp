/*
 * Runs a complete MainComponent against a simulated unit on a virtual MIDI backend, and reads its
 * labels, buttons and rendered pixels to check what a user would see. The fixture owns the backend
 * and the clock that the component and the unit share. Tests build the pieces themselves: plugIn()
 * before create() gives a component that is connected from the start, create() alone one without a
 * unit. Later changes, such as an unplugged unit, show up once the message loop has been pumped.
 */
#include "legacy/LegacyPalette.h"
#include "legacy/LegacyTestFiles.h"
#include "legacy/MainComponent.h"
#include "support/ComponentTesting.h"
#include "support/ManualClock.h"
#include "support/SimulatedUnit.h"

// The clock and backend are declared before the unit and the component that are given them, so
// they are destroyed after both.
class MainComponentTest : public ::testing::Test
{
protected:
    ManualClock clock;
    VirtualMidiBackend backend;
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MainComponent> main;

    // The component goes before the unit, so it does not see an unplugging during teardown. The
    // pump then lets messages still queued run while the clock and backend exist.
    void TearDown() override
    {
        main.reset();
        unit.reset();
        pumpFor (10);
    }

    void create()
    {
        main = std::make_unique<MainComponent> (backend, clock);
        main->setSize (960, 680);
    }

    void plugIn()
    {
        unit = std::make_unique<SimulatedUnit> (backend, SimulatedUnit::Model::veloria, "Veloria MIDI 1", "v1");
        unit->setClock (&clock);
    }

    /** The colour of the connection dot, drawn under the strip's labels. */
    juce::Colour dotColour()
    {
        // Samples the painted image, not the component's state: 17 pixels from the left and 19
        // above the bottom, which is row 661 at the height of 680 set in create().
        return renderComponent (*main).getPixelAt (17, main->getHeight() - 19);
    }
};

TEST_F (MainComponentTest, WithoutAUnitEverythingSaysSoAndNothingCanBeSent)
{
    create();

    EXPECT_EQ (main->statusLabel.getText(), "  NO DEVICE");
    EXPECT_EQ (main->statusLabel.findColour (juce::Label::textColourId), LegacyPalette::red);
    EXPECT_EQ (main->deviceLabel.getText(), "");
    EXPECT_EQ (main->titleLabel.getText(), "Veloria Tool  v0.1.0");
    EXPECT_EQ (dotColour(), LegacyPalette::red);

    EXPECT_EQ (main->firmwarePanel.connectionLabel.getText(), "NOT CONNECTED");
    EXPECT_EQ (main->firmwarePanel.versionLabel.getText(), "--");
    EXPECT_EQ (main->userConfigPanel.statusLabel.getText(), "No device connected");
    EXPECT_EQ (main->waveformPanel.statusLabel.getText(), "No device connected");

    for (auto* b : { &main->firmwarePanel.updateButton, &main->firmwarePanel.eraseButton, &main->userConfigPanel.readButton,
                     &main->userConfigPanel.writeButton, &main->waveformPanel.uploadSelectedButton, &main->waveformPanel.uploadAllButton })
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText();
}

TEST_F (MainComponentTest, FollowsTheUnitAsItComesAndGoes)
{
    plugIn();
    create();
    // No pumping comes before this, so the unit has to be found while the component is being
    // created.
    ASSERT_TRUE (main->isConnected());

    EXPECT_EQ (main->statusLabel.getText(), "  CONNECTED");
    EXPECT_EQ (main->statusLabel.findColour (juce::Label::textColourId), LegacyPalette::green);
    EXPECT_EQ (main->deviceLabel.getText(), "Veloria MIDI 1");
    EXPECT_EQ (dotColour(), LegacyPalette::green);
    EXPECT_EQ (main->firmwarePanel.connectionLabel.getText(), "CONNECTED");
    EXPECT_EQ (main->firmwarePanel.versionLabel.getText(), "v?.?.?");
    EXPECT_TRUE (main->firmwarePanel.eraseButton.isEnabled());
    EXPECT_EQ (main->userConfigPanel.statusLabel.getText(), "Device ready");
    EXPECT_EQ (main->waveformPanel.statusLabel.getText(), "Ready to upload");

    // The link's own tick notices the unit leaving.
    unit->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return ! main->isConnected(); }));
    EXPECT_EQ (main->statusLabel.getText(), "  NO DEVICE");
    EXPECT_EQ (main->firmwarePanel.connectionLabel.getText(), "NOT CONNECTED");
    EXPECT_FALSE (main->userConfigPanel.readButton.isEnabled());
}

TEST_F (MainComponentTest, TabsShowOnePanelAndPanelsKeepTheirState)
{
    ScratchFolder scratch;
    create();
    TestWindow window (*main, 960, 680);

    // The flags are in tab order, so tab index 2 matches the third one.
    auto visible = [this] { return std::vector<bool> { main->firmwarePanel.isVisible(), main->userConfigPanel.isVisible(),
                                                       main->waveformPanel.isVisible() }; };
    EXPECT_EQ (visible(), (std::vector<bool> { true, false, false }));

    window.click (main->tabBar.getTabBounds (2).getCentre());
    EXPECT_EQ (visible(), (std::vector<bool> { false, false, true }));

    auto& panel = main->waveformPanel;
    panel.addChosenFiles ({ writeSineWav (scratch.file ("a.wav"), 4800, 200.0) });
    panel.loadFile (0);
    // A copy, so that the comparison after switching tabs is with the earlier contents.
    const auto tables = panel.getTables();
    ASSERT_FALSE (tables[0].empty());

    window.click (main->tabBar.getTabBounds (0).getCentre());
    EXPECT_EQ (visible(), (std::vector<bool> { true, false, false }));
    window.click (main->tabBar.getTabBounds (2).getCentre());
    EXPECT_EQ (panel.getTables(), tables);
    EXPECT_TRUE (panel.view.hasData());

    // One past the last tab index, 2: no panel matches it, so all three are hidden.
    main->showPanel (3);
    EXPECT_EQ (visible(), (std::vector<bool> { false, false, false }));
}
