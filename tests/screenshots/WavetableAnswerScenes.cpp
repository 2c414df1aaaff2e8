// The WAVETABLE page answering a question after a read moved the selection: a file dropped on
// B2 · W3 while the read ran, confirmed in IMPORT OPTIONS once the unit's two waves in bank 2 had
// taken that slot out of use.

#include "device/SysExFrames.h"
#include "screenshots/Screenshots.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePage.h"

namespace
{
    const RegisterScreenshot importAfterRead ("wavetable-import-after-read-took-its-slot", []
    {
        ShellHarness h;
        auto& unit = h.connect (SimulatedUnit::Model::veloria);
        auto& page = h.shell->getWavetablePage();
        h.shell->showPage (VTMShell::PageKind::wavetable);
        awaitRequest (h, unit, SysExCommand::readControls);

        unit.setLayout ({ 4, { 4, 2, 4, 4 } });

        for (int slot = 0; slot < 16; ++slot)
        {
            if (slot % 4 >= unit.getLayout().waveCounts[(size_t) (slot / 4)])
                continue;

            // A ramp a little steeper in each slot, as a read from the unit brings it back.
            std::vector<juce::uint8> table (SimulatedUnit::tableSize);

            for (size_t i = 0; i < table.size() / 2; ++i)
            {
                const auto value = (int) ((i * (size_t) (24 + 4 * slot)) % 65536);
                table[2 * i] = (juce::uint8) (value & 0xff);
                table[2 * i + 1] = (juce::uint8) (value >> 8);
            }

            unit.fillSlot (slot, table);
        }

        // The directory's answer is lost, so the read waits for its resend while the file is dropped.
        unit.addFault (SysExCommand::directory, SimulatedUnit::Fault::dropped());
        page.readAllFromUnit();
        h.settle();

        const auto file = juce::File::createTempFile ("reed-a2.wav");
        {
            juce::AudioBuffer<float> tone (1, 9600);

            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * (float) i / 48000.0f));

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));

            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }

        const auto cell = WavetableLayout::Grid::cellOnPage (1, 3).getCentre();
        page.filesDropped ({ file.getFullPathName() }, cell.x, cell.y);
        h.expireUntil ([&page] { return ! page.isBusy(); });
        h.settle();

        if (auto* dialog = page.getImportDialog())
            dialog->dismiss (VTMDialog::confirm);

        pumpUntil ([&page] { return page.getImportDialog() == nullptr; });
        file.deleteFile();
        return snapshotWindow (h.showInWindow());
    });
}
