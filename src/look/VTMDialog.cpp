#include "look/VTMDialog.h"
#include "look/DrawingHelpers.h"
#include "look/VTMLookAndFeel.h"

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
    setLookAndFeel (nullptr);
}

void VTMDialog::addThirdButton (const juce::String& text)
{
    thirdButton = std::make_unique<DialogButton> (text, VTMButton::Style::secondary);
    thirdButton->onClick = [this] { dismiss (alternative); };
    addAndMakeVisible (*thirdButton);
    resized();
}

void VTMDialog::setMessage (const juce::String& newMessage, const juce::String& newSubMessage)
{
    message = newMessage;
    subMessage = newSubMessage;
    repaint();
}

void VTMDialog::showIn (juce::Component& component)
{
    auto* host = &component;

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
    enterModalState (false, nullptr, false);

    // Only a dialog on the screen can hold the focus.
    if (isShowing())
        (returnConfirms ? confirmButton : cancelButton).grabKeyboardFocus();
}

void VTMDialog::dismiss (Choice choice)
{
    if (dismissed)
        return;

    dismissed = true;
    exitModalState (choice);

    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

    setVisible (false);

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
    return { getWidth() / 2 - boxWidth / 2, getHeight() / 2 - boxHeight / 2, boxWidth, boxHeight };
}

juce::Rectangle<int> VTMDialog::getBodyBounds() const
{
    auto box = getBoxBounds();
    return { box.getX() + 24, box.getY() + 64, juce::jmax (0, boxWidth - 48), juce::jmax (0, juce::jmax (0, boxHeight - 88) - 50) };
}

void VTMDialog::mouseUp (const juce::MouseEvent& e)
{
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

    if (look != nullptr)
        look->drawSectionHeader (g, { box.getX() + 24, box.getY() + 24, juce::jmax (0, boxWidth - 48),
                                      juce::jmin (juce::jmax (0, boxHeight - 48), 28) }, title);

    paintBody (g, getBodyBounds());
}

void VTMDialog::paintBody (juce::Graphics& g, juce::Rectangle<int> area)
{
    if ((message.isEmpty() && subMessage.isEmpty()) || ! g.clipRegionIntersects (area))
        return;

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (message, VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 14.0f), Palette::text);

    if (subMessage.isNotEmpty())
        text.append ("\n\n" + subMessage, VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 12.0f), Palette::dimText);

    juce::TextLayout layout;
    layout.createLayout (text, (float) area.getWidth());
    layout.draw (g, area.toFloat().withHeight (layout.getHeight()));
}

bool VTMDialog::bodyClicked (juce::Point<int>)
{
    return false;
}

bool VTMDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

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
