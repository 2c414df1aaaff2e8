#include "firmware/FirmwarePage.h"
#include "look/SettingsFile.h"
#include "support/ControllerFixture.h"
#include "support/FileChooserTesting.h"
#include "support/FirmwareImageBuilder.h"

using FirmwareResult = DeviceController::FirmwareResult;

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));

    std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    /** Three data blocks and the final block. */
    std::vector<std::vector<juce::uint8>> threeBlocks()
    {
        return { bytesOf (SimulatedUnit::makeRequest (0x7E, { 1 })), bytesOf (SimulatedUnit::makeRequest (0x7E, { 2 })),
                 bytesOf (SimulatedUnit::makeRequest (0x7E, { 3 })), bytesOf (SimulatedUnit::makeRequest (0x7F, { 4 })) };
    }

    /** Every text a label is given, with the colour it had then. */
    struct LabelLog : private juce::Label::Listener
    {
        explicit LabelLog (juce::Label& l) : label (l)      { label.addListener (this); }
        ~LabelLog() override                                { label.removeListener (this); }

        void labelTextChanged (juce::Label* l) override
        {
            texts.add (l->getText());
            colours.push_back (l->findColour (juce::Label::textColourId));
        }

        juce::Label& label;
        juce::StringArray texts;
        std::vector<juce::Colour> colours;
    };
}

class FirmwarePageTest : public ControllerFixture
{
public:
    FirmwarePageTest()
    {
        writeSetting (firmwareImageSecretSettingKey, FirmwareImageBuilder::testSecretHex());
        folder.createDirectory();
        page->onBusyChanged = [this] (bool b) { busyCalls.push_back (b); };
    }

    ~FirmwarePageTest() override
    {
        page.reset();
        folder.deleteRecursively();
    }

    void openModel (const juce::String& id)
    {
        page->setModel (*findDefinition (controller->getDefinitions(), id));
    }

    /** What the shell does when the tree changes. */
    void refresh (const juce::String& name = "Veloria")
    {
        page->unitName = name;
        page->repaintDeviceCard();
        page->connected = state.isConnected();
        page->updateStatus();
    }

    juce::File writeImage (const juce::String& name, const char* model = "veloria", const char* version = "2.4.1",
                           const std::vector<std::vector<juce::uint8>>& messages = threeBlocks())
    {
        FirmwareImageBuilder builder;
        builder.modelKey = FirmwareImageBuilder::textField (model);
        builder.version = FirmwareImageBuilder::textField (version);
        builder.withMessages (messages);
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (builder.writeTo (file));
        return file;
    }

    /** Picks the file through BROWSE and the chooser, as a user would. */
    bool choose (const juce::File& file)
    {
        page->getBrowseButton().triggerClick();

        if (! pumpUntil ([] { return findOpenFileBrowser() != nullptr; }) || ! answerFileChooser (file))
            return false;

        pumpFor (20);
        return true;
    }

    /** A Veloria unit connected, its model open and a usable image chosen. */
    SimulatedUnit& readyToFlash (const juce::String& unitLabel = "Veloria")
    {
        auto& unit = connect (Model::veloria);
        openModel ("veloria");
        refresh (unitLabel);
        EXPECT_TRUE (choose (writeImage ("unit.vtmfw")));
        EXPECT_EQ (page->getStatusLabel().getText(), "Ready to flash");
        return unit;
    }

    VTMDialog* pressStart()
    {
        page->getStartButton().triggerClick();
        pumpUntil ([this] { return page->getConfirmDialog() != nullptr; }, 1000);
        return page->getConfirmDialog();
    }

    /** Confirms the dialog and waits until the update's result is on show. */
    bool confirmAndWait (const std::function<void()>& whileWaiting = {})
    {
        auto* dialog = page->getConfirmDialog();

        if (dialog == nullptr)
            return false;

        dialog->getConfirmButton().triggerClick();

        if (! pumpUntil ([this] { return page->isBusy() || ! busyCalls.empty(); }, 1000))
            return false;

        return pumpUntil ([&]
        {
            if (whileWaiting)
                whileWaiting();

            return busyCalls.size() >= 2 && ! page->isBusy();
        }, 8000);
    }

    juce::String statusText()   { return page->getStatusLabel().getText(); }
    juce::Colour statusColour() { return page->getStatusLabel().findColour (juce::Label::textColourId); }

    // In the test's own home folder: test processes run side by side and share the system's temp folder.
    juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("images") };
    std::unique_ptr<FirmwarePage> page = std::make_unique<FirmwarePage> (*controller);
    std::vector<bool> busyCalls;
};

