#include "look/SettingsFile.h"
#include "support/FileChooserTesting.h"
#include "support/FirmwareImageBuilder.h"
#include "support/MessageThreadStall.h"
#include "support/ShellHarness.h"
#include "support/ShownText.h"
#include <gtest/gtest.h>
#include <optional>

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Kind = VTMShell::PageKind;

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

    /** Every text a label is given, with its colour then and whatever else the test samples. */
    struct LabelLog : private juce::Label::Listener
    {
        LabelLog (juce::Label& l, std::function<bool()> sample = {}) : label (l), sampler (std::move (sample))
        {
            label.addListener (this);
        }

        ~LabelLog() override    { label.removeListener (this); }

        void labelTextChanged (juce::Label* l) override
        {
            texts.add (l->getText());
            colours.push_back (l->findColour (juce::Label::textColourId));
            samples.push_back (sampler != nullptr && sampler());
        }

        juce::Label& label;
        std::function<bool()> sampler;
        juce::StringArray texts;
        std::vector<juce::Colour> colours;
        std::vector<bool> samples;
    };
}

/** The real shell against simulated units, on the firmware page. */
class FirmwarePageTest : public ::testing::Test
{
public:
    FirmwarePageTest()
    {
        writeSetting (firmwareImageSecretSettingKey, FirmwareImageBuilder::testSecretHex());
        folder.createDirectory();
    }

    ~FirmwarePageTest() override
    {
        folder.deleteRecursively();
    }

    void clickTab (Kind kind)   { h.showInWindow().click (h.shell->getTabBounds (kind).getCentre()); }
    void clickBack()            { h.showInWindow().click (h.shell->getBackButton().getBounds().getCentre()); }

    /** Opens a model as its tile would and goes to its FIRMWARE tab. */
    void openFirmware (const juce::String& modelId)
    {
        h.open (modelId);
        h.shell->showPage (Kind::firmware);
        EXPECT_TRUE (page.isVisible());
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
        page.getBrowseButton().triggerClick();

        if (! pumpUntil ([] { return findOpenFileBrowser() != nullptr; }) || ! answerFileChooser (file))
            return false;

        pumpFor (20);
        return true;
    }

    /** A Veloria unit connected, its FIRMWARE page open and a usable image chosen. */
    SimulatedUnit& readyToFlash()
    {
        auto& unit = h.addUnit (Model::veloria);
        h.rescan();
        openFirmware ("veloria");
        EXPECT_TRUE (choose (writeImage ("unit.vtmfw")));
        EXPECT_EQ (statusText(), "Ready to flash");
        return unit;
    }

    VTMDialog* pressStart()
    {
        page.getStartButton().triggerClick();
        pumpUntil ([this] { return page.getConfirmDialog() != nullptr; });
        return page.getConfirmDialog();
    }

    /** Holds back the unit's answer to the second data block until the test releases it, so
        that a test can look at the update halfway however slowly the machine runs it.
    */
    static void holdSecondBlock (SimulatedUnit& unit)
    {
        unit.addFault (0x7E, Fault());
        unit.addFault (0x7E, Fault::heldBack());
    }

    /** Confirms the dialog and waits until the update's result is on show. */
    bool confirmAndWait (const std::function<void()>& whileWaiting = {})
    {
        auto* dialog = page.getConfirmDialog();

        if (dialog == nullptr)
            return false;

        dialog->getConfirmButton().triggerClick();

        if (! pumpUntil ([this] { return page.getConfirmDialog() == nullptr; }))
            return false;

        return pumpUntil ([&]
        {
            if (whileWaiting)
                whileWaiting();

            return ! page.isBusy();
        });
    }

    /** Chooses a unit as the header's picker does. */
    void pick (const juce::String& inputIdentifier)
    {
        h.shell->getUnitPicker().onUnitChosen (inputIdentifier);
        h.settle();
    }

    juce::String statusText()   { return page.getStatusLabel().getText(); }
    juce::Colour statusColour() { return page.getStatusLabel().findColour (juce::Label::textColourId); }

    ShellHarness h;
    FirmwarePage& page = h.shell->getFirmwarePage();

    // In the test's own home folder: test processes run side by side and share the system's temp folder.
    juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("images") };
};

//==============================================================================
TEST_F (FirmwarePageTest, FileStatesDecideTheLabelsTheStatusAndStart)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    // A fresh page, with no unit.
    openFirmware ("veloria");
    EXPECT_EQ (page.getFileLabel().getText(), "No file selected");
    EXPECT_FALSE (page.getVersionLabel().isVisible());
    EXPECT_FALSE (page.getInvalidLabel().isVisible());
    EXPECT_EQ (statusText(), "Choose a firmware file (.vtmfw) to start");
    EXPECT_FALSE (page.getStartButton().isEnabled());

    // A usable file with no unit: told apart from a bad file, and START waits for the unit.
    ASSERT_TRUE (choose (writeImage ("good.vtmfw")));
    EXPECT_EQ (page.getFileLabel().getText(), "good.vtmfw");
    EXPECT_TRUE (page.getVersionLabel().isVisible());
    EXPECT_EQ (page.getVersionLabel().getText(), "Version 2.4.1");
    EXPECT_EQ (statusText(), "Device not connected");
    EXPECT_EQ (statusColour(), Palette::errorText);
    EXPECT_FALSE (page.getStartButton().isEnabled());

    h.addUnit (Model::veloria);
    h.rescan();
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_EQ (statusColour(), Palette::dimText);
    EXPECT_TRUE (page.getStartButton().isEnabled());
    const auto usableLayoutStart = page.getStartButton().getBounds();

    ASSERT_TRUE (choose (writeImage ("bare.vtmfw", "veloria", "")));
    EXPECT_EQ (page.getVersionLabel().getText(), "No version");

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
        EXPECT_EQ (page.getFileLabel().getText(), file.getFileName());
        EXPECT_TRUE (page.getInvalidLabel().isVisible());
        EXPECT_EQ (page.getInvalidLabel().getText(), "Invalid firmware file");
        EXPECT_FALSE (page.getVersionLabel().isVisible());
        EXPECT_EQ (statusText(), "Choose a valid firmware file");
        EXPECT_FALSE (page.getStartButton().isEnabled());
        // The file card grows for the label and pushes the update card down.
        EXPECT_EQ (page.getStartButton().getY(), usableLayoutStart.getY() + 40);
    }

    // A usable file that vanished since it was chosen fails at the next reading.
    ASSERT_TRUE (choose (writeImage ("gone.vtmfw")));
    EXPECT_TRUE (page.getStartButton().isEnabled());
    folder.getChildFile ("gone.vtmfw").deleteFile();
    page.validateFirmwareFile();
    EXPECT_TRUE (page.getInvalidLabel().isVisible());
    EXPECT_FALSE (page.getStartButton().isEnabled());
}

