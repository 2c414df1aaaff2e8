/*
 * Runs a modal confirmation from layout to answer. showIn stretches the dialog over the window's
 * content, and the buttons and keyPressed all end in dismiss, which closes it at once and posts
 * the answer to the message queue. Geometry starts from getBoxBounds: the body, the buttons and
 * the painting are placed from it, so a message that makes the box grow moves them together.
 * layoutMessage serves measuring and drawing alike, which keeps the box's height in step with the
 * text it shows.
 */
#include "look/VTMDialog.h"
#include "look/DrawingHelpers.h"
#include "look/VTMLookAndFeel.h"

namespace
{
    /** The text with every word wider than width broken into pieces that each fit it, one to a
        line: a file or unit name without blanks would otherwise run on past the card's edge.
    */
    juce::String breakWordsWiderThan (const juce::String& text, const juce::Font& font, float width)
    {
        // word gathers characters up to the next whitespace; the whitespace itself is copied
        // unchanged, so line breaks in the text survive.
        juce::String result, word;

        const auto endWord = [&]
        {
            if (font.getStringWidthFloat (word) > width)
            {
                juce::String piece;

                for (auto p = word.getCharPointer(); ! p.isEmpty();)
                {
                    const auto c = juce::String::charToString (p.getAndAdvance());

                    // A piece takes at least one character even when that alone is too wide;
                    // otherwise a width of 0 would put an empty line before the first character.
                    if (piece.isNotEmpty() && font.getStringWidthFloat (piece + c) > width)
                    {
                        result << piece << "\n";
                        piece.clear();
                    }

                    piece << c;
                }

                // The last piece stays open, so the text after it goes on in the same line.
                word = piece;
            }

            result << word;
            word.clear();
        };

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (juce::CharacterFunctions::isWhitespace (c))
            {
                endWord();
                result << juce::String::charToString (c);
            }
            else
            {
                word << juce::String::charToString (c);
            }
        }

        // The last word has no whitespace after it to end it.
        endWord();
        return result;
    }
}

VTMDialog::VTMDialog (VTMLookAndFeel* lookToUse, const juce::String& titleText, const juce::String& confirmText,
                      VTMButton::Style confirmStyle, int width, int height)
    : look (lookToUse), title (titleText), boxWidth (width), boxHeight (height),
      cancelButton ("CANCEL", VTMButton::Style::secondary),
      confirmButton (confirmText, confirmStyle)
{
    cancelButton.onClick = [this] { dismiss (cancel); };
    confirmButton.onClick = [this] { dismiss (confirm); };

    setLookAndFeel (look);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
}

VTMDialog::~VTMDialog()
{
    // The dialog does not own the look, so it lets go of it before its base class is torn down.
    setLookAndFeel (nullptr);
}

void VTMDialog::addThirdButton (const juce::String& text)
{
    thirdButton = std::make_unique<DialogButton> (text, VTMButton::Style::secondary);
    thirdButton->onClick = [this] { dismiss (alternative); };
    addAndMakeVisible (*thirdButton);
    // CANCEL has to move left to make room for the new button.
    resized();
}

// The overflow is measured against the box's original height, not its present one, so repeated
// calls do not add up and a shorter message shrinks the box again.
void VTMDialog::setMessage (const juce::String& newMessage, const juce::String& newSubMessage)
{
    message = newMessage;
    subMessage = newSubMessage;

    // A long name may take more lines than the body has; the box grows rather than let the text
    // run over the buttons.
    messageOverflow = message.isEmpty() && subMessage.isEmpty() ? 0.0f
                                                                : juce::jmax (0.0f, layoutMessage().getHeight() - (float) bodyHeightIn (boxHeight));
    resized();
    repaint();
}

void VTMDialog::showIn (juce::Component& component)
{
    auto* host = &component;

    // Climbs to the component just below the desktop window, so that the dialog covers the content
    // but not the window's own frame. Without a window it ends at the topmost parent.
    while (auto* parent = host->getParentComponent())
    {
        if (parent->isOnDesktop())
            break;

        host = parent;
    }

    setVisible (true);
    host->addChildComponent (this, -1);
    setBounds (host->getLocalBounds());
    toFront (false);
    // No focus is taken here, and JUCE is told not to delete the dialog when the modal state ends,
    // because the owner keeps it.
    enterModalState (false, nullptr, false);

    // Only a dialog on the screen can hold the focus.
    if (isShowing())
        (returnConfirms ? confirmButton : cancelButton).grabKeyboardFocus();
}

void VTMDialog::dismiss (Choice choice)
{
    if (dismissed)
        return;

    // Set before anything else, so that a call coming back in through the focus or visibility
    // changes below returns at once.
    dismissed = true;
    exitModalState (choice);

    // Counts focus on a child button too, so that no hidden button goes on receiving keys.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

    setVisible (false);

    // By the time this runs, the click or key handler that called dismiss has returned, so the
    // callback may delete the dialog. The safe pointer covers a deletion before that.
    juce::MessageManager::callAsync ([safeThis = SafePointer<VTMDialog> (this), choice]
    {
        if (safeThis == nullptr)
            return;

        // Copies, because the callback may delete the dialog and with it the function it runs.
        if (auto choiceCallback = safeThis->onChoice)
            choiceCallback (choice);
        else if (auto resultCallback = safeThis->onResult)
            resultCallback (choice == confirm);
    });
}

