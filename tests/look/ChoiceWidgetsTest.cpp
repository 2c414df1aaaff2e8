/*
 * Tests two widgets for choosing one entry from several: a row of segments and a pill that opens a
 * menu. Both keep a selected index and have a callback, and the tests collect what it reports in a
 * vector, so a missing, repeated or unwanted report shows up in the comparison. Setters take a
 * flag that decides whether they report, while a click or a menu choice reports by itself. Other
 * tests probe pixels, or drive the menu through the message loop.
 */
#include <gtest/gtest.h>
#include "look/DropdownPill.h"
#include "look/SegmentedControl.h"
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"

namespace
{
    struct SegmentedTest : ::testing::Test
    {
        SegmentedTest()
        {
            control.setLookAndFeel (&look);
            control.onChange = [this] (int i) { reports.push_back (i); };
        }

        // Runs before the members are destroyed, so the control lets go of the look while both
        // exist. The look is declared first and therefore goes last.
        ~SegmentedTest() override   { control.setLookAndFeel (nullptr); }

        VTMLookAndFeel look;
        SegmentedControl control;
        std::vector<int> reports;
    };

    // Ids start at 100, so that an id mistaken for an index or for a menu number gives a visibly
    // wrong value.
    std::vector<DropdownPill::Item> channels (int count)
    {
        std::vector<DropdownPill::Item> items;

        for (int i = 0; i < count; ++i)
            items.push_back ({ 100 + i, juce::String (i + 1), i == 0 ? "Omni" : "" });

        return items;
    }
}