TEST_F (FirmwarePageTest, AnImageSecretMissingOrMalformedIsNamedOnTheStatusLine)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    h.addUnit (Model::veloria);
    h.rescan();
    openFirmware ("veloria");
    const auto file = writeImage ("unit.vtmfw");
    const auto valid = FirmwareImageBuilder::testSecretHex();
    const auto refused = "Choose a valid firmware file" + dash + "the image secret (firmware.imageSecret) ";
    const auto notSet = refused + "is not set";
    const auto malformed = refused + "is not 64 hexadecimal digits";

    struct Case { const char* name; std::optional<juce::String> setting; juce::String status; };
    const Case cases[] {
        { "absent", std::nullopt, notSet },
        { "empty", juce::String(), notSet },
        { "63 digits", valid.dropLastCharacters (1), malformed },
        { "65 digits", valid + "0", malformed },
        { "a letter that is no digit", valid.replaceSection (10, 1, "g"), malformed },
        { "a few digits", juce::String ("0123abcd"), malformed },
        { "words", juce::String ("not hexadecimal at all"), malformed },
        { "valid", valid, "Ready to flash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.setting.has_value())
        {
            writeSetting (firmwareImageSecretSettingKey, *c.setting);
        }
        else
        {
            juce::PropertiesFile settings (getSettingsFile(), getSettingsOptions());
            settings.removeValue (firmwareImageSecretSettingKey);
            ASSERT_TRUE (settings.saveIfNeeded());
        }

        ASSERT_TRUE (choose (file));
        EXPECT_EQ (statusText(), c.status);
        EXPECT_EQ (page.getInvalidLabel().isVisible(), c.status != "Ready to flash");
        EXPECT_EQ (page.getStartButton().isEnabled(), c.status == "Ready to flash");
    }

    // Set afresh, the same file is accepted at its next reading.
    writeSetting (firmwareImageSecretSettingKey, "");
    page.validateFirmwareFile();
    EXPECT_EQ (statusText(), notSet);
    writeSetting (firmwareImageSecretSettingKey, valid);
    page.validateFirmwareFile();
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_TRUE (page.getStartButton().isEnabled());
}

TEST_F (FirmwarePageTest, AnImageGoneBeforeItIsReadIsNamedAndNothingElseHappens)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();
    const auto going = folder.getChildFile ("going.vtmfw");

    struct Case { const char* name; std::function<void()> loseWhileReading; juce::File chosenAfter; };
    const Case cases[] {
        { "picked in the chooser", [this, &going]
            {
                page.getBrowseButton().triggerClick();
                ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
                ASSERT_TRUE (pickInFileChooser (going, [&going] { going.deleteFile(); }));
            },
          folder.getChildFile ("unit.vtmfw") },
        { "about to be confirmed", [this, &going]
            {
                ASSERT_TRUE (choose (going));
                going.deleteFile();
                page.getStartButton().triggerClick();
            },
          going },
        { "confirmed for flashing", [this, &going]
            {
                ASSERT_TRUE (choose (going));
                auto* dialog = pressStart();
                ASSERT_NE (dialog, nullptr);
                going.deleteFile();
                dialog->getConfirmButton().triggerClick();
            },
          going },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeImage (going.getFileName());
        unit.clearLog();

        c.loseWhileReading();
        EXPECT_FALSE (going.exists());
        EXPECT_TRUE (pumpUntil ([this] { return statusText() != "Ready to flash" && page.getConfirmDialog() == nullptr
                                                && ! page.isBusy(); })) << "nothing said";
        EXPECT_EQ (statusText(), juce::String ("going.vtmfw is no longer there"));
        EXPECT_EQ (statusColour(), Palette::errorText);
        EXPECT_EQ (page.getFilePath(), c.chosenAfter.getFullPathName());
        EXPECT_FALSE (page.getInvalidLabel().isVisible());
        EXPECT_EQ (page.getProgress(), 0.0);
        EXPECT_EQ (unit.countReceived ('z'), 0) << "nothing sent to the unit";
    }
}

TEST_F (FirmwarePageTest, TheChooserStartsInTheModelsFolderAndFilesAreKeptPerModel)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto elsewhere = home.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    rememberLastFolder ("firmware.veloria", elsewhere);

    openFirmware ("veloria");
    const auto veloriaFile = writeImage ("veloria.vtmfw");

    page.getBrowseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    EXPECT_EQ (findOpenFileBrowser()->getRoot(), elsewhere);
    EXPECT_TRUE (findOpenFileBrowser()->isFileSuitable (veloriaFile));
    EXPECT_FALSE (findOpenFileBrowser()->isFileSuitable (folder.getChildFile ("image.syx")));

    // Cancelled: nothing changes, nothing is remembered.
    ASSERT_TRUE (answerFileChooser ({}));
    pumpFor (20);
    EXPECT_EQ (page.getFileLabel().getText(), "No file selected");
    EXPECT_EQ (getLastFolder ("firmware.veloria"), elsewhere);

    ASSERT_TRUE (choose (veloriaFile));
    EXPECT_EQ (page.getFilePath(), veloriaFile.getFullPathName());
    EXPECT_EQ (getLastFolder ("firmware.veloria"), folder);

    // Another model starts without a file; returning shows the first model's file, read afresh.
    clickBack();
    openFirmware ("ithrane");
    EXPECT_EQ (page.getFileLabel().getText(), "No file selected");
    EXPECT_EQ (statusText(), "Choose a firmware file (.vtmfw) to start");

    veloriaFile.replaceWithText ("overwritten meanwhile");
    clickBack();
    openFirmware ("veloria");
    EXPECT_EQ (page.getFileLabel().getText(), "veloria.vtmfw");
    EXPECT_TRUE (page.getInvalidLabel().isVisible());

    // A chooser opened for one model and answered after another was opened files its choice
    // under the model it was opened for.
    page.getBrowseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    h.shell->showView (0);
    openFirmware ("ithrane");
    const auto later = writeImage ("later.vtmfw");
    ASSERT_TRUE (answerFileChooser (later));
    pumpFor (20);
    EXPECT_EQ (page.getFileLabel().getText(), "No file selected");
    EXPECT_EQ (getLastFolder ("firmware.ithrane"), home);

    clickBack();
    openFirmware ("veloria");
    EXPECT_EQ (page.getFilePath(), later.getFullPathName());
    EXPECT_EQ (page.getVersionLabel().getText(), "Version 2.4.1");
}

