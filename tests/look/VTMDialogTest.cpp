/*
 * Drives VTMDialog through its whole life: it is shown over a page, answered by key, click or
 * dismiss, and reports the answer afterwards from the message loop. Tests therefore call pumpFor
 * between giving an answer and looking at choices. The first answer closes the dialog and later
 * ones are ignored. Other tests pin the geometry, the painting, the keyboard focus and the fit of
 * long file names, with coordinates that assume a page of 1180 by 760.
 */
#include <gtest/gtest.h>
#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"
#include "support/ShownText.h"

namespace
{
    /** A page of the fixed content size that counts the clicks reaching it. */
    struct Page : juce::Component
    {
        Page() { setSize (1180, 760); }
        void paint (juce::Graphics& g) override       { g.fillAll (Palette::window); }
        void mouseUp (const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    };

    struct DialogTest : ::testing::Test
    {
        // The callback appends to the fixture's choices, so a test that makes several dialogs has
        // to clear that list between them. The dialog must not outlive the fixture, since it holds
        // a pointer to look and the callback holds this.
        std::unique_ptr<VTMDialog> makeDialog (bool withThird = false)
        {
            auto dialog = std::make_unique<VTMDialog> (&look, "Flash firmware", "FLASH", VTMButton::Style::caution, 440, 220);
            dialog->setMessage ("Flash the unit now?", "Do not unplug it while it runs.");

            if (withThird)
                dialog->addThirdButton ("OTHER");

            dialog->onChoice = [this] (VTMDialog::Choice c) { choices.push_back (c); };
            return dialog;
        }

