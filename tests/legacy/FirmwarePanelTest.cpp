/*
 * Tests the upload of a SysEx file and the flash erase, from the sender thread alone up to the
 * whole panel working against a virtual MIDI backend and a simulated unit. An upload splits the
 * chosen file into messages and sends them from a thread of its own, while the panel's labels and
 * progress change only as the test pumps the message loop. For that reason the panel tests wait
 * with pumpUntil before they look at a result. The files' messages carry 0x7D after the 0xF0,
 * which tells them apart from the requests the controller sends to the same output.
 */
#include "legacy/FirmwarePanel.h"
#include "legacy/LegacyPalette.h"
#include "legacy/LegacyTestFiles.h"
#include "support/ControllerFixture.h"
#include "support/ComponentTesting.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Turns a message into plain bytes, so that whole lists can be compared with == and printed by
    // a failing test.
    Bytes bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    std::vector<Bytes> bytesOf (const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<Bytes> result;
        for (auto& m : messages)
            result.push_back (bytesOf (m));
        return result;
    }

    // Returns the file so that a call can be nested where a file is expected. JUCE deletes the
    // file when it is given no bytes, so an empty list leaves none behind.
    juce::File writeBytes (const juce::File& file, const Bytes& bytes)
    {
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** A file of count messages F0 7D i F7. */
    juce::File writeSyx (const juce::File& file, int count)
    {
        Bytes bytes;
        // The mask keeps the number a valid SysEx data byte, below 0x80. Numbers therefore repeat
        // after 128 messages: message 128 carries 0x00 again.
        for (int i = 0; i < count; ++i)
            bytes.insert (bytes.end(), { 0xF0, 0x7D, (juce::uint8) (i & 0x7f), 0xF7 });
        return writeBytes (file, bytes);
    }

    // Null when nothing is modal, and also when the modal component is not an alert window.
    juce::AlertWindow* openMessageBox()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Waits for the message box, returns its title and closes it. */
    juce::String takeMessageBox()
    {
        // After a timeout the empty title fails the caller's comparison, and the null box is not
        // dereferenced.
        if (! pumpUntil ([] { return openMessageBox() != nullptr; }))
            return {};

        auto title = openMessageBox()->getName();
        // JUCE delivers this click through the message loop, so the box is still open when the
        // call returns. Without the wait below, the next call could find this old box and return
        // its title.
        openMessageBox()->triggerButtonClick ("OK");
        pumpUntil ([] { return openMessageBox() == nullptr; });
        return title;
    }
}

TEST (SysExSenderThread, SendsEveryMessageInOrderReportingEachStep)
{
    VirtualMidiBackend backend;
    backend.addOutput ("out", "out");
    auto output = std::shared_ptr<MidiOutputPort> (backend.openOutput ("out"));

    std::vector<juce::MidiMessage> messages;
    for (juce::uint8 i = 0; i < 4; ++i)
        messages.push_back (juce::MidiMessage::createSysExMessage (&i, 1));

    // Written by the callbacks on the sender's thread. They are declared before the sender so that
    // they outlive it, and are read only after the inner scope has destroyed it and so ended the
    // thread.
    std::vector<float> progress;
    std::vector<bool> finished;
    juce::WaitableEvent done;

    {
        FirmwarePanel::SysExSenderThread sender ([output] (const juce::MidiMessage& m) { output->sendMessageNow (m); }, messages,
                                                 [&] (float f) { progress.push_back (f); },
                                                 [&] (bool ok) { finished.push_back (ok); done.signal(); });
        sender.startThread();
        ASSERT_TRUE (done.wait (5000));
    }

    EXPECT_EQ (bytesOf (backend.getSent ("out")), bytesOf (messages));
    // Progress is reported after each message as the part sent so far. Quarters are exact in
    // binary, so the floats can be compared with ==.
    EXPECT_EQ (progress, (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }));
    EXPECT_EQ (finished, std::vector<bool> { true });

    // Nothing to send finishes at once.
    finished.clear();
    {
        // With no messages there is no step to report, so a progress call fails the test. The
        // event resets itself when a wait succeeds, so it can be used again here.
        FirmwarePanel::SysExSenderThread sender ([] (const juce::MidiMessage&) {}, {}, [] (float) { FAIL(); },
                                                 [&] (bool ok) { finished.push_back (ok); done.signal(); });
        sender.startThread();
        ASSERT_TRUE (done.wait (5000));
    }
    EXPECT_EQ (finished, std::vector<bool> { true });
}