TEST_F (FirmwarePageTest, AConfirmedUpdateShowsItsPhasesProgressAndLocksTheShellMeanwhile)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();
    auto& shell = *h.shell;
    holdSecondBlock (unit);

    LabelLog statuses (page.getStatusLabel(), [&shell] { return shell.isFirmwareBusy() && ! shell.getBackButton().isEnabled(); });
    LabelLog percents (page.getPercentLabel());

    auto* dialog = pressStart();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "FLASH FIRMWARE");
    EXPECT_EQ (dialog->getConfirmButton().getButtonText(), "FLASH");
    EXPECT_EQ (dialog->getMessage(), "Veloria will be erased and rewritten with unit.vtmfw (version 2.4.1).");
    EXPECT_EQ (dialog->getSubMessage(), "Keep it connected until the update finishes.");

    // Halfway, neither a tab nor BACK leads away from the page.
    bool triedToLeave = false;
    ASSERT_TRUE (confirmAndWait ([&]
    {
        if (triedToLeave || page.getPercentLabel().getText() != "33%")
            return;

        triedToLeave = true;
        clickTab (Kind::wavetable);
        clickBack();
        EXPECT_EQ (shell.getView(), 1);
        EXPECT_EQ (shell.getCurrentPage(), Kind::firmware);
        unit.releaseHeldAnswers();
    }));
    EXPECT_TRUE (triedToLeave);
    EXPECT_EQ (page.getConfirmDialog(), nullptr);

    EXPECT_EQ (statuses.texts, juce::StringArray ("Rebooting into update mode" + ellipsis, "Erasing" + ellipsis,
                                                  "Uploading" + ellipsis, "Verifying" + ellipsis,
                                                  "Restarting" + ellipsis, "Upload complete"));
    EXPECT_EQ (statuses.colours, (std::vector<juce::Colour> { Palette::amber, Palette::amber, Palette::amber,
                                                              Palette::amber, Palette::amber, Palette::green }));
    EXPECT_EQ (statuses.samples, (std::vector<bool> { true, true, true, true, true, false }));

    // Percentages are truncated, never rounded up: two of three blocks is 66.
    EXPECT_EQ (percents.texts, juce::StringArray ("33%", "66%", "100%"));
    EXPECT_EQ (page.getPercentLabel().findColour (juce::Label::textColourId), Palette::green);
    EXPECT_EQ (page.getProgress(), 1.0);
    EXPECT_EQ (page.getBarColour(), Palette::green);

    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_FALSE (unit.isInUpdateMode());
    EXPECT_TRUE (page.getBrowseButton().isEnabled());
    EXPECT_TRUE (page.getStartButton().isEnabled());

    // Free again afterwards.
    clickTab (Kind::wavetable);
    EXPECT_EQ (shell.getCurrentPage(), Kind::wavetable);
    clickTab (Kind::firmware);

    // The same file chosen again starts afresh.
    ASSERT_TRUE (choose (folder.getChildFile ("unit.vtmfw")));
    EXPECT_EQ (page.getProgress(), 0.0);
    EXPECT_EQ (page.getPercentLabel().getText(), "0%");
    EXPECT_EQ (page.getBarColour(), Palette::amber);
    EXPECT_EQ (statusText(), "Ready to flash");

    clickBack();
    EXPECT_EQ (shell.getView(), 0);
}

TEST_F (FirmwarePageTest, CancellingTheConfirmationChangesNothing)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();
    unit.clearLog();
    auto* dialog = pressStart();
    ASSERT_NE (dialog, nullptr);

    dialog->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return page.getConfirmDialog() == nullptr; }));
    pumpFor (50);

    EXPECT_FALSE (h.shell->isFirmwareBusy());
    EXPECT_EQ (statusText(), "Ready to flash");
    EXPECT_TRUE (page.getStartButton().isEnabled());
    EXPECT_EQ (unit.countReceived ('z'), 0);
}

TEST_F (FirmwarePageTest, QuittingWhileFlashingLeavesTheUpdateWithoutAPage)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();
    unit.addFault (0x7E, Fault());
    unit.addFault (0x7E, Fault::dropped());
    ASSERT_NE (pressStart(), nullptr);
    page.getConfirmDialog()->getConfirmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return page.getPercentLabel().getText() == "33%"; }));

    // The shell goes with its pages and device link; answers still on their way find nobody.
    h.window.reset();
    h.shell.reset();
    pumpFor (300);
    EXPECT_LT (unit.getBlocks().size(), 4u);
}

TEST_F (FirmwarePageTest, AUnitAlreadyInUpdateModeIsFlashed)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = h.addUnit (Model::veloria);
    unit.enterUpdateModeNow();
    h.rescan();
    h.open ("veloria");

    // The shell opens FIRMWARE first for a unit in update mode.
    EXPECT_EQ (h.shell->getCurrentPage(), Kind::firmware);
    EXPECT_EQ (page.getDeviceRows()[2].value, "Update mode (bootloader)");
    ASSERT_TRUE (choose (writeImage ("unit.vtmfw")));

    ASSERT_NE (pressStart(), nullptr);
    ASSERT_TRUE (confirmAndWait());
    EXPECT_EQ (statusText(), "Upload complete");
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_FALSE (unit.isInUpdateMode());
    h.settle();
    EXPECT_EQ (page.getDeviceRows()[2].value, "Running");
}