juce::Rectangle<int> VTMDialog::getBoxBounds() const
{
    // Rounded up, so the last line is not cut by a fraction. A box of 240 with 28.4 of overflow
    // becomes 269 high; in a window 300 high it stops at 252, which leaves 24 px above and below.
    // The limit does not go under boxHeight.
    auto height = boxHeight + (int) std::ceil (messageOverflow);

    // Never beyond the window: what still does not fit is cut off at the body's edge.
    if (getHeight() > 0)
        height = juce::jmin (height, juce::jmax (boxHeight, getHeight() - 48));

    return { getWidth() / 2 - boxWidth / 2, getHeight() / 2 - height / 2, boxWidth, height };
}

juce::Rectangle<int> VTMDialog::getBodyBounds() const
{
    auto box = getBoxBounds();
    return { box.getX() + 24, box.getY() + 64, juce::jmax (0, boxWidth - 48), bodyHeightIn (box.getHeight()) };
}

// A box of 240 leaves 102 for the body. It starts 64 px down, 12 px under the header, and ends 74
// px above the box's bottom, 12 px before the buttons' bounds.
int VTMDialog::bodyHeightIn (int height)
{
    return juce::jmax (0, juce::jmax (0, height - 88) - 50);
}

void VTMDialog::mouseUp (const juce::MouseEvent& e)
{
    // Buttons get their own clicks, but one in a button's 6 px margin fails its hitTest and
    // arrives here. The position is in the dialog's coordinates.
    if (getBoxBounds().contains (e.getPosition()) && bodyClicked (e.getPosition()))
        repaint();
}

void VTMDialog::paint (juce::Graphics& g)
{
    const auto box = getBoxBounds();

    g.fillAll (Palette::withPercent (Palette::black, 55));
    juce::DropShadow (Palette::withPercent (Palette::black, 55), 30, { 0, 12 }).drawForRectangle (g, box);

    g.setColour (Palette::card);
    g.fillRoundedRectangle (box.toFloat(), 12.0f);
    g.setColour (Palette::parchment);
    drawInsetOutline (g, box.toFloat(), 12.0f, 1.5f);

    // The header is drawn by the look, so a dialog made without one shows no title.
    if (look != nullptr)
        look->drawSectionHeader (g, { box.getX() + 24, box.getY() + 24, juce::jmax (0, boxWidth - 48),
                                      juce::jmin (juce::jmax (0, box.getHeight() - 48), 28) }, title);

    paintBody (g, getBodyBounds());
}

void VTMDialog::paintBody (juce::Graphics& g, juce::Rectangle<int> area)
{
    if ((message.isEmpty() && subMessage.isEmpty()) || ! g.clipRegionIntersects (area))
        return;

    const auto layout = layoutMessage();
    juce::Graphics::ScopedSaveState state (g);
    // When the window stops the box from growing, the text is taller than the body; the clip keeps
    // it off the buttons.
    g.reduceClipRegion (area);
    layout.draw (g, area.toFloat().withHeight (layout.getHeight()));
}

// Joins the bounds of the laid-out lines. They are not clipped to the body, so a result reaching
// below getBodyBounds means that text is cut off.
juce::Rectangle<float> VTMDialog::getMessageBounds() const
{
    const auto layout = layoutMessage();
    const auto origin = getBodyBounds().getPosition().toFloat();
    juce::Rectangle<float> bounds;

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto& line = layout.getLine (i);
        const auto xs = line.getLineBoundsX(), ys = line.getLineBoundsY();
        // A union with an empty rectangle gives the other one, so the initial bounds do not pull
        // in the point 0, 0.
        bounds = bounds.getUnion (juce::Rectangle<float> (xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength()) + origin);
    }

    return bounds;
}

juce::TextLayout VTMDialog::layoutMessage() const
{
    // Taken from boxWidth rather than the component's size, so that setMessage can measure before
    // showIn has given the dialog any bounds.
    const auto width = (float) juce::jmax (0, boxWidth - 48);
    const auto messageFont = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 14.0f);
    const auto subMessageFont = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 12.0f);

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (breakWordsWiderThan (message, messageFont, width), messageFont, Palette::text);

    if (subMessage.isNotEmpty())
        text.append ("\n\n" + breakWordsWiderThan (subMessage, subMessageFont, width), subMessageFont, Palette::dimText);

    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}

bool VTMDialog::bodyClicked (juce::Point<int>)
{
    return false;
}

bool VTMDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Keys with a modifier are left unhandled, so Shift+Return does not answer the dialog.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss (cancel);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        dismiss (returnConfirms ? confirm : cancel);
        return true;
    }

    return false;
}

// Also called by setMessage and addThirdButton, because both change where the buttons belong. The
// bounds touch each other; the margin inside each button makes the visible gap, and the 18 px at
// the right grow to about 24, in line with the header.
void VTMDialog::resized()
{
    const auto box = getBoxBounds();
    const auto top = box.getBottom() - 62;

    confirmButton.setBounds (box.getRight() - 150, top, 132, 46);

    if (thirdButton != nullptr)
    {
        thirdButton->setBounds (box.getRight() - 266, top, 116, 46);
        cancelButton.setBounds (box.getRight() - 382, top, 116, 46);
    }
    else
    {
        cancelButton.setBounds (box.getRight() - 266, top, 116, 46);
    }
}
