/*
 * Drives a VTMShell against simulated MIDI units and checks what a user meets: the pages and tabs
 * shown, the effect of clicks and hovers, the header's words for the selected unit, and the drawn
 * pixels. Most tests build a ShellHarness, plug units in or out, call rescan() so that the shell
 * learns of it, then read the shell's getters or a rendered image. Tests that send input call
 * showInWindow() first, because the events pass through a desktop peer. settle() follows a choice
 * of unit, so that the link is quiet before the result is read.
 */
#include "app/VoltamireToolApplication.h"
#include "device/SysExFrames.h"
#include "support/ShellHarness.h"
#include <gtest/gtest.h>

namespace
{
    using Model = SimulatedUnit::Model;
    using Kind = VTMShell::PageKind;

    // Null stands for no visible page and also for several at once, so a match with one page
    // proves that it is shown alone.
    juce::Component* visiblePage (VTMShell& shell)
    {
        juce::Component* shown = nullptr;
        int count = 0;

        for (auto* page : std::initializer_list<juce::Component*> { &shell.getUserConfigPage(), &shell.getZandrelConfigPage(),
                                                                     &shell.getWavetablePage(), &shell.getFirmwarePage() })
            if (page->isVisible())
            {
                shown = page;
                ++count;
            }

        return count == 1 ? shown : nullptr;
    }

    // The point is in the shell's own coordinates. It also serves as a click position, because the
    // test window places its content at (0, 0).
    juce::Point<int> tabCentre (VTMShell& shell, Kind kind)
    {
        return shell.getTabBounds (kind).getCentre();
    }
}

//==============================================================================
TEST (VTMShell, EachModelOpensWithItsTabsAndFirstPage)
{
    // One row is one unit opened from scratch: the first three fields set it up, the last three
    // are what the shell must show.
    struct Case
    {
        Model model;
        const char* id;
        bool updateMode;
        std::vector<Kind> tabs;
        Kind first;
        const char* page;   // which page component shows it
    };

    // Outside update mode a model with a wavetable tab opens on it and the others open on CONFIG.
    // In update mode the tab list stays the same but the first page is the firmware one. CONFIG
    // leads to different page components: "user" for ithrane, "zandrel" for zandrel.
    const Case cases[] = {
        { Model::veloria, "veloria", false, { Kind::config, Kind::wavetable, Kind::firmware }, Kind::wavetable, "wavetable" },
        { Model::ithrane, "ithrane", false, { Kind::config, Kind::firmware },                  Kind::config,    "user" },
        { Model::zandrel, "zandrel", false, { Kind::config, Kind::firmware },                  Kind::config,    "zandrel" },
        { Model::veloria, "veloria", true,  { Kind::config, Kind::wavetable, Kind::firmware }, Kind::firmware,  "firmware" },
        { Model::zandrel, "zandrel", true,  { Kind::config, Kind::firmware },                  Kind::firmware,  "firmware" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.updateMode ? " in update mode" : ""));

        ShellHarness h;
        auto& unit = h.addUnit (c.model);
        // The unit changes mode before the scan, so the shell meets it already in update mode. The
        // change while a page is open has its own test below.
        if (c.updateMode)
            unit.enterUpdateModeNow();

        h.rescan();
        h.open (c.id);
        auto& shell = *h.shell;

        EXPECT_EQ (shell.getView(), 1);
        EXPECT_EQ (shell.getTabs(), c.tabs);
        EXPECT_EQ (shell.getCurrentPage(), c.first);
        // View 1 must have a definition by now, since the pointer is dereferenced here.
        EXPECT_EQ (shell.getTitleLabel().getText(), shell.getCurrentDefinition()->name);
        EXPECT_FALSE (shell.getHome().isVisible());
        EXPECT_TRUE (shell.getBackButton().isVisible() && shell.getUnitPicker().isVisible());

        // Maps the names in the table to components of this row's shell, which do not exist yet
        // when the table is built. A name missing here makes at() throw.
        const std::map<juce::String, juce::Component*> pages {
            { "user", &shell.getUserConfigPage() }, { "zandrel", &shell.getZandrelConfigPage() },
            { "wavetable", &shell.getWavetablePage() }, { "firmware", &shell.getFirmwarePage() } };
        EXPECT_EQ (visiblePage (shell), pages.at (c.page));

        // View 0 is the home screen. Going there hides the pages and header controls and also
        // drops the definition, so no model counts as open.
        shell.showView (0);
        EXPECT_TRUE (shell.getHome().isVisible());
        EXPECT_EQ (visiblePage (shell), nullptr);
        EXPECT_EQ (shell.getCurrentDefinition(), nullptr);
        EXPECT_FALSE (shell.getBackButton().isVisible() || shell.getUnitPicker().isVisible());
    }
}