        VTMLookAndFeel look;
        Page page;
        std::vector<VTMDialog::Choice> choices;
    };
}

TEST_F (DialogTest, GeometryInTheFixedContent)
{
    auto dialog = makeDialog();
    dialog->showIn (page);

    EXPECT_EQ (dialog->getParentComponent(), &page);
    EXPECT_EQ (dialog->getBounds(), page.getLocalBounds());
    // The box is centred: (1180 - 440) / 2 = 370 and (760 - 220) / 2 = 270.
    EXPECT_EQ (dialog->getBoxBounds(), juce::Rectangle<int> (370, 270, 440, 220));
    // The body is inset 24 at each side, 440 - 48 = 392, and starts 64 below the box's top. It
    // ends at 334 + 82 = 416, which leaves 12 above the buttons at 428.
    EXPECT_EQ (dialog->getBodyBounds(), juce::Rectangle<int> (394, 334, 392, 82));
    // The confirm button's right edge is 660 + 132 = 792, 18 inside the box's edge at 810. The
    // cancel button ends at 544 + 116 = 660, exactly where the confirm button begins.
    EXPECT_EQ (dialog->getConfirmButton().getBounds(), juce::Rectangle<int> (660, 428, 132, 46));
    EXPECT_EQ (dialog->getCancelButton().getBounds(), juce::Rectangle<int> (544, 428, 116, 46));
    EXPECT_EQ (dialog->getCancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ (dialog->getCancelButton().getStyle(), VTMButton::Style::secondary);
    EXPECT_EQ (dialog->getConfirmButton().getStyle(), VTMButton::Style::caution);

    // Added after showing, the third button takes the cancel button's place and pushes that one
    // left by its width, 544 - 116 = 428. The layout has to be redone at this point, not only in
    // showIn.
    dialog->addThirdButton ("KEEP BOTH");
    ASSERT_NE (dialog->getThirdButton(), nullptr);
    EXPECT_EQ (dialog->getThirdButton()->getBounds(), juce::Rectangle<int> (544, 428, 116, 46));
    EXPECT_EQ (dialog->getCancelButton().getBounds(), juce::Rectangle<int> (428, 428, 116, 46));

    // A box bigger than the content gives no negative sizes.
    VTMDialog tiny (&look, "T", "OK", VTMButton::Style::primary, 40, 60);
    tiny.setBounds (0, 0, 100, 100);
    // The 40 by 60 box is centred at 30, 20, so the body starts at 30 + 24 = 54 and 20 + 64 = 84.
    // Its width would be 40 - 48 = -8 and its height 60 - 138 = -78; both are held at 0.
    EXPECT_EQ (tiny.getBodyBounds(), juce::Rectangle<int> (54, 84, 0, 0));
}

TEST_F (DialogTest, ShownOverTheWholeContentFromAChild)
{
    juce::Component child;
    page.addAndMakeVisible (child);
    child.setBounds (100, 100, 50, 50);

    auto dialog = makeDialog();
    dialog->showIn (child);
    EXPECT_EQ (dialog->getParentComponent(), &page);
    // The last child is drawn in front, so the dialog covers the component it was shown from.
    EXPECT_EQ (page.getIndexOfChildComponent (dialog.get()), page.getNumChildComponents() - 1);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isCurrentlyModal());
}

TEST_F (DialogTest, PaintsBackdropCardAndOutline)
{
    auto dialog = makeDialog();
    dialog->showIn (page);
    auto image = renderComponent (page);

    // This point is outside the box, where the page's colour shows through black at 55 percent.
    EXPECT_TRUE (pixelIs (image, 10, 10, blendedOver (Palette::window, Palette::withPercent (Palette::black, 55))));
    EXPECT_TRUE (pixelIs (image, 385, 470, Palette::card));        // inside the box, left of the buttons
    EXPECT_TRUE (pixelIs (image, 370, 380, Palette::parchment));   // the 1.5 px outline on the left edge
    // The box ends at 490, so row 500 is 10 below it and row 740 far from it. Both lie under the
    // same backdrop, which leaves the shadow as the only cause of a difference.
    EXPECT_LT (image.getPixelAt (600, 500).getBrightness(),         // the shadow below the box
               image.getPixelAt (600, 740).getBrightness());
}

TEST_F (DialogTest, KeysFollowTheDialogsRules)
{
    // choice is an int so that -1 can stand for no answer, which the Choice values don't offer.
    struct Case { juce::KeyPress key; bool returnConfirms; bool consumed; int choice; };
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), false, true, VTMDialog::cancel },
        { juce::KeyPress (juce::KeyPress::escapeKey), true, true, VTMDialog::cancel },
        { juce::KeyPress (juce::KeyPress::returnKey), false, true, VTMDialog::cancel },
        { juce::KeyPress (juce::KeyPress::returnKey), true, true, VTMDialog::confirm },
        { juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), true, false, -1 },
        { juce::KeyPress (juce::KeyPress::returnKey, alt, 0), true, false, -1 },
        { juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false, false, -1 },
        { juce::KeyPress ('a'), false, false, -1 },
        { juce::KeyPress (juce::KeyPress::spaceKey), true, false, -1 },
    };

    for (auto& c : cases)
    {
        choices.clear();
        auto dialog = makeDialog();
        dialog->returnConfirms = c.returnConfirms;
        dialog->showIn (page);

        // Calling keyPressed directly tests the rules without a window or focus. A key that isn't
        // consumed must leave the dialog open, so both the return value and the later state are
        // checked.
        EXPECT_EQ (dialog->keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        pumpFor (20);

        if (c.choice < 0)
        {
            EXPECT_TRUE (choices.empty()) << c.key.getTextDescription();
            EXPECT_TRUE (dialog->isVisible());
        }
        else
        {
            EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { (VTMDialog::Choice) c.choice }) << c.key.getTextDescription();
            EXPECT_FALSE (dialog->isVisible());
        }
    }
}

