// The WAVETABLE page: the factory set, a recording imported into the selected slot, a float
// recording with a damaged stretch imported, the file pool open, the pool after a large drop and
// removal, a drop whose file the pool refuses for a line break in its name, the import options,
// the question
// before a save replaces a file, a set saved under a name as long as the file system takes, one
// saved over a set whose extension is in capitals, a chosen file that has gone before it could
// be read, and long set names: in the OPEN SET question and on the status line once opened.

#include "screenshots/Screenshots.h"
#include "look/SettingsFile.h"
#include "wavetable/FilePoolPanel.h"
#include "device/SysExFrames.h"
#include "wavetable/WavetablePage.h"
#include "wavetable/codecs/WavetableSetFile.h"

#include <cmath>
#include <limits>

namespace
{
    /** A shell on the WAVETABLE page of a connected Veloria, with a folder for audio files. */
    struct WavetableScene
    {
        WavetableScene()
        {
            folder.createDirectory();
        }

        /** Builds the shell; what the page reads when it is built (the pool) is ready by then, and
            so is the unit's X/Y, which the page follows.
        */
        TestWindow& open()
        {
            h = std::make_unique<ShellHarness>();
            auto& unit = h->connect (SimulatedUnit::Model::veloria);
            h->shell->showPage (VTMShell::PageKind::wavetable);
            awaitRequest (*h, unit, SysExCommand::readControls);
            return h->showInWindow();
        }

        ~WavetableScene()
        {
            writeSetting (FilePoolPanel::settingKey, savedPool);
            folder.deleteRecursively();
        }

        WavetablePage& page()   { return h->shell->getWavetablePage(); }

        /** A real instrument note when one is installed, else a made-up reed-like tone. */
        juce::File recording()
        {
            const juce::File cello ("/usr/share/lmms/samples/instruments/cello01.ogg");

            if (cello.existsAsFile())
                return cello;

            return writeTone ("reed-a2.wav", 110.0);
        }

        /** A 16-bit WAV; with a damaged stretch, a 32-bit float one whose samples there are NaN,
            as a render that went wrong leaves them.
        */
        juce::File writeTone (const juce::String& name, double frequency, juce::Range<int> damaged = {})
        {
            auto file = folder.getChildFile (name);
            const int count = 96000;
            juce::AudioBuffer<float> buffer (1, count);

            for (int i = 0; i < count; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * frequency * i / 48000.0;
                const auto swell = std::min (1.0, i / 4800.0);
                buffer.setSample (0, i, (float) (swell * (0.5 * std::sin (phase) + 0.3 * std::sin (2.0 * phase + 0.4)
                                                          + 0.15 * std::sin (3.0 * phase + 1.1) + 0.08 * std::sin (5.0 * phase))));
            }

            for (int i = damaged.getStart(); i < damaged.getEnd(); ++i)
                buffer.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

            const auto bits = damaged.isEmpty() ? 16 : 32;
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, bits, {}, 0));

            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, count);

            return file;
        }

        juce::String savedPool = readSetting (FilePoolPanel::settingKey);
        juce::File folder = juce::File::createTempFile ("-wavetable-scenes");
        std::unique_ptr<ShellHarness> h;
    };
}

static const RegisterScreenshot factorySet ("wavetable-factory-set", []
{
    WavetableScene s;
    return snapshotWindow (s.open());
});

static const RegisterScreenshot importedRecording ("wavetable-imported-recording", []
{
    WavetableScene s;
    auto& window = s.open();
    s.page().importAudio (s.recording());
    return snapshotWindow (window);
});

static const RegisterScreenshot damagedRecording ("wavetable-damaged-recording", []
{
    // A stretch of samples that are no numbers, early in the tone: heard, and shown, as silence.
    WavetableScene s;
    auto& window = s.open();
    s.page().importAudio (s.writeTone ("crashed-render.wav", 110.0, { 9000, 12000 }));
    return snapshotWindow (window);
});

static const RegisterScreenshot poolOpen ("wavetable-file-pool", []
{
    WavetableScene s;
    auto missing = s.writeTone ("deleted-since.wav", 220.0);
    writeSetting (FilePoolPanel::settingKey,
                  juce::StringArray (s.writeTone ("bowed-low.wav", 98.0).getFullPathName(),
                                     s.writeTone ("reed-a2.wav", 110.0).getFullPathName(),
                                     missing.getFullPathName(),
                                     s.writeTone ("a-rather-long-name-for-a-field-recording-of-a-harmonium.wav", 146.8).getFullPathName())
                      .joinIntoString ("\n"));
    missing.deleteFile();

    auto& window = s.open();
    auto& pool = s.page().getFilePool();
    pool.setVisible (true);
    pool.getList().selectRow (1);
    return snapshotWindow (window);
});

