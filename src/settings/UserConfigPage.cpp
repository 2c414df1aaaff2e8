/*
 * Shows the V/Oct mode with a pitch slope or a MIDI channel, and moves these values between the
 * controls and the selected unit. A read or write takes a snapshot of the controls, hands a
 * completion to the device controller and comes back through onTransferDone, which stores the
 * unit's answer in savedParams and puts it in the controls the user left alone. isInSync compares
 * the two, so savedParams must hold what the unit reported, not what the controls show. A refused
 * write instead starts a read of its own, which renews savedParams and leaves the controls as they
 * are.
 */
#include "settings/UserConfigPage.h"
#include "look/DrawingHelpers.h"

namespace
{
    using Result = DeviceController::WavetableResult;
}

UserConfigPage::UserConfigPage (DeviceController& controller)
    : SettingsPage (controller)
{
    styleLabel (slopeLabel, VTMLookAndFeel::body, 13.0f, Palette::dimText, juce::Justification::centredLeft);
    slopeLabel.setText ("PITCH SLOPE", juce::dontSendNotification);
    addAndMakeVisible (slopeLabel);

    slopeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // An interval of zero lets the slider rest between the unit's steps of 0.0001; toSlopeSteps
    // does the rounding when a slope is shown or compared.
    slopeSlider.setRange (0.9, 1.1, 0.0);
    slopeSlider.setValue (1.0, juce::dontSendNotification);
    addAndMakeVisible (slopeSlider);

    styleLabel (slopeValueLabel, VTMLookAndFeel::mono, 15.0f, Palette::text, juce::Justification::centredRight);
    showSlope (1.0);
    addAndMakeVisible (slopeValueLabel);

    modeControl.setItems ({ "1V / Oct", "1.2V / Oct" });
    modeControl.setSelectedIndex (0, false);
    addAndMakeVisible (modeControl);

    styleLabel (channelLabel, VTMLookAndFeel::body, 13.0f, Palette::dimText, juce::Justification::centredLeft);
    channelLabel.setText ("CHANNEL", juce::dontSendNotification);
    // Added hidden because isIthrane starts out false: setModel returns early for a Veloria key on
    // a fresh page, so the constructor has to leave that layout's visibility in place.
    addChildComponent (channelLabel);

    channelDropdown.setItems (makeChannelItems(), 2);
    addChildComponent (channelDropdown);

    editors.addArray (std::initializer_list<juce::Component*> { &slopeSlider, &modeControl, &channelDropdown });
    // The editors list has to be filled first, since it names the controls to be enabled or
    // disabled.
    setBusy (false);

    slopeSlider.onValueChange = [this]
    {
        // Only the text is renewed here. showSlope would set the range again as well: on a slider
        // widened to 1.25, dragging to 1.0 would pull the upper end back to 1.1 under the user's
        // hand.
        showSlopeText (slopeSlider.getValue());
        updateStatus();
    };

    modeControl.onChange = [this] (int) { updateStatus(); };
    channelDropdown.onChange = [this] (int) { updateStatus(); };
}

UserConfigPage::~UserConfigPage() = default;

// Any key but "ithrane" gives the Veloria layout, and a key that keeps the layout returns at once,
// with values and edits untouched.
void UserConfigPage::setModel (const juce::String& modelKey)
{
    const auto ithrane = modelKey == "ithrane";

    if (ithrane == isIthrane)
        return;

    isIthrane = ithrane;
    // Makes a transfer still running count as stale, so that its answer cannot land in the new
    // layout's controls.
    forgetDeviceData();
    calibrating = false;
    applyParams ({});

    for (auto* c : std::initializer_list<juce::Component*> { &slopeLabel, &slopeSlider, &slopeValueLabel })
        c->setVisible (! isIthrane);

    channelLabel.setVisible (isIthrane);
    channelDropdown.setVisible (isIthrane);

    // The page keeps its size here, so the new layout has to be asked for.
    resized();
    repaint();
}

//==============================================================================
UserConfigParams UserConfigPage::gatherParams() const
{
    return { modeControl.getSelectedIndex(), slopeSlider.getValue(), channelDropdown.getSelectedId() };
}