TEST_F (FirmwarePageTest, ANameOfAnyLengthStaysInsideTheConfirmationAndLeavesTheVerdictOnTheStatusLine)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers are native here";

    auto& unit = readyToFlash();

    for (const auto& n : outsideNames)
    {
        SCOPED_TRACE (n.kind);
        // JUCE's own chooser, which the test answers, takes no name with line breaks.
        if (n.stem.containsAnyOf ("\r\n"))
            continue;

        const auto image = writeImage (n.stem + ".vtmfw");
        ASSERT_TRUE (choose (image));
        ASSERT_EQ (page.getFilePath(), image.getFullPathName());

        auto* dialog = pressStart();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->getBodyBounds().toFloat().expanded (0.5f).contains (dialog->getMessageBounds()))
            << "message " << dialog->getMessageBounds().toString() << " in body " << dialog->getBodyBounds().toString();
        EXPECT_LE (dialog->getBodyBounds().getBottom(), dialog->getConfirmButton().getY());
        EXPECT_TRUE (dialog->getBoxBounds().contains (dialog->getConfirmButton().getBounds()));

        // Deleted before FLASH: the line says why nothing was flashed, however long the name.
        image.deleteFile();
        dialog->getConfirmButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return page.getConfirmDialog() == nullptr && statusText() != "Ready to flash"; }));

        const auto shown = ShownText::of (page.getStatusLabel());
        EXPECT_TRUE (shown.liesWithin (page.getStatusLabel().getLocalBounds())) << statusText();
        EXPECT_TRUE (shown.shows (".vtmfw is no longer there")) << shown.characters;
        EXPECT_EQ (statusColour(), Palette::errorText);
        EXPECT_EQ (unit.countReceived ('z'), 0) << "nothing sent to the unit";
    }
}

TEST_F (FirmwarePageTest, TheDeviceCardDescribesTheSelectedUnit)
{
    using Rows = std::vector<std::pair<juce::String, juce::Colour>>;

    auto values = [this]
    {
        Rows rows;

        for (auto& row : page.getDeviceRows())
            rows.push_back ({ row.value, row.colour });

        return rows;
    };

    openFirmware ("veloria");
    EXPECT_EQ (values(), (Rows { { "Veloria", Palette::text }, { "-", Palette::text },
                                 { "Not connected", Palette::errorText }, { "-", Palette::dimText } }));

    const auto rows = page.getDeviceRows();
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

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        h.units.clear();
        auto& unit = h.addUnit (Model::veloria, "Veloria " + juce::String (c.id).getLastCharacters (1), c.id);
        c.arrange (unit);
        h.rescan();

        h.expireUntil ([this] { return h.state().getFirmwareStatus() != 0 || h.state().isInUpdateMode(); });

        EXPECT_EQ (values(), c.expected);
    }

    // With two units of the model, the shell's label carries the slot; the card shows it with one blank.
    h.addUnit (Model::veloria, "Veloria 5", "v5");
    h.rescan();
    EXPECT_EQ (h.shell->getFirmwarePage().unitName, "Veloria  #1");
    EXPECT_EQ (values()[0].first, "Veloria #1");
}

TEST_F (FirmwarePageTest, APortNameFromOutsideStaysInItsRowOnTheDeviceCard)
{
    openFirmware ("veloria");
    const VTMLookAndFeel look;
    const auto font = look.getFont (VTMLookAndFeel::body, 13.0f);

    for (const auto& n : outsideNames)
    {
        SCOPED_TRACE (n.kind);
        h.units.clear();
        h.addUnit (Model::veloria, "Veloria " + n.stem, "port");
        h.rescan();
        ASSERT_TRUE (h.state().isConnected());

        // The tree feeds every place that names the port: the card, the picker and the home tile.
        for (const auto& unit : h.state().getUnitsForDefinition ("veloria"))
            EXPECT_FALSE (unit.deviceName.containsAnyOf ("\r\n\t")) << unit.deviceName;

        const auto rows = page.getDeviceRows();
        ASSERT_EQ (rows[1].label, "PORT");
        EXPECT_EQ (rows[1].value, ("Veloria " + n.stem).replaceCharacters ("\r\n\t", "   "));

        // Drawn as the card draws it: two lines of 20 pixels, above the MODE row.
        const juce::Rectangle<int> row (0, 0, page.getDeviceCardBounds().getWidth() - 48, rows[1].lines * 20);
        const auto shown = ShownText::of (rows[1].value, font, row, rows[1].lines, 1.0f);
        EXPECT_TRUE (shown.liesWithin (row)) << shown.bounds.toString();
        EXPECT_TRUE (shown.shows ("Veloria")) << shown.characters;
    }
}

/** The firmware page fixture, once for each case of a table; every table picks its files through the chooser. */
template <typename Case>
class FirmwarePageCaseTest : public FirmwarePageTest,
                             public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        if (! canAnswerFileChoosers())
            GTEST_SKIP() << "file choosers are native here";
    }
};

//==============================================================================
struct ConfirmationCase
{
    const char* name;
    std::function<void (FirmwarePageTest&)> arrange;     // before START UPDATE, on the Veloria's page with its image chosen
    std::function<void (FirmwarePageTest&)> meanwhile;   // while the confirmation stands, or just after FLASH
    bool afterFlash;            // meanwhile comes between the press of FLASH and its answer
    juce::String named;         // the unit the confirmation names
    juce::String flashed;       // the identifier of the unit flashed; empty for none
};

void PrintTo (const ConfirmationCase& c, std::ostream* os)    { *os << c.name; }

using FirmwarePageConfirmationTest = FirmwarePageCaseTest<ConfirmationCase>;

