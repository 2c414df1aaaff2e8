#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "look/VTMButton.h"

class VTMLookAndFeel;

/** A confirmation laid over the whole window: a darkened backdrop and a centred card with a
    title, a message, CANCEL, a confirm button and an optional third button.

    It reports the user's choice once, always later through the message queue, through onChoice,
    or through onResult when onChoice is not set. The owner keeps it alive (dismissal only hides
    it); a dialog deleted before its answer is delivered calls nothing.
*/
class VTMDialog : public juce::Component
{
public:
    enum Choice
    {
        cancel = 0,
        confirm,
        alternative
    };

    VTMDialog (VTMLookAndFeel* look, const juce::String& title, const juce::String& confirmText,
               VTMButton::Style confirmStyle, int boxWidth, int boxHeight);
    ~VTMDialog() override;

    std::function<void (bool confirmed)> onResult;
    std::function<void (Choice)> onChoice;

    /** Return confirms when true; otherwise it cancels. Set before showIn. */
    bool returnConfirms = false;

    void addThirdButton (const juce::String& text);
    void setMessage (const juce::String& newMessage, const juce::String& newSubMessage);

    /** Lays the dialog over the top-level content that holds component and makes it modal. */
    void showIn (juce::Component& component);

    /** Ends the dialog with a choice; only the first call counts. */
    void dismiss (Choice choice);

    bool isDismissed() const noexcept                      { return dismissed; }
    const juce::String& getTitle() const noexcept          { return title; }
    const juce::String& getMessage() const noexcept        { return message; }
    const juce::String& getSubMessage() const noexcept     { return subMessage; }
    juce::Rectangle<int> getBoxBounds() const;
    juce::Rectangle<int> getBodyBounds() const;
    /** Where the base body draws the message and sub-message, in the dialog's coordinates. */
    juce::Rectangle<float> getMessageBounds() const;

    VTMButton& getCancelButton() noexcept                  { return cancelButton; }
    VTMButton& getConfirmButton() noexcept                 { return confirmButton; }
    VTMButton* getThirdButton() noexcept                   { return thirdButton.get(); }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Draws what lies between the header and the buttons; the base draws the message. */
    virtual void paintBody (juce::Graphics&, juce::Rectangle<int> bodyArea);

    /** A click inside the box (not on a button); return true to have the dialog repainted. */
    virtual bool bodyClicked (juce::Point<int> position);

protected:
    /** Leaves Return to the dialog, so that its key rules hold whichever button has the focus. */
    class DialogButton : public VTMButton
    {
    public:
        using VTMButton::VTMButton;
        bool keyPressed (const juce::KeyPress&) override    { return false; }
    };

    VTMLookAndFeel* const look;
    const juce::String title;
    juce::String message, subMessage;
    const int boxWidth, boxHeight;
    bool dismissed = false;

    DialogButton cancelButton, confirmButton;
    std::unique_ptr<VTMButton> thirdButton;

private:
    /** The body's height in a box of the given height: below the title, above the buttons. */
    static int bodyHeightIn (int boxHeight);
    /** The message and sub-message as the body draws them, laid out for the body's width. */
    juce::TextLayout layoutMessage() const;

    // How far the message runs below the body of a box of the given height; the box grows by it.
    float messageOverflow = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMDialog)
};