void UserConfigPage::applyParams (const UserConfigParams& params)
{
    // A negative mode selects the first segment.
    modeControl.setSelectedIndex (juce::jmax (0, params.mode), false);
    channelDropdown.setSelectedId (params.channel);
    showSlope (params.pitchSlope);
}

void UserConfigPage::showSlope (double slope)
{
    // The unit keeps slopes well beyond the usual trim; the slider widens rather than hide one.
    slopeSlider.setRange (juce::jmin (slope, 0.9), juce::jmax (slope, 1.1), 0.0);
    // The range is set first because a slider clamps its value: a slope of 1.25 gets the range 0.9
    // to 1.25, while 1.0 brings back 0.9 to 1.1.
    slopeSlider.setValue (slope, juce::dontSendNotification);
    showSlopeText (slope);
}

void UserConfigPage::showSlopeText (double slope)
{
    // Formatting the slider's double would round a half step its own way (and a value stored a
    // hair under the half down), so the label could show a step other than the one a write sends.
    const auto steps = UserConfigParams::toSlopeSteps (slope);
    // A slope of 1.02346 is 10234.6 steps, rounds to 10235 and reads "1.0235".
    slopeValueLabel.setText (juce::String (steps / 10000.0, 4), juce::dontSendNotification);
}

bool UserConfigPage::isInSync() const
{
    // The unit stores the slope in steps of 0.0001: slopes on the same step are equal, as the
    // label shows them.
    const auto current = gatherParams();

    // Without hasData, defaults in the controls would equal a fresh savedParams and pass as a
    // match before a unit was read.
    return hasData
        && current.mode == savedParams.mode
        && UserConfigParams::toSlopeSteps (current.pitchSlope) == UserConfigParams::toSlopeSteps (savedParams.pitchSlope)
        && current.channel == savedParams.channel;
}

// savedParams stays as it is, so after a reset isInSync still measures the defaults against the
// unit's values.
void UserConfigPage::showDefaults()
{
    applyParams ({});
}

juce::String UserConfigPage::getConnectText() const
{
    return juce::String (isIthrane ? "Connect an Ithrane" : "Connect a Veloria") + " via USB to read its settings";
}

juce::String UserConfigPage::getInSyncNote() const
{
    // The flag is as old as the last successful transfer and does not clear itself when
    // calibration ends, hence the advice to read again.
    return calibrating ? joinStatus ("The unit is calibrating", "READ again when it's done") : juce::String();
}

//==============================================================================
void UserConfigPage::readModel (std::function<void (UserConfigPage&, const Transfer&, Result, UserConfigParams, bool)> then)
{
    // The completion may run after the page is deleted, so it holds a SafePointer and tests it
    // before touching the page. Passing the page on to `then` spares callers from capturing
    // `this`.
    auto done = [safeThis = SafePointer<UserConfigPage> (this), transfer = currentTransfer(), then = std::move (then)]
                (Result result, UserConfigParams params, bool unitCalibrating)
    {
        if (safeThis != nullptr && ! safeThis->dropIfStale (transfer))
            then (*safeThis, transfer, result, params, unitCalibrating);
    };

    if (isIthrane)
        deviceController.readIthraneSettings (std::move (done));
    else
        deviceController.readVeloriaSettings (std::move (done));
}

void UserConfigPage::startRead()
{
    // The snapshot is taken before the read starts, so a control moved while it runs differs from
    // `shown` and keeps the user's value.
    readModel ([shown = gatherParams()] (UserConfigPage& page, const Transfer& transfer, Result result,
                                         UserConfigParams params, bool unitCalibrating)
    {
        page.onTransferDone (transfer, result, params, unitCalibrating, false, shown);
    });
}

void UserConfigPage::startWrite()
{
    const auto sent = gatherParams();

    auto done = [safeThis = SafePointer<UserConfigPage> (this), transfer = currentTransfer(), sent]
                (Result result, UserConfigParams params, bool unitCalibrating)
    {
        // Staleness is settled before the result is looked at; otherwise a refusal from a unit the
        // page has moved on from would start a read of the new one.
        if (safeThis == nullptr || safeThis->dropIfStale (transfer))
            return;

        if (result == Result::rejected)
            safeThis->onWriteRejected();
        else
            safeThis->onTransferDone (transfer, result, params, unitCalibrating, true, sent);
    };

    if (isIthrane)
        deviceController.writeIthraneSettings (sent, std::move (done));
    else
        deviceController.writeVeloriaSettings (sent, std::move (done));
}