// CONFIG gives way to the firmware page when the unit enters update mode, while the wavetable page
// stays where it is.
TEST (VTMShell, EnteringUpdateModeLeavesConfigButNotWavetable)
{
    for (auto shown : { Kind::config, Kind::wavetable })
    {
        SCOPED_TRACE (VTMShell::getTabLabel (shown));

        // A fresh harness for each page, so the second round does not start with a unit already in
        // update mode.
        ShellHarness h;
        auto& unit = h.connect (Model::veloria);
        h.shell->showPage (shown);

        unit.enterUpdateModeNow();
        h.rescan();

        EXPECT_TRUE (h.state().isInUpdateMode());
        const auto expected = shown == Kind::config ? Kind::firmware : Kind::wavetable;
        EXPECT_EQ (h.shell->getCurrentPage(), expected);
        // The casts give both arms of the conditional one type, as the two pages are of different
        // classes.
        EXPECT_EQ (visiblePage (*h.shell), shown == Kind::config ? (juce::Component*) &h.shell->getFirmwarePage()
                                                                 : (juce::Component*) &h.shell->getWavetablePage());
    }
}

TEST (VTMShell, TabsSwitchPagesByClickAndLockWhileFlashingOrInUpdateMode)
{
    ShellHarness h;
    auto& unit = h.connect (Model::veloria);
    auto& shell = *h.shell;
    auto& window = h.showInWindow();

    // This model opens on the wavetable page, so the click has to cause a real change of page.
    window.click (tabCentre (shell, Kind::config));
    EXPECT_EQ (shell.getCurrentPage(), Kind::config);
    EXPECT_EQ (visiblePage (shell), &shell.getUserConfigPage());
    h.settle();   // the page reads the unit when shown; a unit choice waits while the link is busy

    // Flashing: neither the tabs nor BACK do anything.
    shell.getFirmwarePage().onBusyChanged (true);
    // The callback is called directly, which puts the shell in its busy state without running a
    // flash.
    EXPECT_FALSE (shell.getBackButton().isEnabled());
    window.click (tabCentre (shell, Kind::firmware));
    window.click (shell.getBackButton().getBounds().getCentre());
    EXPECT_EQ (shell.getCurrentPage(), Kind::config);
    EXPECT_EQ (shell.getView(), 1);
    // -1 means that no tab can be chosen at that point, although the tab still has its bounds
    // there.
    EXPECT_EQ (shell.tabAt (tabCentre (shell, Kind::wavetable)), -1);

    shell.getFirmwarePage().onBusyChanged (false);
    // The same click that was ignored a moment ago now works, so it was the busy state that
    // stopped it and not the position.
    window.click (tabCentre (shell, Kind::firmware));
    EXPECT_EQ (shell.getCurrentPage(), Kind::firmware);

    // Update mode: CONFIG is the one tab that cannot be chosen.
    unit.enterUpdateModeNow();
    // The shell hears of the new mode through this scan; the tab is checked after it, not before.
    h.rescan();
    EXPECT_EQ (shell.tabAt (tabCentre (shell, Kind::config)), -1);
    window.click (tabCentre (shell, Kind::config));
    EXPECT_EQ (shell.getCurrentPage(), Kind::firmware);
    // Update mode locks less than flashing does: the wavetable tab and BACK still respond.
    window.click (tabCentre (shell, Kind::wavetable));
    EXPECT_EQ (shell.getCurrentPage(), Kind::wavetable);

    window.click (shell.getBackButton().getBounds().getCentre());
    EXPECT_EQ (shell.getView(), 0);
}