TEST (SysExSenderThread, StopsWhenAskedAndOnDestruction)
{
    const juce::uint8 data[] = { 0x7D };
    std::vector<juce::MidiMessage> five (5, juce::MidiMessage::createSysExMessage (data, 1));
    // The send callback needs the address of the sender it is passed to, which does not exist
    // until the constructor has run. It is stored before startThread, so the callback cannot load
    // a null pointer.
    std::atomic<juce::Thread*> self { nullptr };
    std::vector<float> progress;
    std::vector<bool> finished;
    int sent = 0;

    {
        // Asked to exit while the second message goes out: the third is never sent.
        FirmwarePanel::SysExSenderThread sender ([&] (const juce::MidiMessage&) { if (++sent == 2) self.load()->signalThreadShouldExit(); },
                                                 five, [&] (float f) { progress.push_back (f); },
                                                 [&] (bool ok) { finished.push_back (ok); });
        self = &sender;
        sender.startThread();
        ASSERT_TRUE (sender.waitForThreadToExit (5000));
    }

    EXPECT_EQ (sent, 2);
    // The request to exit does not interrupt the message in hand: the second one is still
    // reported, as 2 / 5 = 0.4, before the thread ends with false.
    EXPECT_EQ (progress, (std::vector<float> { 0.2f, 0.4f }));
    EXPECT_EQ (finished, std::vector<bool> { false });

    // Destroyed while it runs: the destructor stops it and waits for it.
    std::atomic<int> count { 0 };
    std::atomic<bool> cancelled { false };
    {
        FirmwarePanel::SysExSenderThread sender ([&] (const juce::MidiMessage&) { ++count; },
                                                 std::vector<juce::MidiMessage> (100000, five[0]), [] (float) {},
                                                 [&] (bool ok) { cancelled = ! ok; });
        sender.startThread();
        // Two sends prove that the thread is in the middle of its list. Destroying the sender
        // sooner could stop it before it had sent anything.
        while (count.load() < 2)
            juce::Thread::sleep (1);
    }
    // The finish callback runs even when the destructor ends the thread, and it reports false.
    // Both variables are declared outside the scope because they are written during that
    // destruction.
    EXPECT_TRUE (cancelled);
    EXPECT_LT (count.load(), 100000);
}