//==============================================================================
TEST_F (FirmwarePageTest, FileStatesDecideTheLabelsTheStatusAndStart)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    // A fresh page, before a model or a unit.
    EXPECT_EQ (page->getFileLabel().getText(), "No file selected");
    EXPECT_FALSE (page->getVersionLabel().isVisible());
    EXPECT_FALSE (page->getInvalidLabel().isVisible());
    EXPECT_EQ (statusText(), "Choose a firmware file (.vtmfw) to start");
    EXPECT_FALSE (page->getStartButton().isEnabled());

    openModel ("veloria");

    // A usable file with no unit: told apart from a bad file, and START waits for the unit.
    ASSERT_TRUE (choose (writeImage ("good.vtmfw")));
    EXPECT_EQ (page->getFileLabel().getText(), "good.vtmfw");
    EXPECT_TRUE (page->getVersionLabel().isVisible());
    EXPECT_EQ (page->getVersionLabel().getText(), "Version 2.4.1");
    EXPECT_EQ (statusText(), "Device not connected");
    EXPECT_EQ (statusColour(), Palette::errorText);
    EXPECT_FALSE (page->getStartButton().isEnabled());

    connect (Model::veloria);
    refresh();
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_EQ (statusColour(), Palette::dimText);
    EXPECT_TRUE (page->getStartButton().isEnabled());
    const auto usableLayoutStart = page->getStartButton().getBounds();

    ASSERT_TRUE (choose (writeImage ("bare.vtmfw", "veloria", "")));
    EXPECT_EQ (page->getVersionLabel().getText(), "No version");

    // Files that cannot be flashed to this model all look the same; the reason is not told.
    auto damaged = FirmwareImageBuilder().withMessages (threeBlocks()).build();
    damaged[100] = (char) (damaged[100] ^ 1);
    auto damagedFile = folder.getChildFile ("damaged.vtmfw");
    damagedFile.replaceWithData (damaged.getData(), damaged.getSize());

    auto textFile = folder.getChildFile ("notes.vtmfw");
    textFile.replaceWithText ("not an image");

    // Larger than any image: turned away without being read (a sparse file takes no disk space).
    auto hugeFile = folder.getChildFile ("huge.vtmfw");
    {
        juce::FileOutputStream out (hugeFile);
        out.setPosition (6LL * 1024 * 1024 * 1024);
        out.writeByte (0);
    }

    for (auto& file : { writeImage ("ithrane.vtmfw", "ithrane"), damagedFile, textFile, hugeFile })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (choose (file));
        EXPECT_EQ (page->getFileLabel().getText(), file.getFileName());
        EXPECT_TRUE (page->getInvalidLabel().isVisible());
        EXPECT_EQ (page->getInvalidLabel().getText(), "Invalid firmware file");
        EXPECT_FALSE (page->getVersionLabel().isVisible());
        EXPECT_EQ (statusText(), "Choose a valid firmware file");
        EXPECT_FALSE (page->getStartButton().isEnabled());
        // The file card grows for the label and pushes the update card down.
        EXPECT_EQ (page->getStartButton().getY(), usableLayoutStart.getY() + 40);
    }

    // A usable file that vanished since it was chosen fails at the next reading.
    ASSERT_TRUE (choose (writeImage ("gone.vtmfw")));
    EXPECT_TRUE (page->getStartButton().isEnabled());
    folder.getChildFile ("gone.vtmfw").deleteFile();
    page->validateFirmwareFile();
    EXPECT_TRUE (page->getInvalidLabel().isVisible());
    EXPECT_FALSE (page->getStartButton().isEnabled());
}

TEST_F (FirmwarePageTest, AMissingImageSecretIsNamedOnTheStatusLine)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    connect (Model::veloria);
    openModel ("veloria");
    refresh();
    const auto file = writeImage ("unit.vtmfw");
    const auto expected = "Choose a valid firmware file" + dash + "the image secret (firmware.imageSecret) is not set";

    for (auto* setting : { "", "0123abcd", "not hexadecimal at all" })
    {
        SCOPED_TRACE (setting);
        writeSetting (firmwareImageSecretSettingKey, setting);
        ASSERT_TRUE (choose (file));
        EXPECT_TRUE (page->getInvalidLabel().isVisible());
        EXPECT_EQ (statusText(), expected);
        EXPECT_FALSE (page->getStartButton().isEnabled());
    }

    // Set afresh, the same file is accepted at its next reading.
    writeSetting (firmwareImageSecretSettingKey, FirmwareImageBuilder::testSecretHex());
    page->validateFirmwareFile();
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_TRUE (page->getStartButton().isEnabled());
}