TEST_P (FirmwarePageConfirmationTest, FlashReachesOnlyTheUnitAndFileTheConfirmationNamed)
{
    const auto& c = GetParam();
    h.addUnit (Model::veloria, "Veloria", "veloria-a");
    h.addUnit (Model::veloria, "Veloria", "veloria-b");
    h.addUnit (Model::ithrane, "Ithrane", "ithrane-a");
    h.rescan();

    openFirmware ("ithrane");
    ASSERT_TRUE (choose (writeImage ("ithrane.vtmfw", "ithrane", "1.1.0")));
    h.shell->showView (0);
    openFirmware ("veloria");
    ASSERT_TRUE (choose (writeImage ("veloria.vtmfw", "veloria", "2.0.0")));

    if (c.arrange)
        c.arrange (*this);

    for (auto& unit : h.units)
        unit->clearLog();

    auto* dialog = pressStart();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getMessage(), c.named + " will be erased and rewritten with veloria.vtmfw (version 2.0.0).");

    // As FLASH does, but at once: the answer is on its way while the unit choice moves on.
    if (c.afterFlash)
        dialog->dismiss (VTMDialog::confirm);

    c.meanwhile (*this);

    // A confirmation that no longer names the selected unit and the chosen file is not left standing.
    EXPECT_EQ (page.getConfirmDialog() != nullptr, c.flashed.isNotEmpty() && ! c.afterFlash);

    if (auto* standing = page.getConfirmDialog(); standing != nullptr && ! standing->isDismissed())
        standing->getConfirmButton().triggerClick();

    pumpFor (50);
    ASSERT_TRUE (pumpUntil ([this] { return page.getConfirmDialog() == nullptr && ! page.isBusy(); }, 8000));

    for (auto& unit : h.units)
    {
        SCOPED_TRACE (unit->getIdentifier());
        const bool flashed = unit->getIdentifier() == c.flashed;
        EXPECT_EQ (unit->getBlocks().size(), flashed ? 4u : 0u);
        EXPECT_EQ (unit->countReceived ('z') > 0, flashed);
        EXPECT_EQ (unit->countReceived ('|') > 0, flashed);
    }

    EXPECT_EQ (statusText(), juce::String (c.flashed.isNotEmpty() ? "Upload complete" : "Ready to flash"));
}

namespace
{
    void pressBackAndOpenIthrane (FirmwarePageTest& t)
    {
        t.h.shell->getBackButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&t] { return t.h.shell->getView() == 0; }));
        t.openFirmware ("ithrane");
    }

    /** The link's next tick finds the named unit gone and takes up the model's only other one. */
    void unplugFirst (FirmwarePageTest& t)
    {
        t.h.units[0]->unplug();
        t.h.controller().tick();
        ASSERT_EQ (t.h.state().getInputIdentifier(), "veloria-b");
        t.h.settle();
    }
}

INSTANTIATE_TEST_SUITE_P (Changes, FirmwarePageConfirmationTest, ::testing::Values (
    ConfirmationCase { "otherUnitPicked", {}, [] (FirmwarePageTest& test) { test.pick ("veloria-b"); }, false, "Veloria #1", {} },
    ConfirmationCase { "namedUnitUnplugged", {}, unplugFirst, false, "Veloria #1", {} },
    ConfirmationCase { "namedUnitUnpluggedAsFlashIsPressed", {}, unplugFirst, true, "Veloria #1", {} },
    ConfirmationCase { "otherModelOpened", {}, pressBackAndOpenIthrane, false, "Veloria #1", {} },
    // A chooser opened before START is answered while the confirmation stands.
    ConfirmationCase { "otherFileChosen",
                       [] (FirmwarePageTest& test)
                       {
                           test.page.getBrowseButton().triggerClick();
                           ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
                       },
                       [] (FirmwarePageTest& test)
                       {
                           ASSERT_TRUE (answerFileChooser (test.writeImage ("other.vtmfw", "veloria", "3.0.0")));
                           ASSERT_TRUE (pumpUntil ([&test] { return test.page.getFilePath().endsWith ("other.vtmfw"); }));
                       }, false, "Veloria #1", {} },
    // The unit waiting in update mode beside a running one is the one named, and the one flashed.
    ConfirmationCase { "namedUnitWaitsInUpdateMode",
                       [] (FirmwarePageTest& test)
                       {
                           test.h.units[1]->enterUpdateModeNow();
                           test.h.rescan();
                           test.pick (test.h.units[1]->getUpdateIdentifier());
                       },
                       [] (FirmwarePageTest& test) { test.h.rescan(); }, false, "Veloria #2", "veloria-b" }
), [] (const ::testing::TestParamInfo<ConfirmationCase>& p) { return std::string (p.param.name); });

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

using FirmwarePageFailureTest = FirmwarePageCaseTest<FailureCase>;