TEST (FirmwarePanelFile, EveryCompleteMessageOfTheFileIsFound)
{
    // Every case rewrites the same file, so each result must come from the present contents. A
    // missing file and a folder give an empty list rather than an error.
    ScratchFolder scratch;

    const struct { const char* name; Bytes bytes; std::vector<Bytes> expected; } cases[] = {
        { "stray bytes and an unended message", { 0x00, 0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7, 0xF0, 0x04 },
          { { 0xF0, 0x01, 0x02, 0xF7 }, { 0xF0, 0x03, 0xF7 } } },
        { "a second start inside a message is kept", { 0xF0, 0x01, 0xF0, 0x02, 0xF7, 0x55 },
          { { 0xF0, 0x01, 0xF0, 0x02, 0xF7 } } },
        { "no start at all", { 0x01, 0x02, 0xF7 }, {} },
        { "empty", {}, {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (bytesOf (FirmwarePanel::splitSysExFile (writeBytes (scratch.file ("f.syx"), c.bytes))), c.expected) << c.name;

    EXPECT_TRUE (FirmwarePanel::splitSysExFile (scratch.file ("missing.syx")).empty());
    EXPECT_TRUE (FirmwarePanel::splitSysExFile (scratch.folder).empty());
}

TEST (FirmwarePanelErase, ResultBoxesSayWhatHappened)
{
    using R = DeviceController::EraseResult;
    const auto info = juce::MessageBoxIconType::InfoIcon, warning = juce::MessageBoxIconType::WarningIcon;

    // The first three words of a failure are shared by four results, so only the message tells the
    // user which of them happened. The function is static and needs no panel or open box.
    const struct { R result; juce::MessageBoxIconType icon; const char* title; const char* message; } cases[] = {
        { R::erased, info, "Erase Complete", "Flash erase successful." },
        { R::timedOut, warning, "Erase Timeout", "No response from device within 15 seconds." },
        { R::notConnected, warning, "Erase Failed", "Device not found." },
        { R::outputFailed, warning, "Erase Failed", "Failed to open MIDI output." },
        { R::inputFailed, warning, "Erase Failed", "Failed to open MIDI input." },
        { R::busy, warning, "Erase Failed", "Device is busy; try again when the current transfer has finished." },
    };

    for (auto& c : cases)
    {
        const auto box = FirmwarePanel::describeEraseResult (c.result);
        EXPECT_EQ (box.icon, c.icon) << c.title;
        EXPECT_EQ (box.title, c.title);
        EXPECT_EQ (box.message, c.message);
    }
}

//==============================================================================
class FirmwarePanelTest : public ControllerFixture
{
protected:
    // Declared before the panel and so destroyed after it: the folder with the chosen file is
    // still there while the panel shuts down. The controller and the backend belong to the base
    // class and outlive both.
    ScratchFolder scratch;
    FirmwarePanel panel { *controller, backend };

    FirmwarePanelTest()    { panel.setSize (900, 560); }

    juce::Colour statusColour()     { return panel.statusLabel.findColour (juce::Label::textColourId); }

    std::vector<Bytes> sentMessages (const juce::String& output = "Veloria")
    {
        std::vector<Bytes> result;
        for (auto& m : bytesOf (backend.getSent (output)))
            if (m.size() > 1 && m[1] == 0x7D)   // the file's messages, not the link's own requests
                result.push_back (m);
        return result;
    }
};

TEST_F (FirmwarePanelTest, ConnectionStateDecidesWhatCanBeClicked)
{
    const auto file = writeSyx (scratch.file ("fw.syx"), 2);

    EXPECT_EQ (panel.connectionLabel.getText(), "NOT CONNECTED");
    EXPECT_EQ (panel.connectionLabel.findColour (juce::Label::textColourId), LegacyPalette::red);
    EXPECT_EQ (panel.versionLabel.getText(), "--");
    EXPECT_EQ (panel.statusLabel.getText(), "Ready");
    EXPECT_EQ (panel.fileLabel.getText(), "No file selected");

    // The rows run in order on one panel, and a chosen file stays chosen. The last row has
    // withFile false but still has the file from the second, so the expectation for the update
    // button asks the panel for its file instead of using the row's flag.
    const struct { bool connected; bool withFile; const char* version; const char* shown; } cases[] = {
        { true, false, "", "v?.?.?" },
        { true, true, "1.2.3", "1.2.3" },
        { false, true, "1.2.3", "--" },
        { false, false, "", "--" },
    };

    for (auto& c : cases)
    {
        if (c.withFile)
            panel.onFileChosen (file);

        panel.setConnected (c.connected, c.version);
        EXPECT_EQ (panel.connectionLabel.getText(), c.connected ? "CONNECTED" : "NOT CONNECTED");
        EXPECT_EQ (panel.versionLabel.getText(), c.shown);
        EXPECT_EQ (panel.updateButton.isEnabled(), c.connected && panel.getSelectedFile().existsAsFile());
        EXPECT_EQ (panel.eraseButton.isEnabled(), c.connected);
    }

    // A chosen file that goes away cannot be uploaded; a folder or a missing file is not taken.
    panel.onFileChosen (scratch.folder);
    panel.onFileChosen (scratch.file ("missing.syx"));
    EXPECT_EQ (panel.getSelectedFile(), file);
    EXPECT_EQ (panel.fileLabel.getText(), "fw.syx");
    EXPECT_EQ (panel.fileLabel.findColour (juce::Label::textColourId), LegacyPalette::lightText);

    // The panel still names the deleted file, so the button has to depend on the file's existence,
    // looked up again when the connection is set. Calling startUpload directly then goes past the
    // disabled button and must leave the status alone.
    file.deleteFile();
    panel.setConnected (true, {});
    EXPECT_FALSE (panel.updateButton.isEnabled());
    panel.startUpload();
    EXPECT_EQ (panel.statusLabel.getText(), "Ready");
}

TEST_F (FirmwarePanelTest, UploadSendsTheFileReportingEachStep)
{
    auto& unit = connect (Model::veloria);
    panel.setConnected (true, {});
    panel.onFileChosen (writeSyx (scratch.file ("fw.syx"), 2));

    // Hold the sender at its second message until the test has seen the first step.
    juce::WaitableEvent release;
    std::atomic<int> fileMessages { 0 };
    // Runs on the sending thread, so waiting here holds the upload and leaves the message loop
    // free to show the first step. Only the file's own messages are counted. The wait has a limit,
    // so a failed test cannot hold the sender for ever.
    const auto listener = backend.addSentListener ([&] (const juce::String&, const juce::MidiMessage& m)
    {
        if (m.getRawDataSize() > 1 && m.getRawData()[1] == 0x7D && ++fileMessages == 2)
            release.wait (5000);
    });

    panel.startUpload();
    // These checks come before any pumping: the status, the colour and the disabled buttons must
    // be set by startUpload itself.
    EXPECT_EQ (panel.statusLabel.getText(), "Uploading...");
    EXPECT_EQ (statusColour(), LegacyPalette::dimText);
    EXPECT_FALSE (panel.updateButton.isEnabled() || panel.browseButton.isEnabled());
    ASSERT_TRUE (panel.isSending());

    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Uploading...  50%"; }));
    // One of two messages has been sent, which is exactly 0.5. The second is still held in the
    // listener, so the value cannot move on between the two checks.
    EXPECT_EQ (panel.getProgress(), 0.5);

    release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Upload complete"; }));
    backend.removeSentListener (listener);

    EXPECT_EQ (statusColour(), LegacyPalette::green);
    EXPECT_EQ (panel.getProgress(), 1.0);
    EXPECT_FALSE (panel.isSending());
    EXPECT_TRUE (panel.updateButton.isEnabled() && panel.browseButton.isEnabled());
    EXPECT_EQ (sentMessages(), (std::vector<Bytes> { { 0xF0, 0x7D, 0x00, 0xF7 }, { 0xF0, 0x7D, 0x01, 0xF7 } }));
    EXPECT_EQ (backend.getOpenOutputCount (unit.getIdentifier()), 0);
}

TEST_F (FirmwarePanelTest, TheLinksOwnExchangesDoNotDisturbAnUpload)
{
    connect (Model::veloria);
    panel.setConnected (true, {});
    panel.onFileChosen (writeSyx (scratch.file ("fw.syx"), 100));
    panel.startUpload();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getProgress() > 0.0; }));

    // The link opens and closes an output of its own while the sender goes on with its own.
    std::optional<Result> read;
    controller->readVeloriaSettings ([&] (Result r, UserConfigParams, bool) { read = r; });
    ASSERT_TRUE (pumpUntil ([&] { return read.has_value(); }));
    EXPECT_EQ (*read, Result::success);
    // Shows that the settings were read during the upload and not after it, without which the test
    // would prove nothing about the two running together.
    EXPECT_TRUE (panel.isSending());

    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Upload complete"; }));
    // The controller's own requests went to the same output and are filtered out here, so the
    // file's 100 messages must be complete and in order. Their numbers stay below 0x80 and do not
    // repeat.
    const auto sent = sentMessages();
    ASSERT_EQ (sent.size(), 100u);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (sent[(size_t) i], (Bytes { 0xF0, 0x7D, (juce::uint8) i, 0xF7 }));
}