TEST_F (FirmwarePageTest, TheChooserStartsInTheModelsFolderAndFilesAreKeptPerModel)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    openModel ("veloria");
    const auto veloriaFile = writeImage ("veloria.vtmfw");
    rememberLastFolder ("firmware.veloria", juce::File::getSpecialLocation (juce::File::tempDirectory));

    page->getBrowseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    EXPECT_EQ (findOpenFileBrowser()->getRoot(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (findOpenFileBrowser()->isFileSuitable (veloriaFile));
    EXPECT_FALSE (findOpenFileBrowser()->isFileSuitable (folder.getChildFile ("image.syx")));

    // Cancelled: nothing changes, nothing is remembered.
    ASSERT_TRUE (answerFileChooser ({}));
    pumpFor (20);
    EXPECT_EQ (page->getFileLabel().getText(), "No file selected");
    EXPECT_EQ (getLastFolder ("firmware.veloria"), juce::File::getSpecialLocation (juce::File::tempDirectory));

    ASSERT_TRUE (choose (veloriaFile));
    EXPECT_EQ (page->getFilePath(), veloriaFile.getFullPathName());
    EXPECT_EQ (getLastFolder ("firmware.veloria"), folder);

    // Another model starts without a file; returning shows the first model's file, read afresh.
    openModel ("ithrane");
    EXPECT_EQ (page->getFileLabel().getText(), "No file selected");
    EXPECT_EQ (statusText(), "Choose a firmware file (.vtmfw) to start");

    veloriaFile.replaceWithText ("overwritten meanwhile");
    openModel ("veloria");
    EXPECT_EQ (page->getFileLabel().getText(), "veloria.vtmfw");
    EXPECT_TRUE (page->getInvalidLabel().isVisible());

    // A chooser opened for one model and answered after another was opened files its choice
    // under the model it was opened for.
    page->getBrowseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    openModel ("ithrane");
    const auto later = writeImage ("later.vtmfw");
    ASSERT_TRUE (answerFileChooser (later));
    pumpFor (20);
    EXPECT_EQ (page->getFileLabel().getText(), "No file selected");
    EXPECT_EQ (getLastFolder ("firmware.ithrane"), juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    openModel ("veloria");
    EXPECT_EQ (page->getFilePath(), later.getFullPathName());
    EXPECT_EQ (page->getVersionLabel().getText(), "Version 2.4.1");
}

TEST_F (FirmwarePageTest, AConfirmedUpdateShowsItsPhasesProgressAndResult)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash ("Veloria  #2");

    LabelLog statuses (page->getStatusLabel()), percents (page->getPercentLabel());
    auto* dialog = pressStart();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "FLASH FIRMWARE");
    EXPECT_EQ (dialog->getConfirmButton().getButtonText(), "FLASH");
    EXPECT_EQ (dialog->getMessage(), "Veloria #2 will be erased and rewritten with unit.vtmfw (version 2.4.1).");
    EXPECT_EQ (dialog->getSubMessage(), "Keep it connected until the update finishes.");

    ASSERT_TRUE (confirmAndWait());
    EXPECT_EQ (page->getConfirmDialog(), nullptr);

    EXPECT_EQ (statuses.texts, juce::StringArray ("Rebooting into update mode" + ellipsis, "Erasing" + ellipsis,
                                                  "Uploading" + ellipsis, "Verifying" + ellipsis,
                                                  "Restarting" + ellipsis, "Upload complete"));
    EXPECT_EQ (statuses.colours, (std::vector<juce::Colour> { Palette::amber, Palette::amber, Palette::amber,
                                                              Palette::amber, Palette::amber, Palette::green }));

    // Percentages are truncated, never rounded up: two of three blocks is 66.
    EXPECT_EQ (percents.texts, juce::StringArray ("33%", "66%", "100%"));
    EXPECT_EQ (page->getPercentLabel().findColour (juce::Label::textColourId), Palette::green);
    EXPECT_EQ (page->getProgress(), 1.0);
    EXPECT_EQ (page->getBarColour(), Palette::green);

    EXPECT_EQ (busyCalls, (std::vector<bool> { true, false }));
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_FALSE (unit.isInUpdateMode());
    EXPECT_TRUE (page->getBrowseButton().isEnabled());
    EXPECT_TRUE (page->getStartButton().isEnabled());

    // The same file chosen again starts afresh.
    ASSERT_TRUE (choose (folder.getChildFile ("unit.vtmfw")));
    EXPECT_EQ (page->getProgress(), 0.0);
    EXPECT_EQ (page->getPercentLabel().getText(), "0%");
    EXPECT_EQ (page->getBarColour(), Palette::amber);
    EXPECT_EQ (statusText(), "Ready to flash");
}

