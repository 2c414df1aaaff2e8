#include "firmware/FirmwarePage.h"
#include "filesystem/FileStillThere.h"
#include "firmware/FirmwareUpdateText.h"
#include "look/DrawingHelpers.h"
#include "look/SettingsFile.h"
#include "look/TextRoom.h"

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    const juce::String hintText ("Keep the unit connected while it updates. If an update fails, the unit waits in "
                                 "update mode and START UPDATE tries again.");

    /** Red marks bars and lamps; as text it would be too dark on the cards, so text takes the light red. */
    juce::Colour statusTextColour (juce::Colour colour)
    {
        return colour == Palette::red ? Palette::errorText : colour;
    }

    void styleLabel (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setJustificationType (justification);
        label.setInterceptsMouseClicks (false, false);
    }
}

FirmwarePage::FirmwarePage (DeviceController& controller)
    : deviceController (controller)
{
    setLookAndFeel (&lookAndFeel);

    browseButton.setTooltip ("Choose a firmware file (.vtmfw)");
    browseButton.onClick = [this] { browseForFile(); };

    startButton.setTooltip ("Flash the chosen file to this unit");
    startButton.onClick = [this] { showConfirmDialog(); };

    styleLabel (versionLabel, lookAndFeel.getFont (VTMLookAndFeel::label, 12.0f), Palette::dimText, juce::Justification::centredLeft);
    styleLabel (invalidLabel, lookAndFeel.getFont (VTMLookAndFeel::body, 14.0f), Palette::errorText, juce::Justification::centredLeft);
    styleLabel (statusLabel, lookAndFeel.getFont (VTMLookAndFeel::body, 13.0f), Palette::dimText, juce::Justification::centredLeft);
    styleLabel (percentLabel, lookAndFeel.getFont (VTMLookAndFeel::mono, 13.0f), Palette::dimText, juce::Justification::centredRight);
    styleLabel (fileLabel, lookAndFeel.getFont (VTMLookAndFeel::body, 14.0f), Palette::dimText, juce::Justification::centredLeft);
    invalidLabel.setText ("Invalid firmware file", juce::dontSendNotification);
    percentLabel.setText ("0%", juce::dontSendNotification);

    progressBar.setPercentageDisplay (false);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, Palette::amber);

    for (auto* child : std::initializer_list<juce::Component*> { &browseButton, &fileLabel, &startButton,
                                                                 &progressBar, &statusLabel, &percentLabel })
        addAndMakeVisible (child);

    addChildComponent (versionLabel);
    addChildComponent (invalidLabel);

    deviceController.getState().addListener (this);
    validateFirmwareFile();
}

FirmwarePage::~FirmwarePage()
{
    // An update that runs goes on in the device link; its handlers find the page gone and do nothing.
    deviceController.getState().removeListener (this);
    setLookAndFeel (nullptr);
    confirmDialog.reset();
    chooser.reset();
}

//==============================================================================
void FirmwarePage::setModel (const DeviceDefinition& definition)
{
    if (definition.id == modelKey)
        return;

    if (modelKey.isNotEmpty())
        filePerModel[modelKey] = filePath;

    modelKey = definition.id;
    auto stored = filePerModel.find (modelKey);
    filePath = stored != filePerModel.end() ? stored->second : juce::String();

    resetProgress();
    validateFirmwareFile();
}

void FirmwarePage::validateFirmwareFile (FirmwareDigest* fileDigest)
{
    // The secret is read afresh each time, so a user who has just added it sees the file accepted.
    const auto setting = readSetting (firmwareImageSecretSettingKey);
    const auto secret = parseFirmwareImageSecret (setting);
    secretProblem = secret.has_value()              ? SecretProblem::none
                  : setting.trim().isEmpty()        ? SecretProblem::notSet
                                                    : SecretProblem::malformed;

    image = filePath.isEmpty() ? FirmwareImage() : loadFirmwareImage (juce::File (filePath), secret, fileDigest);
    valid = image.status == FirmwareImage::Status::ok && image.modelKey == modelKey;

    if (filePath.isNotEmpty())
    {
        fileLabel.setText (juce::File (filePath).getFileName(), juce::dontSendNotification);
        fileLabel.setFont (lookAndFeel.getFont (VTMLookAndFeel::mono, 14.0f));
        fileLabel.setColour (juce::Label::textColourId, Palette::text);
    }
    else
    {
        fileLabel.setText ("No file selected", juce::dontSendNotification);
        fileLabel.setFont (lookAndFeel.getFont (VTMLookAndFeel::body, 14.0f));
        fileLabel.setColour (juce::Label::textColourId, Palette::dimText);
    }

    versionLabel.setText (image.version.isNotEmpty() ? "Version " + image.version : juce::String ("No version"),
                          juce::dontSendNotification);
    versionLabel.setVisible (valid);
    invalidLabel.setVisible (filePath.isNotEmpty() && ! valid);

    updateStatus();
    dropStaleConfirmation();
    resized();
    repaint();
}

