#include <gtest/gtest.h>
#include "support/PrivateDisplay.h"
#include "support/WindowManagerStandIn.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>

namespace
{
    /** Points HOME and XDG_CONFIG_HOME at a fresh folder so no test touches the user's settings,
        and TMPDIR at one inside it: test processes run side by side, and two that each ask for a
        nonexistent name in one shared temporary folder can be handed the same one, and then
        delete it under each other.
    */
    juce::File makePrivateHome()
    {
        auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("voltamire-test-home-" + juce::String (juce::Time::currentTimeMillis())
                                       + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
        home.createDirectory();
        home.getChildFile (".config").createDirectory();
        home.getChildFile ("tmp").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", home.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
        return home;
    }
}

int main (int argc, char** argv)
{
    // Without an application object JUCE installs no X error handler that quits the process,
    // so a bare Xvfb without a window manager does not kill a test that opens a window.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    auto home = makePrivateHome();

    // Asked for by scripts/test, which runs many test processes at once; listing the tests needs none.
    std::unique_ptr<PrivateDisplay> display;
    bool listing = false;

    for (int i = 1; i < argc; ++i)
        listing = listing || juce::String (argv[i]).startsWith ("--gtest_list_tests");

    if (std::getenv ("VOLTAMIRE_PRIVATE_DISPLAY") != nullptr && ! listing)
        display = std::make_unique<PrivateDisplay>();

    int result = 0;
    {
        WindowManagerStandIn windowManager;   // before JUCE opens the display: see its notes
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    display.reset();
    return result;
}