TEST_F (FirmwarePageTest, CancellingTheConfirmationChangesNothing)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash ("");
    auto* dialog = pressStart();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getMessage(), "The device will be erased and rewritten with unit.vtmfw (version 2.4.1).");

    dialog->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return page->getConfirmDialog() == nullptr; }, 1000));
    pumpFor (50);

    EXPECT_TRUE (busyCalls.empty());
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_TRUE (page->getStartButton().isEnabled());
    EXPECT_TRUE (unit.getLog().empty());
}

TEST_F (FirmwarePageTest, AnUpdateOutlivesThePageThatStartedIt)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();
    ASSERT_NE (pressStart(), nullptr);
    page->getConfirmDialog()->getConfirmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return page->isBusy(); }, 1000));

    page.reset();
    ASSERT_TRUE (pumpUntil ([this] { return ! controller->isFirmwareUpdateRunning(); }, 8000));
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_FALSE (unit.isInUpdateMode());
}

TEST_F (FirmwarePageTest, AUnitAlreadyInUpdateModeIsFlashed)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = addUnit (Model::veloria);
    unit.enterUpdateModeNow();
    controller->scanPorts();
    controller->setDefinition ("veloria");
    openModel ("veloria");
    refresh();
    ASSERT_TRUE (state.isInUpdateMode());
    ASSERT_TRUE (choose (writeImage ("unit.vtmfw")));

    ASSERT_NE (pressStart(), nullptr);
    ASSERT_TRUE (confirmAndWait());
    EXPECT_EQ (statusText(), "Upload complete");
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_FALSE (unit.isInUpdateMode());
}

TEST_F (FirmwarePageTest, TheDeviceCardDescribesTheSelectedUnit)
{
    using Rows = std::vector<std::pair<juce::String, juce::Colour>>;

    auto values = [this]
    {
        Rows rows;

        for (auto& row : page->getDeviceRows())
            rows.push_back ({ row.value, row.colour });

        return rows;
    };

    openModel ("veloria");
    refresh ("Veloria  #2");
    EXPECT_EQ (values(), (Rows { { "Veloria #2", Palette::text }, { "-", Palette::text },
                                 { "Not connected", Palette::errorText }, { "-", Palette::dimText } }));

    const auto rows = page->getDeviceRows();
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ ((juce::StringArray { rows[0].label, rows[1].label, rows[2].label, rows[3].label }),
               juce::StringArray ("UNIT", "PORT", "MODE", "FIRMWARE"));
    EXPECT_EQ (rows[1].lines, 2);

    struct Case
    {
        const char* id;
        std::function<void (SimulatedUnit&)> arrange;
        Rows expected;
    };

    const Case cases[] =
    {
        { "v1", [] (SimulatedUnit& u) { u.setVersionText ("1.4.2"); },
          { { "Veloria", Palette::text }, { "Veloria 1", Palette::text }, { "Running", Palette::green }, { "v1.4.2", Palette::text } } },
        { "v2", [] (SimulatedUnit& u) { u.setVersionBytes (std::vector<juce::uint8> (16, 0)); },
          { { "Veloria", Palette::text }, { "Veloria 2", Palette::text }, { "Running", Palette::green }, { "No version", Palette::text } } },
        { "v3", [] (SimulatedUnit& u) { u.setDefaultFault ('o', Fault::dropped()); },
          { { "Veloria", Palette::text }, { "Veloria 3", Palette::text }, { "Running", Palette::green }, { "Unknown", Palette::dimText } } },
        // In update mode the port name tells it, and the running firmware's version does not apply.
        { "v4", [] (SimulatedUnit& u) { u.enterUpdateModeNow(); },
          { { "Veloria", Palette::text }, { "Veloria 4_DFU", Palette::text }, { "Update mode (bootloader)", Palette::amber }, { "-", Palette::dimText } } },
    };

    controller->setDefinition ("veloria");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        units.clear();
        auto& unit = addUnit (Model::veloria, "Veloria " + juce::String (c.id).getLastCharacters (1), c.id);
        c.arrange (unit);
        controller->scanPorts();
        controller->autoSelectUnit();
        controller->requestFirmwareVersion();

        for (int i = 0; i < 10 && state.getFirmwareStatus() == 0 && ! state.isInUpdateMode(); ++i)
            expire();

        refresh();
        EXPECT_EQ (values(), c.expected);
    }
}

