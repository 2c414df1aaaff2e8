// The WAVETABLE page talking to the unit: a slot previewed on it, the pad following its X/Y, an
// upload about half way, the slots after a read, and a set opened from a file.

#include "screenshots/Screenshots.h"
#include "wavetable/WavetablePage.h"
#include "wavetable/WavetableSetFile.h"

namespace
{
    using Fault = SimulatedUnit::Fault;

    /** A shell on the WAVETABLE page of one connected Veloria. */
    struct TransferScene
    {
        TransferScene()
        {
            h.shell->showPage (VTMShell::PageKind::wavetable);
        }

        /** The progress bar eases towards its value; a picture waits until it is there. */
        juce::Image snapshot()
        {
            auto& window = h.showInWindow();
            pumpFor (800);
            return snapshotWindow (window);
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
        pumpFor (400);
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot uploadingHalfWay ("wavetable-uploading-half-way", []
    {
        TransferScene s;
        s.unit.setAnswerDelay (2);
        s.page.uploadAllSlots();

        // Past half way the unit stops answering, so the page waits there.
        pumpUntil ([&s] { return s.unit.countReceived ('p') >= 64; }, 20000);
        s.unit.setDefaultFault ('p', Fault::dropped());
        s.h.settle();
        return s.snapshot();
    });

    const RegisterScreenshot afterRead ("wavetable-after-read", []
    {
        TransferScene s;
        s.page.uploadAllSlots();
        pumpUntil ([&s] { return ! s.h.controller().isBusy(); }, 20000);
        s.h.settle();

        s.page.setBankCount (2);
        s.page.readAllFromUnit();
        pumpUntil ([&s] { return ! s.h.controller().isBusy(); }, 20000);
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
}
