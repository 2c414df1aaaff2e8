/*
 * Takes a chosen file through to the unit and shows how far it has got. The panel's state belongs
 * to the message thread: startUpload() checks the link, the port and the file there, then hands
 * the messages and the open output to a sender thread. That thread touches no component; its
 * reports are posted back and carry the number of their upload. One sender exists at a time, and
 * its presence is what marks an upload as running. The erase test goes through the device
 * controller instead and comes back by callback.
 */
#include "legacy/FirmwarePanel.h"
#include "firmware/FirmwareImage.h"
#include "legacy/LegacyPalette.h"

namespace
{
    constexpr int messageGapMs = 5;       // paces the upload at about 200 messages a second
    // The first, limited wait for a stopped sender; its destructor then waits for as long as it
    // takes.
    constexpr int senderStopWaitMs = 500;
}

//==============================================================================
FirmwarePanel::SysExSenderThread::SysExSenderThread (std::function<void (const juce::MidiMessage&)> sendFunction,
                                                     std::vector<juce::MidiMessage> messagesToSend,
                                                     std::function<void (float)> progressCallback,
                                                     std::function<void (bool)> finishedCallback)
    : juce::Thread ("SysExSender"),
      send (std::move (sendFunction)),
      messages (std::move (messagesToSend)),
      onProgress (std::move (progressCallback)),
      onFinished (std::move (finishedCallback))
{
}

FirmwarePanel::SysExSenderThread::~SysExSenderThread()
{
    // -1 means no time limit. run() uses the messages and callbacks held in this object, so they
    // must not be destroyed before it has returned.
    stopThread (-1);
}

// Runs on the sender's own thread, and so do the three callbacks it calls. onFinished is called
// once on either way out, as the last thing before the thread ends.
void FirmwarePanel::SysExSenderThread::run()
{
    const auto count = messages.size();

    for (size_t i = 0; i < count; ++i)
    {
        // Checked before each message, so a stop never cuts a message short; it takes effect at
        // the next one.
        if (threadShouldExit())
        {
            onFinished (false);
            return;
        }

        send (messages[i]);
        // wait() rather than sleep(), because notify() can end it early when the sender is
        // stopped.
        wait (messageGapMs);
        // Counts the message just sent, so with four messages the reports are 0.25, 0.5, 0.75 and
        // 1.
        onProgress ((float) (i + 1) / (float) count);
    }

    onFinished (true);
}

//==============================================================================
FirmwarePanel::FirmwarePanel (DeviceController& c, MidiBackend& b)
    : controller (c), backend (b)
{
    for (auto* label : { &caption, &versionLabel, &connectionLabel, &fileLabel, &statusLabel })
    {
        label->setColour (juce::Label::textColourId, LegacyPalette::dimText);
        addAndMakeVisible (label);
    }

    caption.setFont (juce::Font (14.0f));
    versionLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    connectionLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    connectionLabel.setJustificationType (juce::Justification::centredRight);
    fileLabel.setText ("No file selected", juce::dontSendNotification);
    statusLabel.setText ("Ready", juce::dontSendNotification);
    statusLabel.setFont (juce::Font (12.0f));

    for (auto* toggle : { &backupToggle, &verifyToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, LegacyPalette::lightText);
        toggle->setColour (juce::ToggleButton::tickColourId, LegacyPalette::green);
        addAndMakeVisible (toggle);
    }

    for (auto* button : { &browseButton, &updateButton, &eraseButton })
        addAndMakeVisible (button);

    updateButton.setColour (juce::TextButton::buttonColourId, LegacyPalette::activeButton);
    addAndMakeVisible (progressBar);

    browseButton.onClick = [this] { browse(); };
    updateButton.onClick = [this] { startUpload(); };
    eraseButton.onClick  = [this] { runEraseTest(); };

    // Puts the labels and buttons into the disconnected state, which leaves update and erase
    // disabled until the owner reports a unit.
    setConnected (false, {});
}

FirmwarePanel::~FirmwarePanel()
{
    // The sender has to end before the members go. Reports it has already posted find the
    // SafePointer empty and do nothing.
    stopSender();
}

//==============================================================================
std::vector<juce::MidiMessage> FirmwarePanel::splitSysExFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};

    // A file without a complete message also gives an empty list, which startUpload() reports to
    // the user.
    return splitSysExMessages (data.getData(), data.getSize());
}

