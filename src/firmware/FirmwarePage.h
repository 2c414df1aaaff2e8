#pragma once

#include "device/DeviceController.h"
#include "device/UnitDefinitions.h"
#include "firmware/FirmwareImage.h"
#include "look/VTMButton.h"
#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/** The FIRMWARE page: one chosen image per model, a card that describes the selected unit, a
    confirmation, then the update's phases, progress and result.

    The shell tells it which model is open and writes the unit's label and connected flag; the
    page locks the shell's navigation through onBusyChanged while it flashes.
*/
class FirmwarePage : public juce::Component,
                     private juce::ValueTree::Listener
{
public:
    explicit FirmwarePage (DeviceController&);
    ~FirmwarePage() override;

    /** Called with true when flashing starts and false when its result arrives. */
    std::function<void (bool)> onBusyChanged;

    /** Tells the page which model is open; the file chosen for the previous model is kept for it. */
    void setModel (const DeviceDefinition&);

    /** Reads the chosen file again and shows whether it can be flashed to the open model; with
        fileDigest, also takes the SHA-256 of the bytes read (see loadFirmwareImage).
    */
    void validateFirmwareFile (FirmwareDigest* fileDigest = nullptr);

    /** Clears the bar, the percentage and a result on show. */
    void resetProgress();

    /** Enables START UPDATE and, unless an update or its result is on show, sets the status line. */
    void updateStatus();

    void setUnitName (const juce::String&);
    void setConnected (bool);

    /** Repaints the card that shows the unit's name and state. */
    void repaintDeviceCard();

    /** Written by the shell before it calls updateStatus. */
    juce::String unitName;
    bool connected = false;

    /** One line of the DEVICE card: its label, the lines its value may take, the value and its colour. */
    struct DeviceRow
    {
        juce::String label;
        int lines = 1;
        juce::String value;
        juce::Colour colour;
    };

    std::vector<DeviceRow> getDeviceRows() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    // For tests and the screenshots.
    const juce::String& getFilePath() const noexcept        { return filePath; }
    double getProgress() const noexcept                     { return progress; }
    bool isBusy() const noexcept                            { return busy; }
    VTMButton& getBrowseButton() noexcept                   { return browseButton; }
    VTMButton& getStartButton() noexcept                    { return startButton; }
    const juce::Label& getFileLabel() const noexcept        { return fileLabel; }
    const juce::Label& getVersionLabel() const noexcept     { return versionLabel; }
    const juce::Label& getInvalidLabel() const noexcept     { return invalidLabel; }
    juce::Label& getStatusLabel() noexcept                  { return statusLabel; }
    juce::Label& getPercentLabel() noexcept                 { return percentLabel; }
    juce::Colour getBarColour() const                       { return progressBar.findColour (juce::ProgressBar::foregroundColourId); }
    VTMDialog* getConfirmDialog() const noexcept            { return confirmDialog.get(); }
    juce::Rectangle<int> getDeviceCardBounds() const noexcept { return deviceCard; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void browseForFile();
    void showConfirmDialog();
    static void fileChosen (juce::Component::SafePointer<FirmwarePage>, const juce::String& folderKey,
                            const juce::String& chosenForModel, const juce::File&);
    void confirmationAnswered (bool confirmed);
    bool isChosenFileStillThere();
    bool isConfirmationCurrent() const;
    void dropStaleConfirmation();
    void startUpdate();
    void showProgress (float);
    void showPhase (DeviceController::FirmwarePhase);
    void showResult (DeviceController::FirmwareResult);
    void setStatus (const juce::String& text, juce::Colour);
    /** A status text that names a file, with the name giving way so that the whole text shows. */
    juce::String withFittedName (const juce::String& text, const juce::File& named);
    void setBarColour (juce::Colour);
    void setPercent (const juce::String& text, juce::Colour);
    juce::String shownUnitName() const;
    juce::String withSecretHint (const juce::String& headline) const;
    void paintDeviceRows (juce::Graphics&);

    VTMLookAndFeel lookAndFeel;
    DeviceController& deviceController;

    VTMButton browseButton { juce::CharPointer_UTF8 ("BROWSE\xe2\x80\xa6"), VTMButton::Style::secondary };
    juce::Label fileLabel, versionLabel, invalidLabel;
    double progress = 0.0;
    VTMButton startButton { "START UPDATE", VTMButton::Style::caution };
    juce::ProgressBar progressBar { progress };
    juce::Label statusLabel, percentLabel;

    juce::Rectangle<int> fileCard, updateCard, deviceCard;
    juce::Rectangle<int> fileHeader, updateHeader, deviceHeader;

    juce::String filePath;
    FirmwareImage image;
    juce::String modelKey;
    std::map<juce::String, juce::String> filePerModel;
    bool valid = false;
    // What was wrong with the settings' image secret when the file was last read.
    enum class SecretProblem { none, notSet, malformed };
    SecretProblem secretProblem = SecretProblem::none;
    bool busy = false;
    bool finished = false;

    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<VTMDialog> confirmDialog;

    // The unit, the file and the file's bytes that the open confirmation names: FLASH flashes nothing else.
    juce::String namedUnit, namedFile;
    FirmwareDigest namedDigest {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwarePage)
};