void FirmwarePage::resetProgress()
{
    progress = 0.0;
    setBarColour (Palette::amber);
    setPercent ("0%", Palette::dimText);
    finished = false;
}

void FirmwarePage::updateStatus()
{
    startButton.setEnabled (valid && ! busy && connected);

    if (busy || finished)
        return;

    if (filePath.isEmpty())
        setStatus ("Choose a firmware file (.vtmfw) to start", Palette::dimText);
    else if (! valid)
        setStatus (withSecretHint ("Choose a valid firmware file"), Palette::dimText);
    else if (connected)
        setStatus ("Ready to flash", Palette::dimText);
    else
        setStatus ("Device not connected", Palette::red);
}

void FirmwarePage::setUnitName (const juce::String& newName)
{
    unitName = newName;
    repaintDeviceCard();
}

void FirmwarePage::setConnected (bool isConnected)
{
    connected = isConnected;
    updateStatus();
    repaintDeviceCard();
}

void FirmwarePage::repaintDeviceCard()
{
    repaint (deviceCard);
}

void FirmwarePage::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == DeviceIds::deviceName || property == DeviceIds::firmwareStatus || property == DeviceIds::firmwareVersion)
        repaintDeviceCard();

    dropStaleConfirmation();
}

//==============================================================================
void FirmwarePage::browseForFile()
{
    const auto folderKey = "firmware." + modelKey;

    chooser = std::make_unique<juce::FileChooser> ("Select firmware file", getLastFolder (folderKey), "*.vtmfw");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = SafePointer<FirmwarePage> (this), folderKey, chosenForModel = modelKey]
                          (const juce::FileChooser& fc)
                          {
                              fileChosen (safeThis, folderKey, chosenForModel, fc.getResult());
                          });
}

void FirmwarePage::fileChosen (SafePointer<FirmwarePage> page, const juce::String& folderKey,
                               const juce::String& chosenForModel, const juce::File& file)
{
    // Moved or deleted before it could be read: the image chosen before stays.
    if (page == nullptr || ! isFileStillThere (file, false, [page, &file] (const juce::String& text)
                                               { page->setStatus (page->withFittedName (text, file), Palette::red); }))
        return;

    rememberLastFolder (folderKey, file);

    // The user may have opened another model while the chooser was up: the file belongs to the
    // model it was chosen for, and shows when that model is opened again.
    if (page->modelKey != chosenForModel)
    {
        page->filePerModel[chosenForModel] = file.getFullPathName();
        return;
    }

    page->filePath = file.getFullPathName();
    page->resetProgress();
    page->validateFirmwareFile();
}

//==============================================================================
juce::String FirmwarePage::shownUnitName() const
{
    // The shell puts two blanks before a slot number; one reads better in running text.
    return unitName.replace ("  ", " ");
}

juce::String FirmwarePage::withSecretHint (const juce::String& headline) const
{
    if (secretProblem == SecretProblem::none)
        return headline;

    // Which mistake, but never the value nor its length: the secret is shown nowhere.
    return joinStatus (headline, "the image secret (" + juce::String (firmwareImageSecretSettingKey) + ") "
                                   + (secretProblem == SecretProblem::notSet ? "is not set" : "is not 64 hexadecimal digits"));
}

void FirmwarePage::showConfirmDialog()
{
    if (! valid || busy)
        return;

    confirmDialog.reset();

    if (! isChosenFileStillThere())
        return;

    // The file may have been rewritten since it was chosen: the question names what it holds now,
    // and FLASH writes exactly those bytes or nothing.
    validateFirmwareFile (&namedDigest);

    if (! valid)
        return;

    namedUnit = deviceController.getState().getSelectedInput();
    namedFile = filePath;
    confirmDialog = std::make_unique<VTMDialog> (&lookAndFeel, "FLASH FIRMWARE", "FLASH", VTMButton::Style::caution, 440, 220);

    const auto name = shownUnitName();
    auto message = (name.isNotEmpty() ? name : juce::String ("The device"))
                 + " will be erased and rewritten with " + juce::File (filePath).getFileName();

    if (image.version.isNotEmpty())
        message << " (version " << image.version << ")";

    confirmDialog->setMessage (message + ".", "Keep it connected until the update finishes.");
    confirmDialog->onResult = [safeThis = SafePointer<FirmwarePage> (this)] (bool confirmed)
    {
        if (safeThis != nullptr)
            safeThis->confirmationAnswered (confirmed);
    };

    confirmDialog->showIn (*this);
}