TEST_F (DialogTest, KeyRulesHoldWhileAButtonHasTheFocus)
{
    // Keyboard focus needs a real window. It is declared before the dialog, so the dialog is
    // destroyed first and leaves the page while the window still exists.
    TestWindow window (page, 1180, 760);

    // Return cancels even when the user moved the focus onto the confirm button.
    auto dialog = makeDialog();
    dialog->showIn (page);
    EXPECT_TRUE (dialog->getCancelButton().hasKeyboardFocus (false));
    dialog->getConfirmButton().grabKeyboardFocus();
    ASSERT_TRUE (dialog->getConfirmButton().hasKeyboardFocus (false));

    // A JUCE button by itself clicks on Return whatever the modifiers, so the dialog's key rules
    // must also take effect while one of its buttons has the focus.
    EXPECT_FALSE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    pumpFor (20);
    EXPECT_TRUE (choices.empty());

    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpFor (20);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::cancel });
    EXPECT_FALSE (dialog->hasKeyboardFocus (true));

    // With Return confirming, the confirm button starts with the focus and Escape still cancels.
    choices.clear();
    dialog = makeDialog();
    // Set before showIn, because showing the dialog gives the first focus to the button that
    // Return stands for.
    dialog->returnConfirms = true;
    dialog->showIn (page);
    EXPECT_TRUE (dialog->getConfirmButton().hasKeyboardFocus (false));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    pumpFor (20);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::cancel });
}

TEST_F (DialogTest, ReportsOnceAndLater)
{
    auto dialog = makeDialog();
    dialog->showIn (page);

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (choices.empty());                 // never from inside the handler
    dialog->getCancelButton().onClick();           // a click arriving before the answer
    // Three answers are given before the message loop runs: Escape, a click on cancel, then
    // confirm. Only the first is kept, so a late confirm can't turn a cancel around.
    dialog->dismiss (VTMDialog::confirm);
    EXPECT_TRUE (dialog->isDismissed());
    // The dialog stops being modal at once, even though its answer is still waiting to be
    // delivered.
    EXPECT_FALSE (dialog->isCurrentlyModal());

    pumpFor (20);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::cancel });
}

TEST_F (DialogTest, OnResultOnlyWhenNoChoiceCallback)
{
    struct Case { int button; bool expected; };   // 0 cancel, 1 confirm, 2 third
    const Case cases[] = { { 0, false }, { 1, true }, { 2, false } };

    for (auto& c : cases)
    {
        auto dialog = makeDialog (true);
        dialog->onChoice = nullptr;
        std::vector<bool> results;
        dialog->onResult = [&] (bool confirmed) { results.push_back (confirmed); };
        dialog->showIn (page);

        // The third button comes as a pointer because a dialog may have none; makeDialog (true)
        // ensures there is one to dereference. onResult knows only yes or no, so the third button
        // counts as not confirmed.
        auto& button = c.button == 0 ? dialog->getCancelButton() : c.button == 1 ? dialog->getConfirmButton() : *dialog->getThirdButton();
        button.onClick();
        pumpFor (20);
        EXPECT_EQ (results, std::vector<bool> { c.expected }) << c.button;
    }

    // With both set, only the choice is reported.
    choices.clear();
    auto dialog = makeDialog (true);
    int results = 0;
    dialog->onResult = [&] (bool) { ++results; };
    dialog->showIn (page);
    dialog->getThirdButton()->onClick();
    pumpFor (20);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::alternative });
    EXPECT_EQ (results, 0);

    // Neither set: the dialog just disappears.
    auto silent = makeDialog();
    silent->onChoice = nullptr;
    silent->showIn (page);
    silent->dismiss (VTMDialog::confirm);
    pumpFor (20);
    EXPECT_FALSE (silent->isVisible());
}

TEST_F (DialogTest, DeletedBeforeDeliveryCallsNothing)
{
    auto dialog = makeDialog();
    dialog->showIn (page);
    dialog->getConfirmButton().onClick();
    // The answer is already pending when the dialog goes, so delivery has to notice that its
    // dialog no longer exists.
    dialog.reset();
    pumpFor (20);
    EXPECT_TRUE (choices.empty());

    // The callback may delete the dialog that runs it, as an owner replacing its dialog does.
    dialog = makeDialog();
    // The push comes after the reset, so the lambda still uses its captures once the dialog is
    // gone. Delivery must therefore keep the callback alive outside the dialog and touch no member
    // after calling it.
    dialog->onChoice = [&] (VTMDialog::Choice c) { dialog.reset(); choices.push_back (c); };
    dialog->showIn (page);
    dialog->getConfirmButton().onClick();
    pumpFor (20);
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::confirm });
}