//==============================================================================
struct FailureCase
{
    const char* name;
    std::function<void (FirmwarePageTest&, SimulatedUnit&)> arrange;    // before START is confirmed
    std::function<void (FirmwarePageTest&)> whileWaiting;                // each turn of the wait
    juce::String status;
    juce::String percent;
    bool startAfter = true;   // START UPDATE offers another attempt
    bool warning = false;     // amber instead of red
};

void PrintTo (const FailureCase& c, std::ostream* os)    { *os << c.name; }

class FirmwarePageFailureTest : public FirmwarePageTest,
                                public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (FirmwarePageFailureTest, ShowsTheResultInItsColourAndOffersAnotherAttempt)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    const auto& c = GetParam();
    auto& unit = readyToFlash();
    ASSERT_NE (pressStart(), nullptr);
    c.arrange (*this, unit);

    ASSERT_TRUE (confirmAndWait ([this, &c] { if (c.whileWaiting) c.whileWaiting (*this); }));

    const auto colour = c.warning ? Palette::amber : Palette::red;
    const auto textColour = c.warning ? Palette::amber : Palette::errorText;
    EXPECT_EQ (statusText(), c.status);
    EXPECT_EQ (statusColour(), textColour);
    EXPECT_EQ (page->getPercentLabel().getText(), c.percent);
    EXPECT_EQ (page->getPercentLabel().findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (page->getBarColour(), colour);
    EXPECT_EQ (busyCalls, (std::vector<bool> { true, false }));
    EXPECT_TRUE (page->getBrowseButton().isEnabled());

    // The result stays until something resets it, whatever the shell refreshes meanwhile.
    refresh();
    EXPECT_EQ (statusText(), c.status);
    EXPECT_EQ (page->getStartButton().isEnabled(), c.startAfter);
    EXPECT_EQ (page->getInvalidLabel().isVisible(), c.status.startsWith ("Invalid"));
}

namespace
{
    /** Moves the controller's clock past a wait once the status shows the phase. */
    std::function<void (FirmwarePageTest&)> outwaitIn (const juce::String& phase, juce::uint32 ms)
    {
        return [phase, ms] (FirmwarePageTest& t)
        {
            if (t.statusText() == phase + ellipsis)
                t.clock.advance (ms);
        };
    }

    using T = FirmwarePageTest;
    using U = SimulatedUnit;
    using F = SimulatedUnit::Fault;
}

INSTANTIATE_TEST_SUITE_P (Results, FirmwarePageFailureTest, ::testing::Values (
    FailureCase { "eraseRejected", [] (T&, U& u) { u.addFault ('|', F::rejected()); }, {},
                  "Erase not acknowledged", "0%" },
    FailureCase { "badSecondBlock", [] (T&, U& u) { u.addFault (0x7E, F()); u.addFault (0x7E, F::rejected()); }, {},
                  "Upload failed" + dash + "bad block", "33%" },
    FailureCase { "verifyRejected", [] (T&, U& u) { u.addFault (0x7F, F::rejected()); }, {},
                  "Verification failed on device", "100%" },
    FailureCase { "neverEntersUpdateMode", [] (T&, U& u) { u.setDefaultFault ('z', F::dropped()); },
                  outwaitIn ("Rebooting into update mode", 3001),
                  "Device didn't enter update mode", "0%" },
    FailureCase { "doesNotComeBack", [] (T&, U& u) { u.setDefaultFault ('}', F::dropped()); },
                  outwaitIn ("Restarting", 2001),
                  "Flashed OK" + dash + "power-cycle to reconnect", "100%", true, true },
    FailureCase { "outputWontOpen", [] (T& test, U& u) { test.backend.setOpenFails (u.getIdentifier(), true); }, {},
                  "Couldn't open MIDI output", "0%" },
    FailureCase { "ackInputWontOpen", [] (T& test, U& u) { test.backend.setInputOpenFails (u.getUpdateIdentifier(), true); }, {},
                  "Couldn't open device for ACKs", "0%" },
    FailureCase { "fileReplacedByAnotherModels",
                  [] (T& test, U&) { test.writeImage ("unit.vtmfw", "ithrane"); }, {},
                  "Invalid firmware file", "0%", false },
    FailureCase { "unitUnplugged", [] (T& test, U& u) { u.unplug(); test.controller->scanPorts(); }, {},
                  "Device not connected", "0%", false },
    FailureCase { "settingsReadRunning",
                  [] (T& test, U& u)
                  {
                      u.addFault ('w', F::dropped());
                      test.controller->readVeloriaSettings ([] (auto, auto, auto) {});
                  }, {},
                  "Device busy (wavetable transfer)", "0%" }
), [] (const ::testing::TestParamInfo<FailureCase>& p) { return std::string (p.param.name); });