// BACK must not pick up the keyboard focus as a side effect of a click elsewhere, where a later
// key press could then reach it.
TEST (VTMShell, ClicksOnPartsThatTakeNoFocusLeaveBackUnfocused)
{
    ShellHarness h;
    h.connect (Model::ithrane);
    auto& shell = *h.shell;
    auto& window = h.showInWindow();
    window.click (tabCentre (shell, Kind::config));

    // A tab, the header beside the title, and a card's empty part.
    const juce::Point<int> places[] = { tabCentre (shell, Kind::firmware), tabCentre (shell, Kind::config),
                                        { 700, 30 }, { 700, 230 } };

    for (auto place : places)
    {
        // Focus returns to the host before each click, so a failure belongs to the place just
        // clicked and not to an earlier one.
        window.getHost().grabKeyboardFocus();
        window.click (place);
        // The false asks about the button itself and leaves its children out.
        EXPECT_FALSE (shell.getBackButton().hasKeyboardFocus (false)) << place.toString();
    }
}

TEST (VTMShell, DefaultFontsResolveToTheEmbeddedSansOnceTheWindowIsBuilt)
{
    // Clock and backend are declared before the window, which is built on references to them, so
    // they outlive it even if an assertion ends the test early.
    ManualClock clock;
    VirtualMidiBackend backend;

    // Whatever measures text before the shell exists puts the system typeface into JUCE's cache.
    juce::Font (15.0f).getTypefacePtr();

    auto window = VoltamireToolApplication::createMainWindow (backend, clock);
    auto* shell = dynamic_cast<VTMShell*> (window->getContentComponent());
    ASSERT_NE (shell, nullptr);

    const auto sans = shell->getLook().getTypefaces()->get (VTMTypefaces::plexSansRegular);
    ASSERT_NE (sans, nullptr);

    // The label has no parent and no look of its own, so its font resolves through the default
    // look-and-feel. The pointers are compared, so an equal-looking typeface from the cache would
    // not pass.
    juce::Label label;
    EXPECT_EQ (label.getFont().getTypefacePtr(), sans);

    auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent());
    ASSERT_NE (menuBar, nullptr);
    // The menu bar belongs to the window and not to the shell, so its look is checked separately.
    EXPECT_EQ (&menuBar->getLookAndFeel(), &shell->getLook());
    EXPECT_EQ (menuBar->getLookAndFeel().getMenuBarFont (*menuBar, 0, "Help").getTypefacePtr()->getName(), sans->getName());

    // The window goes first, then the messages left over from closing it are handled while the
    // backend and clock still exist.
    window.reset();
    pumpFor (10);
}

// The slot number is added once a second unit of the model is present, and follows the selected
// unit.
TEST (VTMShell, UnitLabelNamesTheSlotOnlyAmongSeveralUnits)
{
    ShellHarness h;
    h.connect (Model::veloria, "Veloria", "veloria-a");
    EXPECT_EQ (h.shell->getFirmwarePage().unitName, "Veloria");
    EXPECT_TRUE (h.shell->getFirmwarePage().connected);

    h.addUnit (Model::veloria, "Veloria", "veloria-b");
    h.rescan();
    // The selection has not moved, yet the label changes: the arrival of the second unit alone
    // must refresh it.
    EXPECT_EQ (h.shell->getFirmwarePage().unitName, "Veloria  #1");

    // Choosing by identifier and not by name is what tells the two apart, as both are called
    // "Veloria".
    h.controller().chooseUnit ("veloria-b");
    h.settle();
    EXPECT_EQ (h.shell->getFirmwarePage().unitName, "Veloria  #2");
}