TEST_P (FirmwarePageFailureTest, ShowsTheResultInItsColourAndOffersAnotherAttempt)
{
    const auto& c = GetParam();
    auto& unit = readyToFlash();
    ASSERT_NE (pressStart(), nullptr);
    c.arrange (*this, unit);

    ASSERT_TRUE (confirmAndWait ([this, &c] { if (c.whileWaiting) c.whileWaiting (*this); }));
    h.settle();

    const auto colour = c.warning ? Palette::amber : Palette::red;
    const auto textColour = c.warning ? Palette::amber : Palette::errorText;
    EXPECT_EQ (statusText(), c.status);
    EXPECT_EQ (statusColour(), textColour);
    EXPECT_EQ (page.getPercentLabel().getText(), c.percent);
    EXPECT_EQ (page.getPercentLabel().findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (page.getBarColour(), colour);
    EXPECT_FALSE (h.shell->isFirmwareBusy());
    EXPECT_TRUE (h.shell->getBackButton().isEnabled());
    EXPECT_TRUE (page.getBrowseButton().isEnabled());

    // The result stays through the shell's refreshes until something resets it.
    EXPECT_EQ (page.getStartButton().isEnabled(), c.startAfter);
    EXPECT_EQ (page.getInvalidLabel().isVisible(), c.status.startsWith ("Invalid"));
}

namespace
{
    /** Moves the controller's clock on at each turn of the wait while the status shows the phase. */
    std::function<void (FirmwarePageTest&)> outwaitIn (const juce::String& phase, juce::uint32 ms)
    {
        return [phase, ms] (FirmwarePageTest& t)
        {
            if (t.statusText() == phase + ellipsis)
                t.h.clock.advance (ms);
        };
    }

    /** Pulls the unit out once the update waits in the phase with the progress given (the step's
        answer dropped), then moves the controller's clock on at each turn until the update gives up.
    */
    std::function<void (FirmwarePageTest&)> pullOutIn (const juce::String& phase, const juce::String& percent)
    {
        return [phase, percent] (FirmwarePageTest& t)
        {
            auto& unit = *t.h.units.front();

            if (unit.isPluggedIn() && t.statusText() == phase + ellipsis && t.page.getPercentLabel().getText() == percent)
                unit.unplug();

            if (! unit.isPluggedIn())
                t.h.clock.advance (1000);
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
    FailureCase { "outputWontOpen", [] (T& test, U& u) { test.h.backend.setOpenFails (u.getIdentifier(), true); }, {},
                  "Couldn't open MIDI output", "0%" },
    FailureCase { "ackInputWontOpen", [] (T& test, U& u) { test.h.backend.setInputOpenFails (u.getUpdateIdentifier(), true); }, {},
                  "Couldn't open device for ACKs", "0%" },
    FailureCase { "fileReplacedByAnotherModels", [] (T& test, U&) { test.writeImage ("unit.vtmfw", "ithrane"); }, {},
                  "Invalid firmware file", "0%", false },
    FailureCase { "unitUnplugged", [] (T& test, U& u) { u.unplug(); test.h.rescan(); }, {},
                  "Device not connected", "0%", false },
    // A unit pulled out mid-update answers nothing, which is no verdict of its own.
    FailureCase { "unitPulledOutWhileRebooting", [] (T&, U& u) { u.setDefaultFault ('z', F::dropped()); },
                  pullOutIn ("Rebooting into update mode", "0%"), "Device not connected", "0%", false },
    FailureCase { "unitPulledOutWhileErasing", [] (T&, U& u) { u.addFault ('|', F::dropped()); },
                  pullOutIn ("Erasing", "0%"), "Device not connected", "0%", false },
    FailureCase { "unitPulledOutWhileABlockTravels", [] (T&, U& u) { u.addFault (0x7E, F()); u.addFault (0x7E, F::dropped()); },
                  pullOutIn ("Uploading", "33%"), "Device not connected", "33%", false },
    FailureCase { "unitPulledOutWhileVerifying", [] (T&, U& u) { u.addFault (0x7F, F::dropped()); },
                  pullOutIn ("Verifying", "100%"), "Device not connected", "100%", false },
    // Another transfer holds the link: a settings read whose answer never comes.
    FailureCase { "settingsReadRunning",
                  [] (T& test, U& u)
                  {
                      u.addFault ('w', F::dropped());
                      test.h.controller().readVeloriaSettings ([] (auto, auto, auto) {});
                  }, {},
                  "Device busy (wavetable transfer)", "0%" }
), [] (const ::testing::TestParamInfo<FailureCase>& p) { return std::string (p.param.name); });

//==============================================================================
namespace
{
    /** Blocks that no other image of these tests holds. */
    std::vector<std::vector<juce::uint8>> otherBlocks()
    {
        return { bytesOf (SimulatedUnit::makeRequest (0x7E, { 9 })), bytesOf (SimulatedUnit::makeRequest (0x7E, { 8 })),
                 bytesOf (SimulatedUnit::makeRequest (0x7F, { 7 })) };
    }

    std::vector<std::vector<juce::uint8>> blocksOf (const SimulatedUnit& unit)
    {
        std::vector<std::vector<juce::uint8>> blocks;

        for (auto& block : unit.getBlocks())
            blocks.push_back (bytesOf (block));

        return blocks;
    }
}

struct RewriteCase
{
    const char* name;
    bool beforeStart;                                   // else while the confirmation stands
    std::function<void (FirmwarePageTest&)> rewrite;    // what lands in veloria.vtmfw, chosen as 2.0.0 of threeBlocks()
    juce::String named;                                 // the version the confirmation names; empty for none shown
    std::vector<std::vector<juce::uint8>> flashed;      // what the unit is given; empty for nothing
    juce::String status;
    juce::Colour statusColour;
    juce::String cardVersion;                           // the FIRMWARE FILE card afterwards; empty for an unusable file
};

void PrintTo (const RewriteCase& c, std::ostream* os)    { *os << c.name; }

using FirmwarePageRewriteTest = FirmwarePageCaseTest<RewriteCase>;

TEST_P (FirmwarePageRewriteTest, FlashWritesTheImageTheConfirmationNamedOrNothing)
{
    const auto& c = GetParam();
    auto& unit = h.addUnit (Model::veloria);
    h.rescan();
    openFirmware ("veloria");
    ASSERT_TRUE (choose (writeImage ("veloria.vtmfw", "veloria", "2.0.0")));
    unit.clearLog();

    if (c.beforeStart)
        c.rewrite (*this);

    page.getStartButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return page.getConfirmDialog() != nullptr || page.getInvalidLabel().isVisible(); }));
    auto* dialog = page.getConfirmDialog();
    ASSERT_EQ (dialog != nullptr, c.named.isNotEmpty());

    if (dialog != nullptr)
    {
        EXPECT_EQ (dialog->getMessage(), "Veloria will be erased and rewritten with veloria.vtmfw (version " + c.named + ").");

        if (! c.beforeStart)
            c.rewrite (*this);

        ASSERT_TRUE (confirmAndWait());
    }

    h.settle();
    EXPECT_EQ (blocksOf (unit), c.flashed);
    EXPECT_EQ (unit.countReceived ('|') > 0, ! c.flashed.empty()) << "erased";
    EXPECT_EQ (unit.countReceived ('z') > 0, ! c.flashed.empty()) << "asked to enter update mode";
    EXPECT_EQ (statusText(), c.status);
    EXPECT_EQ (statusColour(), c.statusColour);

    // The card shows what the file holds now, and START UPDATE offers exactly that.
    EXPECT_EQ (page.getVersionLabel().isVisible(), c.cardVersion.isNotEmpty());
    EXPECT_EQ (page.getInvalidLabel().isVisible(), c.cardVersion.isEmpty());
    EXPECT_EQ (page.getStartButton().isEnabled(), c.cardVersion.isNotEmpty());

    if (c.cardVersion.isNotEmpty())
    {
        EXPECT_EQ (page.getVersionLabel().getText(), "Version " + c.cardVersion);
        ASSERT_NE (pressStart(), nullptr);
        EXPECT_EQ (page.getConfirmDialog()->getMessage(),
                   "Veloria will be erased and rewritten with veloria.vtmfw (version " + c.cardVersion + ").");
    }
}