TEST_F (DialogTest, BackdropSwallowsClicksAndTheBoxReportsThem)
{
    struct BodyDialog : VTMDialog
    {
        using VTMDialog::VTMDialog;
        // Records the point and reports the click as handled. The dialog covers the page from its
        // origin, so the points match the window's coordinates.
        bool bodyClicked (juce::Point<int> p) override { clicks.push_back (p); return true; }
        std::vector<juce::Point<int>> clicks;
    };

    TestWindow window (page, 1180, 760);
    BodyDialog dialog (&look, "Import", "IMPORT", VTMButton::Style::primary, 440, 220);
    dialog.onChoice = [this] (VTMDialog::Choice c) { choices.push_back (c); };
    dialog.showIn (page);

    window.click ({ 20, 20 });
    // The box spans x from 370 up to but not including 810, so this click falls on the backdrop. A
    // backdrop click neither reaches the page nor closes the dialog.
    window.click ({ 810, 300 });    // the box's right edge is outside it
    pumpFor (20);
    EXPECT_EQ (page.clicks, 0);
    EXPECT_TRUE (choices.empty());
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.clicks.empty());

    // The top left corner is the first point that belongs to the box.
    window.click ({ 370, 270 });
    window.click ({ 500, 350 });
    EXPECT_EQ (dialog.clicks, (std::vector<juce::Point<int>> { { 370, 270 }, { 500, 350 } }));

    window.click ({ 700, 450 });    // the confirm button
    pumpFor (20);
    EXPECT_EQ (choices, std::vector<VTMDialog::Choice> { VTMDialog::confirm });
}

TEST_F (DialogTest, NamesOfAnyLengthStayInsideTheCard)
{
    struct Question { const char* before; const char* after; const char* subMessage; };
    const Question questions[] {
        { "Veloria #1 will be erased and rewritten with ", " (version 2.1.0).", "Keep it connected until the update finishes." },
        { "Replace all slots, BANK COUNT and each bank's waves with ", "?",
          "The slots' current waveforms are lost unless saved as a set first. The unit keeps what it holds until the next upload." },
    };

    for (const auto& q : questions)
    {
        for (const auto& n : outsideNames)
        {
            SCOPED_TRACE (juce::String (q.before) + n.kind);
            // No callback is set, since only the layout matters here. The given 440 by 220 is what
            // a short question gets; with longer names just the containment rules below are
            // required of the box.
            VTMDialog dialog (&look, "FLASH FIRMWARE", "FLASH", VTMButton::Style::caution, 440, 220);
            dialog.setMessage (q.before + n.stem + ".vtmfw" + q.after, q.subMessage);
            dialog.showIn (page);

            const auto box = dialog.getBoxBounds(), body = dialog.getBodyBounds();
            EXPECT_TRUE (dialog.getLocalBounds().contains (box));
            EXPECT_TRUE (box.contains (body));
            // Text bounds are fractional while the body is in whole pixels, so half a pixel of
            // rounding is allowed at each edge.
            EXPECT_TRUE (body.toFloat().expanded (0.5f).contains (dialog.getMessageBounds()))
                << "message " << dialog.getMessageBounds().toString() << " in body " << body.toString();
            EXPECT_LE (body.getBottom(), dialog.getConfirmButton().getY()) << "the text reaches the buttons";
            EXPECT_TRUE (box.contains (dialog.getConfirmButton().getBounds()));
            EXPECT_TRUE (box.contains (dialog.getCancelButton().getBounds()));

            // The usual question keeps the usual card.
            if (juce::String (n.kind) == "short")
            {
                EXPECT_EQ (box, juce::Rectangle<int> (370, 270, 440, 220));
            }

            // Ends the modal state before the dialog goes out of scope and the next one is shown
            // on the same page.
            dialog.dismiss (VTMDialog::cancel);
        }
    }
}