// Units coming and going must reach the picker even when the selected unit stays the same, and so
// must the loss of the selected unit.
TEST (VTMShell, RefreshesOnTheSelectionAndOnUnitsComingAndGoing)
{
    ShellHarness h;
    h.connect (Model::veloria, "Veloria", "veloria-a");
    auto& picker = h.shell->getUnitPicker();

    // Another unit of the model comes and goes while the selection stays: only the units change.
    auto& second = h.addUnit (Model::veloria, "Veloria", "veloria-b");
    h.rescan();
    EXPECT_EQ (h.state().getInputIdentifier(), "veloria-a");
    // An assertion, because the next line indexes the second entry.
    ASSERT_EQ (picker.getUnits().size(), 2u);
    EXPECT_EQ (picker.getUnits()[1].inputIdentifier, "veloria-b");

    second.unplug();
    h.rescan();
    EXPECT_EQ (picker.getUnits().size(), 1u);

    // A change of the selection itself.
    h.units[0]->unplug();
    // The unit added first was the selected one and the other is already gone, so nothing is left
    // to select.
    h.rescan();
    EXPECT_EQ (picker.getStateWord(), "DISCONNECTED");
    EXPECT_FALSE (h.shell->getFirmwarePage().connected);
}

// The choice of unit outlives a trip to the home screen, although the connection does not.
TEST (VTMShell, ReopeningAModelSelectsTheUnitLeftConnected)
{
    ShellHarness h;
    h.addUnit (Model::veloria, "Veloria", "veloria-a");
    h.connect (Model::veloria, "Veloria", "veloria-b");
    // The unit plugged in first is selected by default. Choosing the other one below makes a
    // remembered choice differ from that default.
    EXPECT_EQ (h.state().getInputIdentifier(), "veloria-a");

    h.controller().chooseUnit ("veloria-b");
    h.settle();

    auto& window = h.showInWindow();
    window.click (h.shell->getBackButton().getBounds().getCentre());
    EXPECT_EQ (h.shell->getView(), 0);
    // Going back closes the connection, so the reopening has to select a unit anew.
    EXPECT_FALSE (h.state().isConnected());

    h.open ("veloria");
    EXPECT_EQ (h.state().getInputIdentifier(), "veloria-b");
    EXPECT_EQ (h.shell->getUnitPicker().getSelectedUnit()->slot, 2);
}

// Positions that follow from text are computed here from the same font, so the test holds whatever
// the font's exact widths are.
TEST (VTMShell, HeaderAndTabsAreLaidOutFromTheirTexts)
{
    ShellHarness h;
    h.open ("veloria");
    auto& shell = *h.shell;
    auto& look = shell.getLook();

    // The button spans x 34 to 150 and its middle is at y = 10 + 22 = 32, the line on which the
    // glyph is centred.
    EXPECT_EQ (shell.getBackButton().getBounds(), juce::Rectangle<int> (34, 10, 116, 44));

    const auto glyph = shell.getGlyphBounds();
    EXPECT_FLOAT_EQ (glyph.getX(), 172.0f);
    EXPECT_FLOAT_EQ (glyph.getCentreY(), 32.0f);
    EXPECT_GT (glyph.getWidth(), 0.0f);

    const auto title = shell.getTitleLabel().getBounds();
    // The glyph's width is fractional and is rounded up before the gap of 10, so the title cannot
    // start inside it.
    EXPECT_EQ (title.getX(), 172 + (int) std::ceil (glyph.getWidth()) + 10);
    EXPECT_EQ (shell.getUnitPicker().getX(), title.getRight() + 14);

    const auto font = look.getFont (VTMLookAndFeel::smallCaps, 15.5f);
    // Rounded up to whole pixels, as the tab bounds are integers.
    auto width = [&] (const char* text) { return (int) std::ceil (font.getStringWidthFloat (text)); };

    EXPECT_EQ (shell.getTabBounds (Kind::config), juce::Rectangle<int> (48, 64, width ("CONFIG") + 16, 48));
    // A tab is its text plus 16 wide, with 24 between tabs. With CONFIG at 48 and w its text
    // width, it ends at 64 + w, and 24 more gives 88 + w.
    EXPECT_EQ (shell.getTabBounds (Kind::wavetable), juce::Rectangle<int> (88 + width ("CONFIG"), 64, width ("WAVETABLE") + 16, 48));
    EXPECT_EQ (shell.getTabBounds (Kind::firmware).getX(), 128 + width ("CONFIG") + width ("WAVETABLE"));
    // The tabs end at 64 + 48 = 112, where the pages begin, and 112 + 648 = 760 is the full height
    // of the shell.
    EXPECT_EQ (shell.getWavetablePage().getBounds(), juce::Rectangle<int> (0, 112, 1180, 648));
    EXPECT_EQ (shell.getUserConfigPage().getBounds(), juce::Rectangle<int> (0, 112, 1180, 648));

    // The shell last showed a model with three tabs. Opening one with two, twice with home in
    // between, must leave no bounds behind for the missing tab.
    h.open ("ithrane");
    h.shell->showView (0);
    h.open ("ithrane");
    EXPECT_TRUE (shell.getTabBounds (Kind::wavetable).isEmpty());

    // Too narrow for anything after the glyph: title and picker get nothing, and overflow nothing.
    shell.setSize (200, 400);
    EXPECT_EQ (shell.getTitleLabel().getWidth(), 0);
    EXPECT_EQ (shell.getUnitPicker().getWidth(), 0);
    EXPECT_LE (shell.getUnitPicker().getRight(), 200);
}

