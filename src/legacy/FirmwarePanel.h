#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "device/DeviceController.h"

/** The earlier firmware panel: sends a ".syx" file to the selected unit as stored, one message
    after another from a thread of its own, and runs the erase test of the device link.

    The sender opens an output of its own on the unit's port, so the device link's traffic and
    the upload never share (or close) each other's output.
*/
class FirmwarePanel : public juce::Component
{
public:
    FirmwarePanel (DeviceController& controller, MidiBackend& backend);
    ~FirmwarePanel() override;

    /** Sends the messages in order, 5 ms apart, reporting the fraction sent after each one. */
    class SysExSenderThread : public juce::Thread
    {
    public:
        SysExSenderThread (std::function<void (const juce::MidiMessage&)> send,
                           std::vector<juce::MidiMessage> messages,
                           std::function<void (float)> onProgress,
                           std::function<void (bool completed)> onFinished);
        /** Asks the thread to exit and waits until it has. */
        ~SysExSenderThread() override;

        void run() override;

    private:
        std::function<void (const juce::MidiMessage&)> send;
        std::vector<juce::MidiMessage> messages;
        std::function<void (float)> onProgress;
        std::function<void (bool)> onFinished;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExSenderThread)
    };

    /** Every run from an 0xF0 to the next 0xF7 in the file; nothing for a missing file. */
    static std::vector<juce::MidiMessage> splitSysExFile (const juce::File& file);

    struct MessageBox
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };

    /** What the erase test tells the user for a result. */
    static MessageBox describeEraseResult (DeviceController::EraseResult);

    void setConnected (bool isConnected, const juce::String& version);

    void browse();
    void onFileChosen (const juce::File& file);
    void startUpload();
    void runEraseTest();

    bool isSending() const noexcept                 { return sender != nullptr; }
    double getProgress() const noexcept             { return progress; }
    juce::File getSelectedFile() const              { return selectedFile; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    double progress = 0.0;   // the progress bar holds a reference to it, so it comes first

public:
    juce::Label caption { {}, "Firmware:" }, versionLabel, connectionLabel, fileLabel;
    juce::TextButton browseButton { "Browse..." };
    juce::ToggleButton backupToggle { "Backup current firmware first" }, verifyToggle { "Verify after upload" };
    juce::TextButton updateButton { "UPDATE FIRMWARE" }, eraseButton { "erase test" };
    juce::ProgressBar progressBar { progress };
    juce::Label statusLabel;

private:
    void onUploadProgress (float fraction);
    void onUploadFinished (bool completed);
    void showEraseResult (DeviceController::EraseResult);
    void stopSender();
    void setStatus (const juce::String& text, juce::Colour colour);
    bool canUpload() const;

    DeviceController& controller;
    MidiBackend& backend;
    bool connected = false;
    juce::File selectedFile;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<SysExSenderThread> sender;
    int upload = 0;   // counts uploads, so that a replaced sender's late reports are told apart

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwarePanel)
};