TEST_F (FirmwarePanelTest, AnUploadThatCannotStartSaysWhyAndLeavesNoPortOpen)
{
    auto& unit = connect (Model::veloria);
    const auto id = unit.getIdentifier();
    const auto good = writeSyx (scratch.file ("fw.syx"), 2);
    const auto running = writeSyx (scratch.file ("long.syx"), 2000);
    const auto noData = writeBytes (scratch.file ("none.syx"), { 0x01, 0x02, 0xF7 });

    // The case that unplugs the unit has to stay last, because nothing in the loop plugs it in
    // again and the other cases need a unit that is present.
    const struct { const char* name; juce::File file; bool unplug, portFails; const char* status; } cases[] = {
        { "no SysEx in the file", noData, false, false, "No SysEx data in file" },
        { "port cannot be opened", good, false, true, "Failed to open MIDI port" },
        { "unit gone", good, true, false, "Device not found" },
    };

    for (auto& c : cases)
    {
        // Tried first while another upload runs, which the new start stops, then with none.
        for (bool replacing : { true, false })
        {
            const auto context = juce::String (c.name) + (replacing ? ", replacing an upload" : "");
            panel.setConnected (true, {});   // as the panel last heard

            if (replacing)
            {
                // Clears the refusal an earlier case may have left, since the upload that is to be
                // replaced must be able to open its port.
                backend.setOpenFails (id, false);
                panel.onFileChosen (running);
                panel.startUpload();
                ASSERT_TRUE (pumpUntil ([&] { return panel.getProgress() > 0.0; })) << context;
                ASSERT_FALSE (panel.browseButton.isEnabled()) << context;
            }

            backend.setOpenFails (id, c.portFails);

            if (c.unplug)
            {
                unit.unplug();
                controller->scanPorts();
            }

            panel.onFileChosen (c.file);
            panel.startUpload();
            // Counted as soon as startUpload returns. The same count after pumping shows that the
            // replaced sender had already stopped by then and that the failed start sent nothing.
            const auto sent = sentMessages (id).size();

            // The replaced upload's own late reports change nothing.
            pumpFor (50);
            EXPECT_EQ (panel.statusLabel.getText(), c.status) << context;
            EXPECT_EQ (statusColour(), LegacyPalette::red) << context;
            EXPECT_EQ (panel.getProgress(), 0.0) << context;
            EXPECT_FALSE (panel.isSending()) << context;
            EXPECT_TRUE (panel.updateButton.isEnabled() && panel.browseButton.isEnabled()) << context;
            EXPECT_EQ (backend.getOpenOutputCount (id), 0) << context;
            EXPECT_EQ (sentMessages (id).size(), sent) << context;
        }
    }
}

