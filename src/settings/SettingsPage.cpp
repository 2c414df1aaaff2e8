#include "settings/SettingsPage.h"
#include "look/DrawingHelpers.h"

namespace
{
    using Result = DeviceController::WavetableResult;
}

juce::String settingsResultText (Result result)
{
    switch (result)
    {
        case Result::success:       return {};
        case Result::notConnected:  return "Device not connected";
        case Result::inUpdateMode:  return joinStatus ("Device is in update mode", "flash its firmware first");
        case Result::busy:          return joinStatus ("Device busy", "another transfer is running");
        case Result::outputFailed:  return "Couldn't open MIDI output";
        case Result::inputFailed:   return "Couldn't open device for replies";
        case Result::noValidReply:  return joinStatus ("No valid reply", "the unit's firmware may not match this tool; update it");
        case Result::rejected:      return "Device rejected the values";
    }

    return {};
}

//==============================================================================
SettingsPage::SettingsPage (DeviceController& controller)
    : deviceController (controller)
{
    setLookAndFeel (&lookAndFeel);

    for (auto* button : { &readButton, &writeButton, &resetButton })
        addAndMakeVisible (button);

    styleLabel (statusLabel, VTMLookAndFeel::body, 13.0f, Palette::dimText, juce::Justification::centredRight);
    statusLabel.setMinimumHorizontalScale (1.0f);   // a long failure wraps rather than squeezes
    addAndMakeVisible (statusLabel);
    setStatus ("Ready", Palette::dimText);

    readButton.onClick  = [this] { readFromDevice(); };
    writeButton.onClick = [this] { writeToDevice(); };
    resetButton.onClick = [this] { resetDefaults(); };

    deviceController.getState().addListener (this);
    deviceController.addListener (this);
}

SettingsPage::~SettingsPage()
{
    cancelPendingUpdate();
    deviceController.removeListener (this);
    deviceController.getState().removeListener (this);
    setLookAndFeel (nullptr);
}

void SettingsPage::styleLabel (juce::Label& label, VTMLookAndFeel::FontRole role, float height,
                               juce::Colour colour, juce::Justification justification)
{
    label.setFont (lookAndFeel.getFont (role, height));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
}

std::vector<DropdownPill::Item> SettingsPage::makeChannelItems()
{
    std::vector<DropdownPill::Item> channels;

    for (int channel = 0; channel < 16; ++channel)
        channels.push_back ({ channel, juce::String (channel + 1), {} });

    return channels;
}

//==============================================================================
void SettingsPage::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour == Palette::red ? Palette::errorText : colour);
}

bool SettingsPage::canTalkToUnit() const
{
    auto& state = deviceController.getState();
    return state.isConnected() && ! state.isInUpdateMode();
}

void SettingsPage::setBusy (bool shouldBeBusy)
{
    busy = shouldBeBusy;
    const auto usable = canTalkToUnit();

    for (auto* button : { &readButton, &writeButton, &resetButton })
        button->setEnabled (usable && ! busy);

    for (auto* editor : editors)
        editor->setEnabled (usable);
}

void SettingsPage::updateStatus()
{
    if (busy || ! hasData)
        return;

    if (! isInSync())
        setStatus (joinStatus ("Unsaved changes", "WRITE TO DEVICE to apply"), Palette::amber);
    else if (auto note = getInSyncNote(); note.isNotEmpty())
        setStatus (note, Palette::amber);
    else
        setStatus ("In sync with device", Palette::green);
}

void SettingsPage::readFromDevice()
{
    setBusy (true);
    setStatus ("Reading from device...", Palette::amber);
    startRead();
}

void SettingsPage::writeToDevice()
{
    setBusy (true);
    setStatus ("Writing to device...", Palette::amber);
    startWrite();
}

void SettingsPage::resetDefaults()
{
    showDefaults();
    updateStatus();
}

void SettingsPage::refreshFromDevice()
{
    setBusy (busy);

    // A page out of sight takes up what changed meanwhile when it shows again: until then its
    // values may be those of a unit that has since been replaced.
    if (! isShowing())
    {
        refreshMissed = true;
        return;
    }

    refreshMissed = false;

    if (busy)
        return;

    readOwed = false;

    auto& state = deviceController.getState();

    if (! canTalkToUnit())
    {
        // Edits made for the unit that is away stay, so that plugging it in again loses nothing.
        if (! hasData || isInSync() || state.getSelectedInput() != unitId)
        {
            hasData = false;
            showDefaults();
        }

        if (state.isInUpdateMode())
            setStatus (settingsResultText (Result::inUpdateMode), Palette::dimText);
        else if (state.getSelectedInput().isNotEmpty())
            setStatus (unitUnpluggedStatus(), Palette::dimText);
        else
            setStatus (getConnectText(), Palette::dimText);

        return;
    }

    if (state.getInputIdentifier() != unitId)
        hasData = false;

    // Without edits to keep, every showing re-reads: the unit may have been changed on its panel.
    if (! hasData || isInSync())
        readFromDevice();
    else
        updateStatus();
}