void FirmwarePage::confirmationAnswered (bool confirmed)
{
    confirmDialog.reset();

    // The unit choice may have moved on while the answer was on its way.
    if (! confirmed || ! isConfirmationCurrent())
        return;

    if (! isChosenFileStillThere())
        return;

    startUpdate();
}

bool FirmwarePage::isChosenFileStillThere()
{
    // Gone since it was chosen: said as such, rather than shown or refused as an invalid image.
    const juce::File file (filePath);
    return isFileStillThere (file, true, [this, &file] (const juce::String& text) { setStatus (withFittedName (text, file), Palette::red); });
}

bool FirmwarePage::isConfirmationCurrent() const
{
    // A unit that is briefly unplugged stays the selected one; flashing it then fails as not connected.
    return namedUnit.isNotEmpty() && deviceController.getState().getSelectedInput() == namedUnit
        && filePath == namedFile;
}

void FirmwarePage::dropStaleConfirmation()
{
    // Another unit was picked or taken up, the model was left or another file chosen: the
    // confirmation no longer says what FLASH would erase and write.
    if (confirmDialog == nullptr || isConfirmationCurrent())
        return;

    confirmDialog->dismiss (VTMDialog::cancel);
    confirmDialog.reset();
}

void FirmwarePage::startUpdate()
{
    busy = true;
    startButton.setEnabled (false);
    browseButton.setEnabled (false);

    if (onBusyChanged != nullptr)
        onBusyChanged (true);

    progress = 0.0;
    setBarColour (Palette::amber);
    setPercent ("0%", Palette::amber);
    showPhase (DeviceController::FirmwarePhase::rebooting);

    // The device link reads the file again itself and refuses it unless it still holds the bytes
    // that the confirmation named.
    const SafePointer<FirmwarePage> safeThis (this);

    deviceController.startFirmwareUpdate (juce::File (filePath),
        [safeThis] (float value)                             { if (safeThis != nullptr) safeThis->showProgress (value); },
        [safeThis] (DeviceController::FirmwareResult result) { if (safeThis != nullptr) safeThis->showResult (result); },
        [safeThis] (DeviceController::FirmwarePhase phase)   { if (safeThis != nullptr) safeThis->showPhase (phase); },
        namedDigest);
}

void FirmwarePage::showPhase (DeviceController::FirmwarePhase phase)
{
    if (const auto text = firmwarePhaseText (phase); text.isNotEmpty())
        setStatus (text + ellipsis, Palette::amber);
}

void FirmwarePage::showProgress (float value)
{
    progress = (double) value;
    progressBar.repaint();
    percentLabel.setText (juce::String ((int) (value * 100.0f)) + "%", juce::sendNotificationSync);
}

void FirmwarePage::showResult (DeviceController::FirmwareResult result)
{
    using Result = DeviceController::FirmwareResult;

    // Marked finished before the status is refreshed, so the line goes straight to the result.
    busy = false;
    finished = true;
    updateStatus();
    browseButton.setEnabled (true);

    if (onBusyChanged != nullptr)
        onBusyChanged (false);

    if (result == Result::success || result == Result::reconnectTimeout)
    {
        // A unit that did not come back was still flashed: a warning, not an error.
        const auto colour = result == Result::success ? Palette::green : Palette::amber;
        progress = 1.0;
        setBarColour (colour);
        setPercent ("100%", colour);
        setStatus (result == Result::success ? juce::String ("Upload complete")
                                             : joinStatus ("Flashed OK", "power-cycle to reconnect"),
                   colour);
        return;
    }

    const bool fileUnusable = result == Result::invalidFile || result == Result::wrongModel;
    const bool fileRefused = fileUnusable || result == Result::fileChanged;

    // A unit pulled out mid-update falls silent, which is no verdict of its own: the line says
    // that it is gone, as it does for any unit that is not connected.
    if (! fileRefused && ! deviceController.getState().isConnected())
        result = Result::notConnected;

    const auto text = firmwareFailureText (result);

    setBarColour (Palette::red);
    percentLabel.setColour (juce::Label::textColourId, Palette::errorText);
    setStatus (fileUnusable ? withSecretHint (text) : text, Palette::red);

    // The file changed since it was chosen or confirmed: the card shows what it holds now, so an
    // unusable file is not offered again and a new image is named by the next confirmation.
    if (fileRefused)
        validateFirmwareFile();
}

void FirmwarePage::setStatus (const juce::String& text, juce::Colour colour)
{
    // The colour first, so that whoever listens to the label sees the text in its colour.
    statusLabel.setColour (juce::Label::textColourId, statusTextColour (colour));
    statusLabel.setText (text, juce::sendNotificationSync);
}

juce::String FirmwarePage::withFittedName (const juce::String& text, const juce::File& named)
{
    return TextRoom::of (statusLabel).fitName (text, named.getFileName());
}