void UserConfigPage::onTransferDone (const Transfer& transfer, Result result, const UserConfigParams& params,
                                     bool unitCalibrating, bool isWrite, const UserConfigParams& shown)
{
    // The lambda refers to this call's parameters, so it has to run before finishTransfer returns.
    finishTransfer (transfer, result, isWrite, [&]
    {
        savedParams = params;
        calibrating = unitCalibrating;
        // With a slope of 1.0 shown at the start, 1.05 set meanwhile and 0.98 from the unit, the
        // slider stays at 1.05 while savedParams holds 0.98, so the page is out of sync.
        applyParams (withEditsSince (shown, params));
    });
}

UserConfigParams UserConfigPage::withEditsSince (const UserConfigParams& shown, const UserConfigParams& fromUnit) const
{
    const auto now = gatherParams();

    // A control moved away and back to its value in `shown` counts as unedited and takes the
    // unit's value.
    return { unlessEdited (fromUnit.mode, shown.mode, now.mode),
             unlessEdited (fromUnit.pitchSlope, shown.pitchSlope, now.pitchSlope),
             unlessEdited (fromUnit.channel, shown.channel, now.channel) };
}

void UserConfigPage::onWriteRejected()
{
    // The unit kept its old values; reading them tells whether calibration was in the way, while
    // the user's values stay in the controls for another try.
    readModel ([] (UserConfigPage& page, const Transfer& transfer, Result result, UserConfigParams params, bool unitCalibrating)
    {
        // This path does not go through finishTransfer, so it frees the page itself, ahead of the
        // early return.
        page.setBusy (false);
        const auto read = result == Result::success;

        // A read cut short by the unit going away tells nothing of why it refused the values.
        if (! read && page.showUnitAwayAfterFailure())
            return;

        if (read)
        {
            // There is no applyParams here: it would overwrite the values the user tried to write.
            // They now differ from savedParams wherever the unit holds something else.
            page.savedParams = params;
            page.calibrating = unitCalibrating;
            page.takeDeviceData (transfer);
        }

        // Only a successful read may blame calibration; after a failed one the flag could be left
        // from an earlier transfer.
        if (read && unitCalibrating)
            page.setStatus (joinStatus ("Not written", "the unit is calibrating; finish that first"), Palette::red);
        else
            page.setStatus (settingsResultText (Result::rejected), Palette::red);
    });
}

//==============================================================================
void UserConfigPage::layoutControls()
{
    // Each model shows two of the three cards; the channel card follows the mode card.
    const auto modeTop = isIthrane ? 36 : 204;
    // A mode or channel card is 132 high with a gap of 24, so the Ithrane's channel card starts at
    // 36 + 132 + 24 = 192. The Veloria's mode card starts at 204, which is the calibration card's
    // 36 + 144 + 24.
    const auto channelTop = modeTop + 132 + 24;

    slopeLabel.setBounds (80, 100, 120, 52);
    slopeSlider.setBounds (210, 100, 480, 52);
    slopeValueLabel.setBounds (712, 100, 120, 52);
    modeControl.setBounds (80, modeTop + 64, 320, 44);
    channelLabel.setBounds (80, channelTop + 64, 120, 44);
    // Two pixels lower and four less high than the label, so that both centre on channelTop + 86.
    channelDropdown.setBounds (210, channelTop + 66, 120, 40);

    const Card calibration { { 56, 36, 800, 144 }, { 80, 60, 752, 28 }, "CALIBRATION" };
    const Card mode { { 56, modeTop, 800, 132 }, { 80, modeTop + 24, 752, 28 }, isIthrane ? "V/OCT OUTPUT" : "OPERATION MODE" };
    const Card channel { { 56, channelTop, 800, 132 }, { 80, channelTop + 24, 752, 28 }, "MIDI OUT" };

    if (isIthrane)
        cards = { mode, channel };
    else
        cards = { calibration, mode };
}