FirmwarePanel::MessageBox FirmwarePanel::describeEraseResult (DeviceController::EraseResult result)
{
    using Result = DeviceController::EraseResult;
    const auto warning = juce::MessageBoxIconType::WarningIcon;

    // There is no default case, so a compiler can warn when a new result is left out. The return
    // after the switch covers values outside the enumeration.
    switch (result)
    {
        case Result::erased:       return { juce::MessageBoxIconType::InfoIcon, "Erase Complete", "Flash erase successful." };
        case Result::timedOut:     return { warning, "Erase Timeout", "No response from device within "
                                                     + juce::String ((int) DeviceController::eraseWaitMs / 1000) + " seconds." };
        case Result::notConnected: return { warning, "Erase Failed", "Device not found." };
        case Result::outputFailed: return { warning, "Erase Failed", "Failed to open MIDI output." };
        case Result::inputFailed:  return { warning, "Erase Failed", "Failed to open MIDI input." };
        case Result::busy:         return { warning, "Erase Failed", "Device is busy; try again when the current transfer has finished." };
    }

    return { warning, "Erase Failed", {} };
}

//==============================================================================
bool FirmwarePanel::canUpload() const
{
    // Looks at the disk on each call, so a file deleted since it was chosen no longer counts.
    return connected && selectedFile.existsAsFile();
}

void FirmwarePanel::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

// Called at construction and by the owner whenever the link changes. The panel keeps its own copy
// of the flag for its buttons. A connected unit with an empty version shows "v?.?.?", and without
// a unit the version is always "--".
void FirmwarePanel::setConnected (bool isConnected, const juce::String& version)
{
    connected = isConnected;

    connectionLabel.setText (connected ? "CONNECTED" : "NOT CONNECTED", juce::dontSendNotification);
    connectionLabel.setColour (juce::Label::textColourId, connected ? LegacyPalette::green : LegacyPalette::red);
    versionLabel.setText (connected ? (version.isEmpty() ? juce::String ("v?.?.?") : version) : juce::String ("--"),
                          juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, LegacyPalette::lightText);

    updateButton.setEnabled (canUpload());
    eraseButton.setEnabled (connected);
}

//==============================================================================
void FirmwarePanel::browse()
{
    // The chooser is a member because it must stay alive while its dialog is open, long after this
    // method has returned.
    chooser = std::make_unique<juce::FileChooser> ("Select SysEx Firmware File",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.syx");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<FirmwarePanel> (this)] (const juce::FileChooser& fc)
                          {
                              // The panel may be deleted while the dialog is still open.
                              if (safe != nullptr)
                                  safe->onFileChosen (fc.getResult());
                          });
}

void FirmwarePanel::onFileChosen (const juce::File& file)
{
    // A cancelled dialog gives an empty file; the earlier selection then stays in place.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    selectedFile = file;
    fileLabel.setText (file.getFileName(), juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, LegacyPalette::lightText);
    // The file was found to exist just above, so the connection alone decides.
    updateButton.setEnabled (connected);
}

// Ends the running sender, if there is one, and blocks until its thread has gone. The message
// thread can wait here because the sender posts its reports without waiting for them to be
// handled.
void FirmwarePanel::stopSender()
{
    // Whatever a stopped sender still has in the message queue belongs to an upload that is over.
    ++upload;

    if (sender == nullptr)
        return;

    // The flag is set before the wake-up, so a sender woken from its pause finds it and leaves
    // without sending another message.
    sender->signalThreadShouldExit();
    sender->notify();
    sender->waitForThreadToExit (senderStopWaitMs);
    sender.reset();
}

// Each check returns with its own status text before the buttons are touched, so a refused upload
// leaves them usable. Only when the link, the output and the messages are all there does the panel
// switch to its uploading state.
void FirmwarePanel::startUpload()
{
    if (! canUpload())
        return;

    // A running upload ends here. Its own finish report would come too late and be dropped, so
    // its end is shown now, whether or not the new upload gets going.
    if (isSending())
    {
        // Moves the upload number on first, then resets the bar, the buttons and the status as for
        // a cancelled upload.
        stopSender();
        onUploadFinished (false);
    }

    auto& state = controller.getState();

    // Asks the link itself, as the panel's own flag is only as fresh as the last setConnected().
    if (! state.isConnected())
        return setStatus ("Device not found", LegacyPalette::red);

    auto port = backend.openOutput (state.getOutputIdentifier());

    if (port == nullptr)
        return setStatus ("Failed to open MIDI port", LegacyPalette::red);

    auto messages = splitSysExFile (selectedFile);

    if (messages.empty())
        return setStatus ("No SysEx data in file", LegacyPalette::red);

    // Done before the thread starts; onUploadFinished() enables both buttons again.
    updateButton.setEnabled (false);
    browseButton.setEnabled (false);
    progress = 0.0;
    setStatus ("Uploading...", LegacyPalette::dimText);
    repaint();

    // The reports cross from the sender's thread; each carries its upload's number and is dropped
    // when the panel has gone or another upload has begun since.
    auto post = [safe = juce::Component::SafePointer<FirmwarePanel> (this), number = upload] (std::function<void (FirmwarePanel&)> report)
    {
        juce::MessageManager::callAsync ([safe, number, report = std::move (report)]
        {
            if (safe != nullptr && safe->upload == number)
                report (*safe);
        });
    };

    // std::function needs a callable that can be copied, so the output is held by a shared
    // pointer. The sender's function owns it, which keeps the port open for exactly as long as the
    // sender lives.
    sender = std::make_unique<SysExSenderThread> (
        [output = std::shared_ptr<MidiOutputPort> (std::move (port))] (const juce::MidiMessage& m) { output->sendMessageNow (m); },
        std::move (messages),
        [post] (float fraction) { post ([fraction] (FirmwarePanel& p) { p.onUploadProgress (fraction); }); },
        [post] (bool completed) { post ([completed] (FirmwarePanel& p) { p.onUploadFinished (completed); }); });

    sender->startThread();
}