namespace
{
    std::function<void (FirmwarePageTest&)> rewriteAs (const char* model, const char* version,
                                                       std::vector<std::vector<juce::uint8>> (*blocks)())
    {
        return [=] (FirmwarePageTest& t) { t.writeImage ("veloria.vtmfw", model, version, blocks()); };
    }

    const juce::String refusedAsChanged ("Nothing flashed" + dash + "the file changed since it was confirmed");
}

INSTANTIATE_TEST_SUITE_P (Rewrites, FirmwarePageRewriteTest, ::testing::Values (
    RewriteCase { "olderImageWhileConfirming", false, rewriteAs ("veloria", "1.4.0", otherBlocks),
                  "2.0.0", {}, refusedAsChanged, Palette::errorText, "1.4.0" },
    // The version alone does not tell two images apart.
    RewriteCase { "sameVersionOtherBlocksWhileConfirming", false, rewriteAs ("veloria", "2.0.0", otherBlocks),
                  "2.0.0", {}, refusedAsChanged, Palette::errorText, "2.0.0" },
    // A sync that writes the very same bytes again changes nothing that was agreed to.
    RewriteCase { "sameBytesWhileConfirming", false, rewriteAs ("veloria", "2.0.0", threeBlocks),
                  "2.0.0", threeBlocks(), "Upload complete", Palette::green, "2.0.0" },
    RewriteCase { "anotherModelsImageWhileConfirming", false, rewriteAs ("ithrane", "2.0.0", threeBlocks),
                  "2.0.0", {}, "Invalid firmware file", Palette::errorText, {} },
    RewriteCase { "olderImageBeforeStart", true, rewriteAs ("veloria", "1.4.0", otherBlocks),
                  "1.4.0", otherBlocks(), "Upload complete", Palette::green, "1.4.0" },
    RewriteCase { "anotherModelsImageBeforeStart", true, rewriteAs ("ithrane", "2.0.0", threeBlocks),
                  {}, {}, "Choose a valid firmware file", Palette::dimText, {} }
), [] (const ::testing::TestParamInfo<RewriteCase>& p) { return std::string (p.param.name); });

//==============================================================================
namespace
{
    /** A moment of the flash: FLASH confirmed (its first phase shows), or a frame of the update
        going out with this command byte.
    */
    constexpr int flashConfirmed = 0, never = -1;

    bool isUpdateFrame (int command)
    {
        return command == 'z' || command == '|' || command == '}' || command == 0x7E || command == 0x7F;
    }
}

struct TwinCase
{
    const char* name;
    bool twinInUpdateMode;    // else it runs
    int dropsOut = never;     // the moment the twin's port goes
    int comesBack = never;    // the moment it is back
};

void PrintTo (const TwinCase& c, std::ostream* os)    { *os << c.name; }

using FirmwarePageTwinTest = FirmwarePageCaseTest<TwinCase>;

TEST_P (FirmwarePageTwinTest, FlashWritesAndSelectsOnlyTheUnitTheConfirmationNamed)
{
    const auto& c = GetParam();
    auto& named = h.addUnit (Model::veloria, "Veloria", "veloria-a");
    auto& twin = h.addUnit (Model::veloria, "Veloria", "veloria-b");
    const std::array<SimulatedUnit*, 2> otherModels { &h.addUnit (Model::ithrane), &h.addUnit (Model::zandrel) };
    named.setVersionText ("3.0.0");
    twin.setVersionText ("1.2.3");

    if (c.twinInUpdateMode)
        twin.enterUpdateModeNow();

    h.rescan();
    openFirmware ("veloria");
    pick (named.getIdentifier());
    ASSERT_TRUE (choose (writeImage ("veloria.vtmfw")));
    ASSERT_EQ (statusText(), "Ready to flash");

    const auto reachMoment = [&] (int moment)
    {
        if (moment == c.dropsOut)
            twin.unplug();

        if (moment == c.comesBack)
            twin.plugIn();
    };

    // Every status shown is a moment: the first may take the twin's port away, and each notes
    // whether the named unit is back, on its normal port, and selected.
    LabelLog statuses (page.getStatusLabel(), [&]
    {
        if (statusText() == "Rebooting into update mode" + ellipsis)
            reachMoment (flashConfirmed);

        return named.isPluggedIn() && ! named.isInUpdateMode() && h.state().getInputIdentifier() == named.getIdentifier();
    });

    // The other models' ports come and go all through the flash.
    const auto listener = h.backend.addSentListener ([&] (const juce::String&, const juce::MidiMessage& m)
    {
        const int command = m.getRawDataSize() >= 8 ? m.getRawData()[6] : never;

        if (! isUpdateFrame (command))
            return;

        reachMoment (command);

        for (auto* unit : otherModels)
            unit->isPluggedIn() ? unit->unplug() : unit->plugIn();
    });

    ASSERT_NE (pressStart(), nullptr);
    ASSERT_TRUE (confirmAndWait());
    h.backend.removeSentListener (listener);

    for (auto* unit : otherModels)
        unit->plugIn();

    h.settle();

    EXPECT_EQ (blocksOf (named), threeBlocks());
    EXPECT_EQ (named.countReceived ('|'), 1);
    EXPECT_GE (named.countReceived ('}'), 1);

    for (auto& unit : h.units)
    {
        if (unit.get() == &named)
            continue;

        SCOPED_TRACE (unit->getIdentifier());
        EXPECT_TRUE (unit->getBlocks().empty());

        for (int command : { 'z', '|', '}' })
            EXPECT_EQ (unit->countReceived ((juce::uint8) command), 0) << (char) command;
    }

    EXPECT_EQ (twin.isInUpdateMode(), c.twinInUpdateMode);

    const auto complete = statuses.texts.indexOf ("Upload complete");
    ASSERT_GE (complete, 0) << statuses.texts.joinIntoString (", ");
    EXPECT_TRUE (statuses.samples[(size_t) complete]) << "the named unit back and selected at the verdict";
    EXPECT_EQ (statusText(), "Upload complete");
    EXPECT_EQ (h.state().getInputIdentifier(), named.getIdentifier());
    ASSERT_TRUE (pumpUntil ([this] { return page.getDeviceRows()[3].value != "-"; }));
    EXPECT_EQ (page.getDeviceRows()[3].value, juce::String ("v3.0.0"));
}

