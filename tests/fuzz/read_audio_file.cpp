// libFuzzer target: the page's reading of an audio file (the import, the pool, drops and the
// earlier waveform panel all read through it), on the input written as a file with each format's
// extension in turn. Nothing may crash, leak, allocate without bound or hang: scripts/fuzz runs
// every target with a timeout, so a read that never returns is a finding.
#include "wavetable/SlotAudio.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace
{
    /** The formats, and one file a format in a temporary folder that goes with the process. */
    struct Reading
    {
        Reading()
        {
            formats.registerBasicFormats();
            folder.createDirectory();

            // JUCE hands a file only to the formats its extension names, so one file a format
            // reaches every reader.
            for (auto* format : formats)
                files.add (folder.getChildFile ("input" + format->getFileExtensions()[0]));
        }

        ~Reading()  { folder.deleteRecursively(); }

        juce::AudioFormatManager formats;
        juce::File folder = scratchRoot().getNonexistentChildFile ("voltamire-fuzz-audio", {});

        /** Memory where there is a file system in it: a file rewritten thousands of times a second
            on a disk's file system is flushed each time it is cut back to nothing.
        */
        static juce::File scratchRoot()
        {
            const juce::File shared ("/dev/shm");
            return shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory);
        }
        juce::Array<juce::File> files;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Reading reading;

    for (const auto& file : reading.files)
    {
        // Not juce::FileOutputStream, which syncs the file to disk when it closes.
        {
            std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);

            if (! out)
                std::abort();
        }

        SlotAudio::readSource (reading.formats, file);
    }

    return 0;
}