TEST_F (FirmwarePanelTest, ANewUploadReplacesARunningOneWithoutBeingCutShort)
{
    connect (Model::veloria);
    panel.setConnected (true, {});
    panel.onFileChosen (writeSyx (scratch.file ("long.syx"), 2000));
    panel.startUpload();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getProgress() > 0.0; }));

    panel.onFileChosen (writeBytes (scratch.file ("short.syx"), { 0xF0, 0x7D, 0x55, 0xF7, 0xF0, 0x7D, 0x66, 0xF7 }));
    // Taken while the long upload still runs. It can send a few more messages before startUpload
    // stops it, so the checks below look at the last two messages and an upper limit, not at an
    // exact count.
    const auto sentBefore = sentMessages().size();
    panel.startUpload();

    // The replaced sender's own finish arrives first and must not end the new upload.
    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Upload complete"; }));
    // Gives late reports from the replaced sender time to arrive; one that got through would
    // change the final status or progress.
    pumpFor (50);
    EXPECT_EQ (panel.statusLabel.getText(), "Upload complete");
    EXPECT_EQ (panel.getProgress(), 1.0);

    const auto sent = sentMessages();
    ASSERT_LT (sentBefore, 2000u);
    // The short file's messages must come last and together, so nothing from the long file may
    // follow or separate them.
    EXPECT_EQ (std::vector<Bytes> (sent.end() - 2, sent.end()), (std::vector<Bytes> { { 0xF0, 0x7D, 0x55, 0xF7 }, { 0xF0, 0x7D, 0x66, 0xF7 } }));
    EXPECT_LT (sent.size(), 2000u + 2u);
}

TEST_F (FirmwarePanelTest, EraseTestShowsTheResultInAMessageBox)
{
    auto& unit = connect (Model::veloria);
    panel.setConnected (true, {});

    panel.runEraseTest();
    EXPECT_FALSE (panel.eraseButton.isEnabled());
    EXPECT_EQ (takeMessageBox(), "Erase Complete");
    EXPECT_TRUE (panel.eraseButton.isEnabled());
    EXPECT_EQ (unit.countReceived ('|'), 1);

    // The unit gives no answer to this erase, so only the time limit can end it. Moving the test
    // clock one millisecond past that limit avoids a real wait.
    unit.addFault ('|', SimulatedUnit::Fault::dropped());
    panel.runEraseTest();
    clock.advance (DeviceController::eraseWaitMs + 1);
    EXPECT_EQ (takeMessageBox(), "Erase Timeout");

    unit.unplug();
    // The scan lets the controller notice that the unit has gone, so the erase is refused instead
    // of waiting for an answer.
    controller->scanPorts();
    panel.runEraseTest();   // refused before it returns
    EXPECT_EQ (takeMessageBox(), "Erase Failed");
}
