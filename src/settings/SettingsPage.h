#pragma once

#include "device/DeviceController.h"
#include "look/DropdownPill.h"
#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The status text of a finished settings transfer: empty for success, else what went wrong. */
juce::String settingsResultText (DeviceController::WavetableResult);

/** What the CONFIG pages of every model share: the bottom row of READ, WRITE and RESET buttons
    with the status line, the automatic read when the page comes into view (its tab, its window
    restored, its parents shown) or the selected unit changes (made once the link is free when
    another transfer held it then), and the rule that unsaved edits stay for the unit they were
    made for and go for any other.

    A page supplies its controls, its cards and the transfers of its model; the page records which
    unit its values came from, so that coming back to that unit keeps the user's edits.
*/
class SettingsPage : public juce::Component,
                     private juce::ValueTree::Listener,
                     private DeviceController::Listener,
                     private juce::AsyncUpdater
{
public:
    ~SettingsPage() override;

    /** The model's hero art, drawn as a watermark; written by the shell. */
    juce::String heroArtName;

    /** Reads the selected unit, or re-reads it when the controls match what it holds. Does
        nothing while a transfer runs; while the page is not showing it waits until it shows again.
    */
    void refreshFromDevice();

    void readFromDevice();
    void writeToDevice();

    /** Shows the model's defaults in the controls; nothing is sent to the unit. */
    void resetDefaults();

    /** Shows whether the controls match what the unit held at the last transfer. */
    void updateStatus();

    /** The buttons need a free link; the controls only a unit to edit. */
    void setBusy (bool shouldBeBusy);

    /** True when the controls show exactly what the unit held at the last transfer. */
    virtual bool isInSync() const = 0;

    bool isBusy() const noexcept                     { return busy; }
    bool hasDeviceData() const noexcept              { return hasData; }
    juce::String getStatusText() const               { return statusLabel.getText(); }
    juce::Colour getStatusColour() const             { return statusLabel.findColour (juce::Label::textColourId); }

    VTMButton& getReadButton() noexcept              { return readButton; }
    VTMButton& getWriteButton() noexcept             { return writeButton; }
    VTMButton& getResetButton() noexcept             { return resetButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

protected:
    explicit SettingsPage (DeviceController&);

    /** A card of the current layout and its section title. */
    struct Card
    {
        juce::Rectangle<int> area, titleArea;
        juce::String title;
    };

    /** Which unit and which model a transfer was started for. */
    struct Transfer
    {
        int generation = 0;
        juce::String unit;
    };

    /** Sets the status line; red is shown in the lighter error-text red so that it reads on the card. */
    void setStatus (const juce::String& text, juce::Colour colour);

    /** Settles a transfer: stores the values through takeValues on success, or reports the failure.
        Controls the user moved while the transfer ran keep the user's values, so that the status
        then tells of unsaved changes, after a write too.
    */
    void finishTransfer (const Transfer&, DeviceController::WavetableResult, bool isWrite,
                         const std::function<void()>& takeValues);

    /** After a failed transfer: a unit that can no longer be talked to (unplugged, or in update
        mode) gave no verdict, so the page shows what it shows for a unit that is away, and keeps
        the user's edits for it. Returns true then; false when the failure is the unit's to tell.
    */
    bool showUnitAwayAfterFailure();

    /** A transfer that ends after the page has taken up other values (another model, or another
        unit's) frees the page and refreshes it, so that one unit's values are never shown as
        another's. Returns true then. A transfer whose unit the user has merely left still counts
        for that unit.
    */
    bool dropIfStale (const Transfer&);

    /** Starts a transfer record for the selected unit. */
    Transfer currentTransfer() const;

    /** Forgets the unit's values; transfers still running for them will be ignored. */
    void forgetDeviceData();

    /** Records that the values just received are what the transfer's unit holds, so that edits
        made against them stay for that unit.
    */
    void takeDeviceData (const Transfer&);

    /** A setting as a transfer's answer leaves it: the unit's value, unless the user has moved the
        control away from what it showed when the transfer began.
    */
    template <typename Value>
    static Value unlessEdited (Value fromUnit, Value shown, Value now)    { return now != shown ? now : fromUnit; }

    /** The MIDI channels 0 to 15, shown as "1" to "16". */
    static std::vector<DropdownPill::Item> makeChannelItems();

    /** Sets up a label the way the pages' labels look. */
    void styleLabel (juce::Label&, VTMLookAndFeel::FontRole, float height, juce::Colour, juce::Justification);

    virtual void showDefaults() = 0;
    virtual void startRead() = 0;
    virtual void startWrite() = 0;
    virtual juce::String getConnectText() const = 0;
    /** A note shown in amber instead of "In sync with device"; empty for none. */
    virtual juce::String getInSyncNote() const       { return {}; }
    /** Places the page's own controls and sets its cards. */
    virtual void layoutControls() = 0;

    VTMLookAndFeel lookAndFeel;
    DeviceController& deviceController;
    juce::Array<juce::Component*> editors;   // enabled whenever a unit can be edited
    std::vector<Card> cards;

    bool hasData = false;
    juce::String unitId;
    bool busy = false;

private:
    /** Tells the page when it may have come into view other than through its own visibility: a
        parent shown again, a new parent, or the window restored, which some systems report only
        by bringing the window to the front.
    */
    struct ShowingWatcher : public juce::ComponentMovementWatcher
    {
        explicit ShowingWatcher (SettingsPage&);

        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override;
        void componentBroughtToFront (juce::Component&) override;

        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        SettingsPage& page;
    };

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;
    void linkBecameFree() override;
    bool canTalkToUnit() const;
    void catchUpIfShowing();

    VTMButton readButton { "READ FROM DEVICE", VTMButton::Style::secondary };
    VTMButton writeButton { "WRITE TO DEVICE", VTMButton::Style::primary };
    VTMButton resetButton { "RESET DEFAULTS", VTMButton::Style::secondary };
    juce::Label statusLabel;
    int generation = 0;
    bool refreshMissed = true;   // the page was out of sight at its last refresh, and owes one
    bool readOwed = false;       // a read for a page without values was refused while the link was held
    ShowingWatcher showingWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
