// The WAVETABLE page talking to the unit: a slot previewed on it, the pad following its X/Y, an
// upload about half way, an upload cut short by the unit being pulled out, a refused upload whose
// failure stays beside the preview that waited for it, the slots after a read, a read that kept
// slots swapped while it ran, a read that kept slots and counts (the page's longest words), a read
// of a unit left with one bank, the other unit chosen after an upload, an upload's result come back
// to from the Zandrel's pages, a set opened from a file, a damaged set refused, and the page come back to after it was
// left while the morph played.

#include "device/SysExFrames.h"
#include "screenshots/Screenshots.h"
#include "wavetable/WavetablePage.h"
#include "wavetable/codecs/WavetableSetFile.h"

#include <cmath>

namespace
{
    using Fault = SimulatedUnit::Fault;

    /** A shell on the WAVETABLE page of one connected Veloria. */
    struct TransferScene
    {
        /** The page follows the unit's X/Y from when it is shown; the first answer is in before a scene acts. */
        TransferScene()
        {
            h.shell->showPage (VTMShell::PageKind::wavetable);
            awaitRequest (h, unit, SysExCommand::readControls);
        }

        /** Lets the transfer that runs come to its end. */
        void awaitTransfer()
        {
            pumpUntil ([this] { return ! h.controller().isBusy(); }, 20000);
            h.settle();
        }

        juce::Image snapshot()
        {
            return snapshotWindow (h.showInWindow());
        }

        ShellHarness h;
        SimulatedUnit& unit = h.connect (SimulatedUnit::Model::veloria);
        WavetablePage& page = h.shell->getWavetablePage();
    };