//==============================================================================
SettingsPage::Transfer SettingsPage::currentTransfer() const
{
    return { generation, deviceController.getState().getInputIdentifier() };
}

void SettingsPage::forgetDeviceData()
{
    ++generation;
    hasData = false;
    unitId = {};
}

void SettingsPage::takeDeviceData (const Transfer& transfer)
{
    hasData = true;
    unitId = transfer.unit;
}

bool SettingsPage::dropIfStale (const Transfer& transfer)
{
    // The user may have gone BACK while the unit answered: the answer is still that unit's, and
    // the page still holds that unit's values unless it has been given others since.
    if (transfer.generation == generation && (! hasData || unitId == transfer.unit))
        return false;

    setBusy (false);
    refreshFromDevice();
    return true;
}

bool SettingsPage::showUnitAwayAfterFailure()
{
    if (canTalkToUnit())
        return false;

    refreshFromDevice();
    return true;
}

void SettingsPage::finishTransfer (const Transfer& transfer, Result result, bool isWrite,
                                   const std::function<void()>& takeValues)
{
    setBusy (false);

    // Values the page already holds stay the user's to keep or re-read; without any, the read
    // is made again once the link is free.
    if (result == Result::busy && ! isWrite && ! hasData)
        readOwed = true;

    if (result != Result::success)
    {
        if (! showUnitAwayAfterFailure())
            setStatus (joinStatus (isWrite ? "Write failed" : "Read failed", settingsResultText (result)), Palette::red);

        return;
    }

    readOwed = false;
    takeDeviceData (transfer);
    takeValues();

    if (isWrite && isInSync())
        setStatus ("Written to device", Palette::green);
    else
        updateStatus();
}

//==============================================================================
void SettingsPage::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (deviceController.getState().isRoot (changed))
        triggerAsyncUpdate();
}

void SettingsPage::handleAsyncUpdate()
{
    refreshFromDevice();
}

void SettingsPage::linkBecameFree()
{
    // Until the refused read is made, the controls hold values that are not the unit's, which
    // WRITE TO DEVICE would send.
    if (readOwed)
        refreshFromDevice();
}

void SettingsPage::visibilityChanged()
{
    refreshFromDevice();
}

void SettingsPage::catchUpIfShowing()
{
    if (! isShowing())
        refreshMissed = true;
    else if (refreshMissed)
        refreshFromDevice();
}

//==============================================================================
SettingsPage::ShowingWatcher::ShowingWatcher (SettingsPage& owner)
    : juce::ComponentMovementWatcher (&owner), page (owner)
{
}

void SettingsPage::ShowingWatcher::componentVisibilityChanged()
{
    page.catchUpIfShowing();
}

void SettingsPage::ShowingWatcher::componentBroughtToFront (juce::Component&)
{
    // Some systems never tell of a window being minimised, and tell of its restoring only by
    // bringing it to the front: a refresh skipped meanwhile runs now.
    page.catchUpIfShowing();
}

//==============================================================================
void SettingsPage::resized()
{
    const auto h = getHeight();

    // The pills are drawn 6 px inside each button's bounds, where the buttons take their clicks.
    auto x = 56;

    for (auto [button, width] : { std::pair { &readButton, 196 }, { &writeButton, 190 }, { &resetButton, 168 } })
    {
        button->setBounds (juce::Rectangle<int> (x, h - 84, width, 40).expanded (6));
        x += width + 12;
    }

    statusLabel.setBounds (634, h - 84, juce::jmax (0, juce::jmin (getWidth(), 856) - 634), 40);

    layoutControls();
}

void SettingsPage::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    if (heroArtName.isNotEmpty())
        lookAndFeel.drawHeroArt (g, heroArtName, { 880, 0, juce::jmax (0, w - 880), juce::jmax (0, h - 136) });

    for (auto& card : cards)
    {
        VTMLookAndFeel::drawCard (g, card.area);
        lookAndFeel.drawSectionHeader (g, card.titleArea, card.title);
    }

    g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0x80));
    drawTaperedRule (g, 56.0f, (float) h - 100.0f + 0.5f, 800.0f, 2.0f);
}
