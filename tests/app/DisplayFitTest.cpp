/*
 * Checks how far the interface is scaled down for a small display, which display decides that, and
 * that the main window opens at its full size with a working menu. The scale tests work on made-up
 * sizes and need no screen, while the window test opens a real one.
 */
#include <gtest/gtest.h>
#include "app/DisplayFit.h"
#include "app/VoltamireToolApplication.h"
#include "shell/VTMShell.h"
#include "support/MessagePump.h"

TEST (DisplayFit, ScaleForUserAreas)
{
    struct Case { float w, h, scale; };
    // The sizes 1195 x 838 and 1196 x 838 mark the limit: one pixel less takes the scale from 1.0
    // to 0.99. A larger area stays at 1.0, and 600 x 400 gives 0.5.
    const Case cases[] = {
        { 1920, 1040, 1.0f }, { 1366, 728, 0.86f }, { 1280, 680, 0.80f }, { 1195, 838, 0.99f },
        { 1024, 600, 0.69f }, { 800, 480, 0.54f },  { 600, 400, 0.5f },   { 1196, 838, 1.0f },
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (computeDisplayScale (c.w, c.h), c.scale) << c.w << " x " << c.h;
}

TEST (DisplayFit, OnlyTheDisplayFlaggedAsMainIsFitted)
{
    auto display = [] (int w, int h, bool isMain)
    {
        juce::Displays::Display d;
        d.userArea = d.totalArea = { 0, 0, w, h };
        d.isMain = isMain;
        return d;
    };

    // The main display comes second, so taking the first would not give 0.69. The -1 makes a
    // missing scale fail the comparison.
    juce::Array<juce::Displays::Display> displays { display (3840, 2000, false), display (1024, 600, true) };
    EXPECT_FLOAT_EQ (displayScaleFor (displays).value_or (-1.0f), 0.69f);

    // No display flagged as main: the scale is left alone and start-up goes on.
    displays.getReference (1).isMain = false;
    EXPECT_FALSE (displayScaleFor (displays).has_value());
    EXPECT_FALSE (displayScaleFor ({}).has_value());
}

TEST (MainWindow, OpensWithItsMenuAndContent)
{
    VoltamireToolApplication::MainWindow window (VoltamireToolApplication::getDisplayName(), juce::Colours::black);
    bool aboutAsked = false;
    window.menu.onAbout = [&] { aboutAsked = true; };
    window.setUsingNativeTitleBar (true);
    window.setMenuBar (&window.menu, 30);
    // The window owns the shell and, with true, takes its size from it, so the centring below must
    // come later to read the fitted size.
    window.setContentOwned (new VTMShell(), true);
    window.setResizable (false, false);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
    pumpFor (50);

    EXPECT_EQ (window.getName(), "Voltamire Tool");
    EXPECT_EQ (window.getContentComponent()->getWidth(), 1180);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 760);
    EXPECT_EQ (window.getMenuBarComponent()->getHeight(), 30);
    EXPECT_FALSE (window.isResizable());

    EXPECT_EQ (window.menu.getMenuBarNames(), juce::StringArray { "Help" });
    auto menu = window.menu.getMenuForIndex (0, "Help");
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 1);
    EXPECT_EQ (it.getItem().text, "About Voltamire Tool");
    EXPECT_FALSE (it.next());

    // The menu offers no item 2, so choosing it must not call onAbout; item 1 must.
    window.menu.menuItemSelected (2, 0);
    EXPECT_FALSE (aboutAsked);
    window.menu.menuItemSelected (1, 0);
    EXPECT_TRUE (aboutAsked);

    auto* shell = dynamic_cast<VTMShell*> (window.getContentComponent());
    ASSERT_NE (shell, nullptr);
    EXPECT_TRUE (shell->getDeviceController().isTicking());
}