static const RegisterScreenshot poolAfterLargeDrop ("wavetable-file-pool-large-drop", []
{
    // A sample library of 3,000 files dropped whole, then every third of them removed: the rest
    // in their order, two of them selected.
    WavetableScene s;
    juce::StringArray library;

    for (int i = 0; i < 3000; ++i)
    {
        auto file = s.folder.getChildFile ("Library").getChildFile (juce::String::formatted ("kit-%04d-snare.wav", i));
        file.create();
        library.add (file.getFullPathName());
    }

    writeSetting (FilePoolPanel::settingKey, {});
    auto& window = s.open();
    auto& pool = s.page().getFilePool();
    pool.setVisible (true);
    pool.addFiles (library);

    juce::StringArray everyThird;

    for (int i = 0; i < library.size(); i += 3)
        everyThird.add (library[i]);

    pool.selectPaths (everyThird);
    pool.removeSelectedFiles();
    pool.selectPaths ({ library[2993], library[2996] });   // near the end, where a drop leaves the view
    return snapshotWindow (window);
});

static const RegisterScreenshot poolRefusesALineBreak ("wavetable-file-pool-line-break", []
{
    // A download whose name holds a line break, dropped with another file: that one is added.
    WavetableScene s;
    writeSetting (FilePoolPanel::settingKey,
                  juce::StringArray (s.writeTone ("bowed-low.wav", 98.0).getFullPathName(),
                                     s.writeTone ("reed-a2.wav", 110.0).getFullPathName()).joinIntoString ("\n"));

    auto& window = s.open();
    auto& pool = s.page().getFilePool();
    pool.setVisible (true);
    pool.filesDropped ({ s.writeTone ("harmonium-drone.wav", 146.8).getFullPathName(),
                         s.writeTone ("field recording\nharbour at night.wav", 73.4).getFullPathName() }, 10, 10);
    return snapshotWindow (window);
});

static const RegisterScreenshot importOptions ("wavetable-import-options", []
{
    WavetableScene s;
    auto& window = s.open();
    s.page().requestImport (s.writeTone ("reed-a2.wav", 110.0));
    return snapshotWindow (window);
});

static const RegisterScreenshot replaceFile ("wavetable-replace-file", []
{
    // A set saved under a name typed without its extension, where a set of that name already is.
    WavetableScene s;
    auto& window = s.open();
    const auto sets = s.folder.getChildFile ("Evening sets");
    sets.createDirectory();
    sets.getChildFile ("warm pads.vtmwt").replaceWithText ("an earlier set");
    s.page().saveSetTo (sets.getChildFile ("warm pads"));
    return snapshotWindow (window);
});

static const RegisterScreenshot savedOverCapitals ("wavetable-saved-over-capitals", []
{
    // The chooser already asked before replacing "Bass.VTMWT": that file is the one written.
    WavetableScene s;
    auto& window = s.open();
    const auto chosen = s.folder.getChildFile ("Bass.VTMWT");
    chosen.replaceWithText ("an earlier set");
    s.page().saveSetTo (chosen);
    return snapshotWindow (window);
});

static const RegisterScreenshot fileGone ("wavetable-file-gone", []
{
    // Chosen, then moved away by another program before the page read it.
    WavetableScene s;
    auto& window = s.open();
    const auto going = s.writeTone ("going.wav", 110.0);
    going.deleteFile();
    s.page().requestImport (going);
    return snapshotWindow (window);
});

static const RegisterScreenshot savedUnderALongName ("wavetable-saved-long-name", []
{
    // 255 bytes with the extension, the most a file name may have.
    WavetableScene s;
    auto& window = s.open();
    const auto name = "Evening pads for the long winter concert, " + juce::String::repeatedString ("take ", 40) + "final13";
    s.page().saveSetTo (s.folder.getChildFile (name));
    return snapshotWindow (window);
});

static const RegisterScreenshot openSetLongName ("wavetable-open-set-long-name", []
{
    WavetableScene s;
    auto& window = s.open();
    const auto set = s.folder.getChildFile ("Veloria_evening_session_pads_bells_and_drones_take3_final_mix.vtmwt");
    writeWavetableSet (WavetableSet(), set);
    s.page().confirmOpenSet (set.getFullPathName());
    return snapshotWindow (window);
});

static const RegisterScreenshot openedLongName ("wavetable-opened-long-name", []
{
    // Two slots name audio that the file does not hold: the hint must show past the long name.
    WavetableScene s;
    auto& window = s.open();
    const auto set = s.folder.getChildFile ("Evening session pads, bells and drones recorded at the harbour on a windy night "
                                            "in late October, take three, final mix for the winter concert programme.vtmwt");
    juce::ZipFile::Builder builder;
    const juce::String manifest ("{ \"format\": \"vtm-wavetable-set\", \"version\": 2, \"bankCount\": 4, \"slots\": [ "
                                 "{ \"bank\": 0, \"wave\": 0, \"audio\": \"slots/B1_W0.flac\" }, "
                                 "{ \"bank\": 1, \"wave\": 1, \"audio\": \"slots/B2_W1.flac\" } ] }");
    builder.addEntry (new juce::MemoryInputStream (manifest.toRawUTF8(), manifest.getNumBytesAsUTF8(), true), 0,
                      "manifest.json", juce::Time::getCurrentTime());
    {
        juce::FileOutputStream out (set);
        builder.writeToStream (out, nullptr);
    }

    s.page().confirmOpenSet (set.getFullPathName());

    if (auto* dialog = s.page().getOpenSetDialog())
        dialog->dismiss (VTMDialog::confirm);

    pumpUntil ([&s] { return s.page().getOpenSetDialog() == nullptr; }, 1000);
    return snapshotWindow (window);
});
