/*
 * Checks the about window's life on a real desktop window: one at a time, modal, centred on its
 * host, and deleted however it is closed. The fixture supplies the host and removes a window left
 * open, so that tests do not see each other's. A separate test checks the form of the build stamp.
 */
#include <gtest/gtest.h>
#include "app/AboutBox.h"
#include "look/VTMButton.h"
#include "support/ComponentTesting.h"

namespace
{
    // Walks the desktop's top-level components, so it would also find a second window that
    // aboutWindow does not point to.
    int countDialogWindows()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    juce::DialogWindow* openAboutWindow()
    {
        return dynamic_cast<juce::DialogWindow*> (aboutWindow.getComponent());
    }

    struct AboutBox : ::testing::Test
    {
        juce::Component main;
        TestWindow window { main, 1180, 760 };

        // Runs before the members are destroyed, so the dialog goes before its host. Deleting
        // null, after a test that closed the window, does nothing.
        ~AboutBox() override
        {
            delete aboutWindow.getComponent();
            pumpFor (20);
        }
    };
}

TEST_F (AboutBox, OpensOneModalWindowAtATime)
{
    showAboutBox (window.getHost());   // returns at once: the window is launched, not run
    auto* about = openAboutWindow();
    ASSERT_NE (about, nullptr);

    showAboutBox (window.getHost());
    // Gives a second window, had one been launched, time to appear before the count.
    pumpFor (20);
    EXPECT_EQ (openAboutWindow(), about);
    EXPECT_EQ (countDialogWindows(), 1);

    EXPECT_EQ (about->getName(), "About Voltamire Tool");
    EXPECT_TRUE (about->isCurrentlyModal());
    EXPECT_TRUE (window.getHost().isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (about->isResizable());
    EXPECT_TRUE (about->isUsingNativeTitleBar());
    EXPECT_EQ (about->getContentComponent()->getBounds().getWidth(), 440);
    EXPECT_EQ (about->getContentComponent()->getBounds().getHeight(), 385);

    // An odd height such as 385 has no whole-pixel centre, so 2 px of difference are allowed on
    // each axis.
    const auto offset = about->getScreenBounds().getCentre() - window.getHost().getScreenBounds().getCentre();
    EXPECT_LE (std::abs (offset.x), 2);
    EXPECT_LE (std::abs (offset.y), 2);
}

TEST_F (AboutBox, EveryWayOfClosingDeletesTheWindow)
{
    struct Case { const char* name; std::function<void (juce::DialogWindow&)> close; };
    const Case cases[] = {
        { "CLOSE button", [] (juce::DialogWindow& w)
          {
              for (auto* child : w.getContentComponent()->getChildren())
                  if (auto* button = dynamic_cast<VTMButton*> (child))
                      button->triggerClick();
          } },
        { "Escape", [] (juce::DialogWindow& w) { w.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "title bar", [] (juce::DialogWindow& w) { w.closeButtonPressed(); } },
    };

    for (auto& c : cases)
    {
        showAboutBox (window.getHost());
        auto* about = openAboutWindow();
        ASSERT_NE (about, nullptr) << c.name;
        pumpFor (20);

        c.close (*about);
        EXPECT_TRUE (pumpUntil ([] { return aboutWindow == nullptr; })) << c.name;
        EXPECT_EQ (countDialogWindows(), 0) << c.name;
        EXPECT_FALSE (window.getHost().isCurrentlyBlockedByAnotherModalComponent()) << c.name;
    }
}

TEST (AboutBoxStamp, BuildStampStartsWithTheBuildDate)
{
    // The box shows the first four characters as the year, so the date must lead.
    const juce::String stamp (buildStamp);
    // Ten characters of date, a space and eight of time, as in "2024-05-06 07:08:09", make 19.
    ASSERT_EQ (stamp.length(), 19) << stamp;

    // Formatting the parsed date must give the same ten characters back, which catches text that
    // is no date in this form.
    const auto date = juce::Time::fromISO8601 (stamp.substring (0, 10));
    EXPECT_EQ (date.formatted ("%Y-%m-%d"), stamp.substring (0, 10));
    EXPECT_GE (date.getYear(), 2024);
    EXPECT_LE (date, juce::Time::getCurrentTime());
    EXPECT_TRUE (stamp.substring (10).matchesWildcard (" ??:??:??", false)) << stamp;
}