// The noise must be the same in each run and each shell, and the overlay must be rebuilt when the
// size changes but not otherwise.
TEST (VTMShell, OverlayIsTheSeededNoiseUnderAVignetteBuiltOncePerSize)
{
    // The generator written out on its own: 48-bit state, top eight bits drawn.
    std::uint64_t state = 0x5EED1234;
    const auto tile = VTMShell::makeNoiseTile();

    for (int i = 0; i < 300; ++i)
    {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        // The state has 48 bits, so shifting by 40 leaves the top eight, used as one grey level.
        const auto v = (juce::uint8) (state >> 40);
        // Pixels are drawn row by row in a tile 128 wide: i = 299 lands on (43, 2), so the check
        // covers two full rows and part of a third.
        ASSERT_EQ (tile.getPixelAt (i % 128, i / 128), juce::Colour (v, v, v)) << i;
    }

    ShellHarness a;
    const auto overlay = a.shell->getOverlay();
    ASSERT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1180, 760));

    a.shell->setSize (1180, 760);
    // juce::Image compares by the pixel data it refers to and not by content, so equality shows
    // that the data was kept.
    EXPECT_EQ (a.shell->getOverlay(), overlay);   // the same pixels object, not rebuilt

    // The same picture as the renderer draws it: the tile at 3 %, then the vignette to 30 % black.
    juce::Image reference (juce::Image::ARGB, 1180, 760, true);
    {
        juce::Graphics g (reference);
        g.setTiledImageFill (tile, 0, 0, 0.03f);
        g.fillAll();
        // The gradient is radial, from the centre (590, 380) to the corner (0, 0), so the four
        // corners are the darkest points.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 590.0f, 380.0f,
                                                 juce::Colour (0x4c000000), 0.0f, 0.0f, true));
        g.fillAll();
    }

    // A sample of every third pixel in both directions, with a tolerance of 2 for rounding in the
    // blending.
    for (int y = 0; y < 760; y += 3)
        for (int x = 0; x < 1180; x += 3)
            ASSERT_TRUE (pixelIs (overlay, x, y, reference.getPixelAt (x, y), 2));

    // 0x4c is 76 and 3 % of 255 is about 7.65. The sum is 76 + 7.65 × 179 / 255, about 81.4, and
    // 0x51 is 81.
    EXPECT_NEAR (overlay.getPixelAt (0, 0).getAlpha(), 0x51, 1);   // 0x4c over the 3 % noise

    // The local image still holds the larger picture after this, since it shares ownership of the
    // pixels; the comparison below relies on that.
    a.shell->setSize (600, 400);
    EXPECT_EQ (a.shell->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    // A second shell, built later, must give the same pixels, so the seed may not depend on time
    // or on earlier draws.
    ShellHarness b;
    const auto& other = b.shell->getOverlay();
    for (int y = 0; y < 760; y += 7)
        for (int x = 0; x < 1180; x += 7)
            ASSERT_EQ (other.getPixelAt (x, y), overlay.getPixelAt (x, y)) << x << ", " << y;
}