TEST_F (SegmentedTest, ClickSelectsTheSegmentUnderTheMouse)
{
    control.setItems ({ "1V / OCT", "1.2V / OCT" });
    control.setBounds (0, 0, 200, 30);
    control.setSelectedIndex (1, false);
    TestWindow window (control, 200, 30);

    // Two segments share 200 pixels: x 99 is the last column of the first, x 100 the first column
    // of the second. Of the four gestures two change the selection, hence the two reports.
    window.click ({ 99, 15 });
    window.click ({ 100, 15 });
    window.click ({ 150, 15 });           // the selected one again: nothing
    window.drag ({ 20, 15 }, { 180, 15 }); // a drag selects nothing
    EXPECT_EQ (reports, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (control.getSelectedIndex(), 1);

    control.setEnabled (false);
    window.click ({ 20, 15 });
    EXPECT_EQ (control.getSelectedIndex(), 1);
    EXPECT_EQ (control.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    control.setEnabled (true);
    EXPECT_EQ (control.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (SegmentedTest, SelectionIsClampedAndOnlyReportedWhenAsked)
{
    control.setItems ({ "A", "B", "C" });

    // An index outside the items goes to the nearest end: 5 becomes 2 and -4 becomes 0. A report
    // needs both a real change and the flag, which leaves 2 and 0.
    control.setSelectedIndex (5, true);
    EXPECT_EQ (control.getSelectedIndex(), 2);
    control.setSelectedIndex (2, true);   // unchanged
    control.setSelectedIndex (1, false);
    control.setSelectedIndex (-4, true);
    EXPECT_EQ (control.getSelectedIndex(), 0);
    EXPECT_EQ (reports, (std::vector<int> { 2, 0 }));

    // Replacing the items pulls the selection from 2 back to 0 without a report. With no items at
    // all it stays 0, whatever is asked for.
    control.setSelectedIndex (2, false);
    control.setItems ({ "ONLY" });
    EXPECT_EQ (control.getSelectedIndex(), 0);
    control.setItems ({});
    control.setSelectedIndex (3, true);
    EXPECT_EQ (control.getSelectedIndex(), 0);
    EXPECT_EQ (reports, (std::vector<int> { 2, 0 }));

    // Without segments a click does nothing and nothing is drawn.
    control.setBounds (0, 0, 90, 30);
    EXPECT_TRUE (pixelIs (renderComponent (control), 45, 15, Palette::transparent));
}

TEST_F (SegmentedTest, SeparatorsAndSelectionPill)
{
    control.setItems ({ "A", "B", "C" });
    control.setBounds (0, 0, 300, 30);
    // Separators stand at 100 and 200, and one that touches the selected segment is left out. With
    // the middle selected both are gone; with the first selected the one at 200 appears.
    const auto separator = blendedOver (Palette::darkFill, Palette::withPercent (Palette::brass, 40));

    control.setSelectedIndex (1, false);
    auto image = renderComponent (control);
    EXPECT_TRUE (pixelIs (image, 100, 15, Palette::darkFill));
    EXPECT_TRUE (pixelIs (image, 200, 15, Palette::darkFill));
    EXPECT_TRUE (pixelIs (image, 110, 15, Palette::parchment));

    control.setSelectedIndex (0, false);
    image = renderComponent (control);
    EXPECT_TRUE (pixelIs (image, 100, 15, Palette::darkFill));
    EXPECT_TRUE (pixelIs (image, 200, 15, separator));
    EXPECT_TRUE (pixelIs (image, 10, 15, Palette::parchment));
    EXPECT_TRUE (pixelIs (image, 150, 0, Palette::brass, 3));   // the outline

    // Disabled: the same picture at 40 % opacity, selection included.
    control.setEnabled (false);
    image = renderComponent (control);
    // 40 % of 255 is 102.
    EXPECT_TRUE (pixelIs (image, 10, 15, Palette::parchment.withAlpha ((juce::uint8) 102), 3));
    EXPECT_TRUE (pixelIs (image, 50, 25, Palette::parchment.withAlpha ((juce::uint8) 102), 3));
}

TEST (DropdownPill, SelectionRulesAndWhatNotifies)
{
    DropdownPill pill;
    std::vector<int> reports;
    pill.onChange = [&] (int id) { reports.push_back (id); };

    EXPECT_EQ (pill.getSelectedId(), 0);
    pill.setSelectedIndex (3, true);   // no items: ignored
    EXPECT_EQ (pill.getSelectedIndex(), 0);

    pill.setItems (channels (16), 4);
    EXPECT_EQ (pill.getNumColumns(), 4);
    EXPECT_EQ (pill.getSelectedId(), 100);

    // Three calls but one report: the second changes nothing and the third asks for silence. The
    // callback passes the id, 105, not the index 5.
    pill.setSelectedIndex (5, true);
    pill.setSelectedIndex (5, true);
    pill.setSelectedIndex (6, false);
    EXPECT_EQ (reports, std::vector<int> { 105 });

    // Indices outside the items (a stale menu answer) are ignored.
    for (auto index : { 16, 99, -1 })
    {
        pill.setSelectedIndex (index, true);
        EXPECT_EQ (pill.getSelectedIndex(), 6) << index;
    }

    // Selecting by id moves to the matching item without a report; an unknown id leaves the
    // selection alone.
    pill.setSelectedId (110);
    EXPECT_EQ (pill.getSelectedIndex(), 10);
    pill.setSelectedId (999);
    EXPECT_EQ (pill.getSelectedIndex(), 10);
    EXPECT_EQ (reports, std::vector<int> { 105 });

    // Fewer items keep the selection inside them; no items give 0; columns never go below 1.
    pill.setItems (channels (4), 0);
    // Index 10 no longer exists among four items, so the last one, 3, is taken.
    EXPECT_EQ (pill.getSelectedIndex(), 3);
    EXPECT_EQ (pill.getNumColumns(), 1);
    pill.setItems ({}, 2);
    EXPECT_EQ (pill.getSelectedIndex(), 0);
    EXPECT_EQ (pill.getSelectedId(), 0);
    EXPECT_EQ (reports, std::vector<int> { 105 });

    pill.setSize (120, 30);
    renderComponent (pill);   // an empty pill paints only its body
}

TEST (DropdownPill, MenuListsEveryItem)
{
    DropdownPill pill;
    pill.setItems (channels (110), 6);
    pill.setSelectedIndex (2, false);

    auto menu = pill.createMenu();
    EXPECT_EQ (menu.getNumItems(), 110);

    juce::PopupMenu::MenuItemIterator it (menu);
    int number = 0;

    while (it.next())
    {
        auto& item = it.getItem();
        ++number;
        // Menu ids are the index plus one, because a JUCE popup menu answers 0 when it is
        // dismissed and 0 must not mean the first item. Index 2 is therefore the ticked number 3.
        EXPECT_EQ (item.itemID, number);
        EXPECT_EQ (item.isTicked, number == 3);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.text, number == 1 ? juce::String ("1  Omni") : juce::String (number));
    }
}

TEST (DropdownPill, ClickOpensAMultiColumnMenuAndReportsTheChoice)
{
    VTMLookAndFeel look;
    DropdownPill pill;
    pill.setLookAndFeel (&look);
    pill.setItems (channels (110), 6);
    pill.setBounds (0, 0, 300, 30);
    std::vector<int> reports;
    pill.onChange = [&] (int id) { reports.push_back (id); };

    {
        // The menu window deletes itself once it closes; this pointer then turns null instead of
        // dangling.
        juce::Component::SafePointer<juce::Component> menuWindow;
        TestWindow window (pill, 300, 30);
        auto& desktop = juce::Desktop::getInstance();
        const auto before = desktop.getNumComponents();

        window.click ({ 150, 15 });
        // The menu opens through the message loop, so the test pumps messages until the desktop
        // has one more window. The newest is last in the list.
        ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() == before + 1; }));
        menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
        ASSERT_NE (menuWindow, nullptr);

        // Six columns of 110 items: as wide as the pill at least, and far shorter than one column.
        EXPECT_GE (menuWindow->getWidth(), 300);
        EXPECT_LT (menuWindow->getHeight(), 30 * 30);

        // The item numbered 7 is the seventh down from the top.
        for (int i = 0; i < 7; ++i)
            menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The answer arrives as a message after the key press. Item 7 is index 6, and that has the
        // id 106.
        pumpUntil ([&] { return ! reports.empty(); });
        EXPECT_EQ (reports, std::vector<int> { 106 });
        EXPECT_EQ (pill.getSelectedIndex(), 6);

        // A dismissed menu reports nothing.
        window.click ({ 150, 15 });
        // Gives the menu time to open before it is dismissed, and the dismissal time to be
        // delivered before the reports are compared.
        pumpFor (50);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        EXPECT_EQ (reports, std::vector<int> { 106 });
    }

    pill.setLookAndFeel (nullptr);
    // Closes a menu that may still be open and lets pending messages run while the objects they
    // could refer to exist.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (50);
}

TEST (DropdownPill, WideTextIsCutAndHidesTheDetail)
{
    VTMLookAndFeel look;
    DropdownPill pill;
    pill.setLookAndFeel (&look);
    pill.setBounds (0, 0, 120, 30);

    const juce::String wide ("WWWWWWWWWWWWWWWWWWWWWWWW");
    pill.setItems ({ { 1, wide, "detail" } }, 1);
    // The text alone is too wide for 120 pixels, so no room is left for the detail. If any of it
    // were drawn, the two pictures would differ.
    auto withDetail = renderComponent (pill);
    pill.setItems ({ { 1, wide, {} } }, 1);
    auto without = renderComponent (pill);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (withDetail.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;

    // The pill's body and, when disabled, the same at 40 %.
    EXPECT_TRUE (pixelIs (without, 6, 15, Palette::darkFill, 3));
    pill.setEnabled (false);
    EXPECT_TRUE (pixelIs (renderComponent (pill), 6, 15, Palette::darkFill.withAlpha ((juce::uint8) 102), 3));
    pill.setLookAndFeel (nullptr);
}