void FirmwarePage::setBarColour (juce::Colour colour)
{
    progressBar.setColour (juce::ProgressBar::foregroundColourId, colour);
    progressBar.repaint();
}

void FirmwarePage::setPercent (const juce::String& text, juce::Colour colour)
{
    percentLabel.setColour (juce::Label::textColourId, colour);
    percentLabel.setText (text, juce::sendNotificationSync);
}

//==============================================================================
void FirmwarePage::paint (juce::Graphics& g)
{
    VTMLookAndFeel::drawCard (g, fileCard);
    VTMLookAndFeel::drawCard (g, updateCard);
    VTMLookAndFeel::drawCard (g, deviceCard);

    lookAndFeel.drawSectionHeader (g, fileHeader, "FIRMWARE FILE");
    lookAndFeel.drawSectionHeader (g, updateHeader, "UPDATE");
    lookAndFeel.drawSectionHeader (g, deviceHeader, "DEVICE");

    paintDeviceRows (g);
}

std::vector<FirmwarePage::DeviceRow> FirmwarePage::getDeviceRows() const
{
    auto& state = deviceController.getState();
    const auto deviceName = state.getDeviceName();
    const bool inUpdateMode = connected && DeviceState::isUpdateModeName (deviceName);
    const auto name = shownUnitName();

    DeviceRow mode { "MODE", 1, "Running", Palette::green };

    if (! connected)
        mode = { "MODE", 1, "Not connected", Palette::errorText };
    else if (inUpdateMode)
        mode = { "MODE", 1, "Update mode (bootloader)", Palette::amber };

    // A version asked of the running firmware says nothing about the one in update mode.
    DeviceRow firmware { "FIRMWARE", 1, "-", Palette::dimText };
    const auto status = connected && ! inUpdateMode ? state.getFirmwareStatus() : 0;

    if (status == 2)
    {
        firmware.value = "Unknown";
    }
    else if (status != 0)
    {
        const auto version = state.getFirmwareVersion();
        firmware.value = version.isNotEmpty() ? "v" + version : juce::String ("No version");
        firmware.colour = status == 1 ? Palette::text : Palette::dimText;
    }

    return { { "UNIT", 1, name.isNotEmpty() ? name : juce::String ("-"), Palette::text },
             { "PORT", 2, connected ? deviceName : juce::String ("-"), Palette::text },
             mode,
             firmware };
}

void FirmwarePage::paintDeviceRows (juce::Graphics& g)
{
    auto area = deviceCard.reduced (24).withTrimmedTop (40);
    const auto labelFont = lookAndFeel.getFont (VTMLookAndFeel::label, 11.0f);
    const auto valueFont = lookAndFeel.getFont (VTMLookAndFeel::body, 13.0f);

    for (auto& row : getDeviceRows())
    {
        g.setFont (labelFont);
        g.setColour (Palette::dimText);
        g.drawText (row.label, area.removeFromTop (16), juce::Justification::centredLeft, true);

        g.setFont (valueFont);
        g.setColour (row.colour);
        g.drawFittedText (row.value, area.removeFromTop (row.lines * 20), juce::Justification::topLeft, row.lines, 1.0f);

        area.removeFromTop (10);
    }

    const juce::Rectangle<int> available (area.getX() - 6, area.getY() - 4, area.getWidth() + 12, 0);
    lookAndFeel.drawHintBox (g, lookAndFeel.getHintBoxBounds (hintText, available), hintText);
}

void FirmwarePage::resized()
{
    const bool invalidShown = invalidLabel.isVisible();

    fileCard = { 56, 36, 800, invalidShown ? 166 : 126 };
    fileHeader = { 80, 60, 752, 28 };
    browseButton.setBounds (74, 94, 162, 50);

    if (versionLabel.isVisible())
        fileLabel.setBounds (250, 101, 582, 20);
    else
        fileLabel.setBounds (250, 100, 582, 38);

    versionLabel.setBounds (250, 121, 582, 16);
    invalidLabel.setBounds (80, invalidShown ? 154 : 138, 196, 24);

    const auto b = fileCard.getBottom();
    updateCard = { 56, b + 24, 800, 208 };
    updateHeader = { 80, b + 48, 752, 28 };
    startButton.setBounds (74, b + 82, 242, 56);
    progressBar.setBounds (80, b + 156, 752, 16);
    statusLabel.setBounds (80, b + 186, 662, 20);
    percentLabel.setBounds (752, b + 186, 80, 20);

    const auto c = updateCard.getBottom();
    deviceCard = { 880, 36, 244, c - 36 };
    deviceHeader = { 904, 60, 196, juce::jlimit (0, 28, deviceCard.getHeight() - 48) };
}