TEST (VTMShell, CurrentTabIsUnderlinedAndTheOverlayLiesOverEverything)
{
    ShellHarness h;
    h.open ("veloria");
    auto& shell = *h.shell;

    // Renders the shell anew on each call and looks at the middle of the tab, 7 pixels above its
    // bottom edge (y = 105). Anything clearly brighter than the window colour there counts as the
    // underline.
    auto underlined = [&] (Kind kind)
    {
        const auto image = renderComponent (shell);
        const auto r = shell.getTabBounds (kind);
        const auto c = image.getPixelAt (r.getX() + r.getWidth() / 2, r.getBottom() - 7);
        return c.getBrightness() > Palette::window.getBrightness() + 0.2f;
    };

    EXPECT_TRUE (underlined (Kind::wavetable));
    EXPECT_FALSE (underlined (Kind::config));

    shell.showPage (Kind::firmware);
    EXPECT_TRUE (underlined (Kind::firmware));
    EXPECT_FALSE (underlined (Kind::wavetable));

    // The empty right end of the header is the window colour under the overlay, darkest in the corner.
    const auto image = renderComponent (shell);
    // The expected colour comes from the overlay's own pixel, so noise and vignette are both
    // accounted for.
    const auto& overlay = shell.getOverlay();
    for (auto p : { juce::Point<int> (1179, 0), juce::Point<int> (1000, 30) })
        EXPECT_TRUE (pixelIs (image, p.x, p.y, blendedOver (Palette::window, overlay.getPixelAt (p.x, p.y))));
    // Leaving the noise aside, 30 % black in the corner keeps about 70 % of the brightness, which
    // is under the limit of 80 %.
    EXPECT_LT (image.getPixelAt (1179, 0).getBrightness(), Palette::window.getBrightness() * 0.8f);
}

TEST (VTMShell, LockedConfigTabTakesNoHoverButExplainsItself)
{
    ShellHarness h;
    auto& unit = h.connect (Model::ithrane);
    auto& shell = *h.shell;
    auto& window = h.showInWindow();
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);

    // The system pointer is moved as well as the event sent, so code that asks the desktop for the
    // mouse position gets the same answer. The desktop takes screen coordinates, the peer takes
    // its own. The short pump lets the shell react before the cursor and tooltip are read.
    auto pointAt = [&] (Kind kind)
    {
        const auto p = tabCentre (shell, kind);
        juce::Desktop::setMousePosition (shell.localPointToGlobal (p));
        window.getPeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), {},
                                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
        pumpFor (20);
    };

    pointAt (Kind::config);
    EXPECT_EQ (shell.getMouseCursor(), hand);
    EXPECT_EQ (shell.getTooltip(), "");

    unit.enterUpdateModeNow();
    h.rescan();
    // Moving away first makes the pointer enter CONFIG again after the change of mode, instead of
    // resting where it was.
    pointAt (Kind::firmware);
    pointAt (Kind::config);
    EXPECT_NE (shell.getMouseCursor(), hand);
    EXPECT_EQ (shell.getTooltip(), "The unit is in update mode: flash its firmware first");

    // The lock concerns CONFIG alone, and its explanation must go away when the pointer leaves it.
    pointAt (Kind::firmware);
    EXPECT_EQ (shell.getMouseCursor(), hand);
    EXPECT_EQ (shell.getTooltip(), "");

    // Flashing takes the hand away from every tab; the locked tab still explains itself.
    shell.getFirmwarePage().onBusyChanged (true);
    // The pointer has not moved since the last check, so the busy change itself has to update the
    // cursor.
    EXPECT_NE (shell.getMouseCursor(), hand);
    pointAt (Kind::config);
    EXPECT_EQ (shell.getTooltip(), "The unit is in update mode: flash its firmware first");
    shell.getFirmwarePage().onBusyChanged (false);
}
