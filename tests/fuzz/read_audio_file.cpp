// libFuzzer target: the page's reading of an audio file (the import, the pool, drops and the
// earlier waveform panel all read through it), on the input written as a file and read under
// each format's extension in turn. Nothing may crash, leak, allocate without bound or hang:
// scripts/fuzz runs every target with a timeout, so a read that never returns is a finding. Every
// sample read must be a finite number, since nothing after the read checks.
#include "wavetable/codecs/SlotAudio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
    /** The formats, and the input's file under one name a format, in a temporary folder that goes
        with the process.
    */
    struct Reading
    {
        Reading()
        {
            formats.registerBasicFormats();
            folder.createDirectory();

            // JUCE hands a file only to the formats its extension names, so one name a format
            // reaches every reader. The names are hard links to one file, written once a run.
            input.create();

            for (auto* format : formats)
            {
                const auto name = folder.getChildFile ("input" + format->getFileExtensions()[0]);

                if (::link (input.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) != 0)
                    std::abort();

                files.add (name);
            }
        }

        ~Reading()  { folder.deleteRecursively(); }

        juce::AudioFormatManager formats;
        juce::File folder = scratchRoot().getNonexistentChildFile ("voltamire-fuzz-audio", {});
        juce::File input = folder.getChildFile ("input");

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

    // Not juce::FileOutputStream, which syncs the file to disk when it closes.
    {
        std::ofstream out (reading.input.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);

        if (! out)
            std::abort();
    }

    for (const auto& file : reading.files)
        if (const auto source = SlotAudio::readSource (reading.formats, file))
            if (! std::all_of (source->samples.begin(), source->samples.end(), [] (float s) { return std::isfinite (s); }))
                std::abort();

    return 0;
}