// Runs on the message thread. The percentage is cut, not rounded: 2 of 3 messages show as 66%.
void FirmwarePanel::onUploadProgress (float fraction)
{
    progress = fraction;
    statusLabel.setText ("Uploading...  " + juce::String ((int) (fraction * 100.0f)) + "%", juce::dontSendNotification);
    repaint();
}

// Reached by the sender's posted report, or directly from startUpload() when an upload is
// replaced, in which case the sender is already gone and the reset does nothing.
void FirmwarePanel::onUploadFinished (bool completed)
{
    // Deleting the sender closes its output. A cancelled upload empties the bar rather than
    // leaving it at a value the bar would show as busy.
    sender.reset();
    progress = completed ? 1.0 : 0.0;
    browseButton.setEnabled (true);
    updateButton.setEnabled (canUpload());
    setStatus (completed ? "Upload complete" : "Upload cancelled", completed ? LegacyPalette::green : LegacyPalette::red);
    repaint();
}

//==============================================================================
void FirmwarePanel::runEraseTest()
{
    // Stays disabled until the result arrives, so a second test cannot be started from here
    // meanwhile.
    eraseButton.setEnabled (false);
    controller.eraseFlash ([safe = juce::Component::SafePointer<FirmwarePanel> (this)] (DeviceController::EraseResult result)
    {
        if (safe != nullptr)
            safe->showEraseResult (result);
    });
}

void FirmwarePanel::showEraseResult (DeviceController::EraseResult result)
{
    // Uses the current connection state, since the unit may have gone while the erase was running.
    eraseButton.setEnabled (connected);

    const auto box = describeEraseResult (result);
    juce::AlertWindow::showMessageBoxAsync (box.icon, box.title, box.message, "OK");
}

//==============================================================================
void FirmwarePanel::resized()
{
    const auto w = getWidth();
    const auto contentWidth = juce::jmax (0, w - 48);

    juce::Rectangle<int> info (24, 44, contentWidth, 34);
    connectionLabel.setBounds (info.removeFromRight (150));
    caption.setBounds (info.removeFromLeft (100));
    versionLabel.setBounds (info.removeFromLeft (130));

    juce::Rectangle<int> file (24, 132, contentWidth, 34);
    browseButton.setBounds (file.removeFromLeft (90).reduced (0, 1));
    file.removeFromLeft (10);
    fileLabel.setBounds (file);

    // The last card takes the remaining height, less 12 for the margin and 12 for padding; in a
    // low window this stops at zero.
    auto options = juce::Rectangle<int> (24, 220, contentWidth, juce::jmax (0, getHeight() - 12 - 12 - 220));
    backupToggle.setBounds (options.removeFromTop (34));
    verifyToggle.setBounds (options.removeFromTop (34));
    options.removeFromTop (10);

    auto row = options.removeFromTop (36);
    updateButton.setBounds (row.removeFromLeft (200));
    row.removeFromLeft (12);
    // The bar takes the upper 18 of the row's 36 pixels and the status text sits in the lower
    // half.
    progressBar.setBounds (row.removeFromTop (18));
    statusLabel.setBounds (row.withTrimmedTop (2).withTrimmedBottom (2));

    options.removeFromTop (8);
    eraseButton.setBounds (options.removeFromTop (30).withWidth (juce::jmin (120, options.getWidth())));
}

void FirmwarePanel::paint (juce::Graphics& g)
{
    g.fillAll (LegacyPalette::panel);

    // The margin of 12 and content at 24 leave 12 pixels of padding inside each card.
    auto area = getLocalBounds().reduced (12);
    drawPanelCard (g, area.removeFromTop (78), "Device Info");
    area.removeFromTop (10);
    drawPanelCard (g, area.removeFromTop (78), "Firmware File");
    area.removeFromTop (10);
    drawPanelCard (g, area, "Update Options");
}