    const RegisterScreenshot previewOnUnit ("wavetable-previewing-on-unit", []
    {
        TransferScene s;

        // VELORIA chosen as the preview target.
        for (auto* child : s.page.getChildren())
            if (auto* segments = dynamic_cast<SegmentedControl*> (child))
                segments->setSelectedIndex (1, false);

        s.page.startPreview (WavetablePage::PreviewMode::slot);
        pumpUntil ([&s] { return s.unit.isPreviewPlaying(); });
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot followingUnit ("wavetable-following-unit", []
    {
        TransferScene s;
        s.unit.setLayout ({ 2, { 4, 4, 4, 4 } });
        s.unit.setControlFlags (1);
        s.unit.setControls (3100, 2900);
        awaitRequest (s.h, s.unit, SysExCommand::readControls);
        return s.snapshot();
    });

    const RegisterScreenshot uploadingHalfWay ("wavetable-uploading-half-way", []
    {
        // The unit answers 65 chunks and no more, so the page waits half way; the manual clock keeps
        // the deadline of the unanswered one from passing.
        TransferScene s;
        s.unit.setAnswerDelay (2);
        s.unit.addFault (SysExCommand::storeTable, Fault(), 65);
        s.unit.setDefaultFault (SysExCommand::storeTable, Fault::dropped());
        s.page.uploadAllSlots();
        pumpUntil ([&s] { return s.unit.countReceived (SysExCommand::storeTable) > 65; }, 20000);
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot uploadUnplugged ("wavetable-upload-unit-unplugged", []
    {
        // The unit falls silent part way through and is gone by the time its silence ends the upload.
        TransferScene s;
        s.unit.addFault (SysExCommand::storeTable, Fault(), 20);
        s.unit.setDefaultFault (SysExCommand::storeTable, Fault::dropped());
        s.page.uploadAllSlots();
        pumpUntil ([&s] { return s.unit.countReceived (SysExCommand::storeTable) > 20; }, 20000);
        s.unit.unplug();
        s.h.expireUntil ([&s] { return ! s.page.isBusy(); });
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot uploadFailedPreviewPlaying ("wavetable-upload-failed-preview-playing", []
    {
        // PREVIEW on VELORIA pressed during UPLOAD ALL waits for it; the unit then refuses the layout.
        TransferScene s;
        s.unit.addFault (SysExCommand::setLayout, Fault::rejected());

        for (auto* child : s.page.getChildren())
            if (auto* segments = dynamic_cast<SegmentedControl*> (child))
                segments->setSelectedIndex (1, false);

        s.page.uploadAllSlots();
        s.page.startPreview (WavetablePage::PreviewMode::slot);
        pumpUntil ([&s] { return s.unit.isPreviewPlaying() && ! s.page.isBusy(); }, 20000);
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot afterRead ("wavetable-after-read", []
    {
        TransferScene s;
        s.page.uploadAllSlots();
        s.awaitTransfer();

        s.page.setBankCount (2);
        s.page.readAllFromUnit();
        s.awaitTransfer();
        return s.snapshot();
    });

    const RegisterScreenshot readKeptEdits ("wavetable-read-kept-edits", []
    {
        // Two slots swapped while the read waits for the unit's directory: they stay as swapped,
        // without the on-the-unit mark the others get.
        TransferScene s;
        s.page.uploadAllSlots();
        s.awaitTransfer();

        s.unit.addFault (SysExCommand::directory, Fault::dropped());
        s.page.readAllFromUnit();
        s.h.settle();
        s.page.editSlots ([] (WavetableSlots& slots) { slots.swap (0, 0, 1, 2); });
        s.h.expireUntil ([&s] { return ! s.page.isBusy(); });
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot readOneBankLeft ("wavetable-read-one-bank-left", []
    {
        // After UPLOAD ALL the unit loses banks 2 to 4 behind the page's back: only bank 1 keeps
        // its marks, the others their cycles.
        TransferScene s;
        s.page.uploadAllSlots();
        s.awaitTransfer();

        for (int slot = 4; slot < 16; ++slot)
            s.unit.eraseSlot (slot);

        s.page.readAllFromUnit();
        s.awaitTransfer();
        return s.snapshot();
    });

    const RegisterScreenshot otherUnitAfterUpload ("wavetable-other-unit-after-upload", []
    {
        // The first Veloria got every slot; the second, chosen in the picker, got nothing.
        TransferScene s;
        auto& other = s.h.addUnit (SimulatedUnit::Model::veloria, "Veloria", "second");
        s.h.rescan();
        s.page.uploadAllSlots();
        s.awaitTransfer();

        s.h.shell->getUnitPicker().onUnitChosen (other.getIdentifier());
        awaitRequest (s.h, other, SysExCommand::readControls);
        return s.snapshot();
    });

    const RegisterScreenshot resultKeptAcrossAnotherModel ("wavetable-upload-result-after-zandrel", []
    {
        // UPLOAD ALL ended while the Zandrel's CONFIG page was open: back on the Veloria, its
        // result and marks are still there.
        TransferScene s;
        s.h.addUnit (SimulatedUnit::Model::zandrel);
        s.h.rescan();
        s.page.uploadAllSlots();
        s.h.open ("zandrel");
        s.h.shell->showPage (VTMShell::PageKind::config);
        s.awaitTransfer();

        s.h.open ("veloria");
        s.h.shell->showPage (VTMShell::PageKind::wavetable);
        awaitRequest (s.h, s.unit, SysExCommand::readControls);
        return s.snapshot();
    });

    const RegisterScreenshot readKeptSlotsAndCounts ("wavetable-read-kept-slots-and-counts", []
    {
        // The longest words the page has of its own: a read of an incomplete set that kept three
        // slots and the counts changed while it waited for the unit's directory.
        TransferScene s;
        s.unit.setLayout ({ 4, { 4, 4, 4, 4 } });

        // Each slot a sine with a harmonic of its own, as 16-bit values around the middle.
        for (int slot = 0; slot < 15; ++slot)
        {
            std::vector<juce::uint8> table (2048);

            for (int i = 0; i < 1024; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * i / 1024.0;
                const auto value = (int) (32768.0 + 20000.0 * std::sin (phase) + 9000.0 * std::sin ((2 + slot % 5) * phase));
                table[(size_t) (2 * i)] = (juce::uint8) (value & 0xff);
                table[(size_t) (2 * i + 1)] = (juce::uint8) (value >> 8);
            }

            s.unit.fillSlot (slot, table);
        }

        s.unit.addFault (SysExCommand::directory, Fault::dropped());
        s.page.readAllFromUnit();
        s.h.settle();

        s.page.editSlots ([] (WavetableSlots& slots)
        {
            for (const auto& [bank, wave] : { std::pair { 0, 1 }, { 1, 2 }, { 2, 3 } })
                slots.setWindow (bank, wave, 0.125f, 0.625f);
        });

        s.page.setWaveCount (3, 3);
        s.h.expireUntil ([&s] { return ! s.page.isBusy(); });
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot setOpened ("wavetable-set-opened", []
    {
        TransferScene s;
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("scene-" + juce::Uuid().toString()).getChildFile ("Strings and reeds.vtmwt");
        file.getParentDirectory().createDirectory();

        // A set of two banks: bank 1 holds the factory waves in reverse, bank 2 three of them.
        WavetableSet set = loadFactoryWavetableSet();
        std::swap (set.slots[0][0], set.slots[0][3]);
        std::swap (set.slots[0][1], set.slots[0][2]);
        set.bankCount = 2;
        set.waveCounts = { 4, 3, 4, 4 };
        writeWavetableSet (set, file);

        s.page.confirmOpenSet (file.getFullPathName());
        pumpFor (50);

        for (auto* child : s.h.shell->getChildren())
            if (auto* dialog = dynamic_cast<VTMDialog*> (child))
                dialog->dismiss (VTMDialog::confirm);

        pumpFor (200);
        auto image = s.snapshot();
        file.getParentDirectory().deleteRecursively();
        return image;
    });

    const RegisterScreenshot damagedSetRefused ("wavetable-damaged-set-refused", []
    {
        // A saved set with 400 bytes scrambled in the middle, where a slot's audio lies: the page
        // refuses it and keeps the factory waves.
        TransferScene s;
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("scene-" + juce::Uuid().toString()).getChildFile ("damaged.vtmwt");
        file.getParentDirectory().createDirectory();
        writeWavetableSet (loadFactoryWavetableSet(), file);

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        juce::Random noise (5);

        for (auto i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 400; ++i)
            static_cast<juce::uint8*> (bytes.getData())[i] ^= (juce::uint8) (1 + noise.nextInt (255));

        file.replaceWithData (bytes.getData(), bytes.getSize());
        s.page.confirmOpenSet (file.getFullPathName());
        pumpFor (50);

        for (auto* child : s.h.shell->getChildren())
            if (auto* dialog = dynamic_cast<VTMDialog*> (child))
                dialog->dismiss (VTMDialog::confirm);

        pumpFor (200);
        auto image = s.snapshot();
        file.getParentDirectory().deleteRecursively();
        return image;
    });

    const RegisterScreenshot backAfterMorph ("wavetable-back-after-morph", []
    {
        // PLAY MORPH on this computer, then CONFIG and WAVETABLE again: the morph stopped when the
        // page went, and both preview buttons offer to play.
        TransferScene s;
        s.page.startPreview (WavetablePage::PreviewMode::morph);
        s.h.shell->showPage (VTMShell::PageKind::config);
        s.h.settle();
        s.h.shell->showPage (VTMShell::PageKind::wavetable);
        awaitRequest (s.h, s.unit, SysExCommand::readControls);
        return s.snapshot();
    });
}