INSTANTIATE_TEST_SUITE_P (Twins, FirmwarePageTwinTest, ::testing::Values (
    TwinCase { "twinWaitsInUpdateMode", true },
    TwinCase { "twinInUpdateModeDropsOutAsFlashIsConfirmed", true, flashConfirmed, 'z' },
    TwinCase { "twinRuns", false },
    // Gone as the image is verified, back as the flashed unit is told to restart.
    TwinCase { "runningTwinDropsOutAcrossTheRestart", false, 0x7F, '}' }
), [] (const ::testing::TestParamInfo<TwinCase>& p) { return std::string (p.param.name); });

//==============================================================================
/** One step of a flash whose acknowledgement meets a message thread held up by a busy computer
    (or an idle one: heldUntilMs 0). The unit takes answerAfterMs of its own, within the program's
    wait; a silent unit never acknowledges.
*/
struct BusyThreadCase
{
    std::string name;
    juce::uint8 letter;
    int occurrence;
    juce::uint32 answerAfterMs, waitMs, heldUntilMs;
    bool answers;
    juce::String status, percent;
    size_t blocksWhenSilent;   // the image's blocks the unit has by then: this step's included
};

void PrintTo (const BusyThreadCase& c, std::ostream* os)    { *os << c.name; }

using FirmwarePageBusyThreadTest = FirmwarePageCaseTest<BusyThreadCase>;

TEST_P (FirmwarePageBusyThreadTest, AnAcknowledgementThatCameInTimeCountsAsInTime)
{
    const auto& c = GetParam();
    auto& unit = readyToFlash();

    for (int i = 1; i < c.occurrence; ++i)
        unit.addFault (c.letter, Fault());

    unit.addFault (c.letter, c.answers ? Fault::heldBack() : Fault::dropped());
    MessageThreadStall stall (h.backend, h.clock, unit, c.letter, c.occurrence, { c.answerAfterMs, c.heldUntilMs });

    ASSERT_NE (pressStart(), nullptr);
    page.getConfirmDialog()->getConfirmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stall.hasHappened(); }));
    runTimersOnce (longestDeadlineCheckMs);   // the update's wait has looked at the clock since
    h.settle();
    const auto status = statusText();

    // A silent unit's wait runs out only as time passes; an answered flash needs none.
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (! c.answers && page.isBusy())
            h.clock.advance (500);

        return ! page.isBusy();
    }));

    h.settle();
    EXPECT_EQ (statusText(), c.status);
    EXPECT_EQ (page.getPercentLabel().getText(), c.percent);

    // A silent unit fails at the wait's end: once a thread held past it is let go, and not before.
    if (! c.answers)
        EXPECT_EQ (status == c.status, c.heldUntilMs > c.waitMs) << "shown when the thread was let go: " << status;

    // Each frame went as often as on an idle computer: no resend came of the held thread alone.
    EXPECT_EQ (unit.countReceived ('|'), 1);
    EXPECT_EQ (unit.getBlocks().size(), c.answers ? threeBlocks().size() : c.blocksWhenSilent);
    EXPECT_EQ (unit.isInUpdateMode(), ! c.answers);

    if (c.answers)
        EXPECT_EQ (h.state().getInputIdentifier(), unit.getIdentifier());
}

namespace
{
    /** The rows of one step: answered on an idle computer, answered with the thread held past the
        wait by a little and by 3 s; silent on an idle computer, held until just before the wait
        ends and just past it.
    */
    std::vector<BusyThreadCase> busyThreadRows (const char* step, juce::uint8 letter, int occurrence,
                                                juce::uint32 answerAfterMs, juce::uint32 waitMs,
                                                const juce::String& failure, const juce::String& percent,
                                                size_t blocksWhenSilent)
    {
        const struct { const char* row; juce::uint32 heldUntil; bool answers; } rows[] {
            { "AnsweredOnAnIdleComputer",             0,             true },
            { "AnsweredJustPastTheWait",              waitMs + 100,  true },
            { "Answered3SecondsPastTheWait",          waitMs + 3000, true },
            { "SilentOnAnIdleComputer",               0,             false },
            { "SilentHeldUntilJustBeforeTheWaitEnds", waitMs - 100,  false },
            { "SilentHeldPastTheWait",                waitMs + 100,  false },
        };

        std::vector<BusyThreadCase> cases;

        for (auto& r : rows)
        {
            cases.push_back ({ std::string (step) + r.row, letter, occurrence, answerAfterMs, waitMs, r.heldUntil, r.answers,
                               r.answers ? juce::String ("Upload complete") : failure, r.answers ? juce::String ("100%") : percent,
                               blocksWhenSilent });
        }

        return cases;
    }

    std::vector<BusyThreadCase> allBusyThreadRows()
    {
        std::vector<BusyThreadCase> all;

        for (auto rows : { busyThreadRows ("Erase",      '|',  1, 14000, FirmwareUpdate::eraseWaitMs, "Erase not acknowledged", "0%", 0),
                           busyThreadRows ("Block",      0x7E, 2, 500,   3000, "Upload failed" + dash + "bad block", "33%", 2),
                           busyThreadRows ("FinalBlock", 0x7F, 1, 6000,  8000, "Verification failed on device", "100%", 4) })
            all.insert (all.end(), rows.begin(), rows.end());

        return all;
    }
}

INSTANTIATE_TEST_SUITE_P (Steps, FirmwarePageBusyThreadTest, ::testing::ValuesIn (allBusyThreadRows()),
                          [] (const ::testing::TestParamInfo<BusyThreadCase>& p) { return p.param.name; });
