// FILES with a whole sample library: n files dropped into a pool of n, half of them listed already,
// while every other row is selected; then n rows selected across the longer pool and removed.
// Each is timed from the drop or the key to the list shown, the settings file saved included.
// Target: under 300 ms at n = 10,000 in a Release build, and time in proportion to n.
//
// Counters: rows after the change, and us_per_file, the time over n, which stays level while the
// time grows in proportion. Once the list takes a few MB, glibc's allocator hands large freed
// blocks back to the system and faults them in again on the next change, which puts a step into
// the removal's time between n = 20,000 and 40,000. Run with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=1073741824
// to see the times without it.

#include "support/BenchSupport.h"
#include "look/SettingsFile.h"
#include "wavetable/FilePoolPanel.h"

namespace
{
    /** Empty files with an audio extension in nested folders, as a library on disk: the pool asks
        the disk only whether a file is there, so their contents do not matter. Made once per run,
        in the benchmark's private home, which goes when the run ends.
    */
    juce::StringArray libraryFiles (int count)
    {
        static juce::StringArray made;
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Samples/Acoustic Kits");

        for (int i = made.size(); i < count; ++i)
        {
            const auto file = folder.getChildFile ("Kit " + juce::String (i / 200 + 1).paddedLeft ('0', 3))
                                    .getChildFile ("Hit " + juce::String (i).paddedLeft ('0', 6) + " (room mic).wav");
            file.create();
            made.add (file.getFullPathName());
        }

        return made;
    }

    /** The paths at the rows where keep holds. */
    juce::StringArray pathsWhere (const juce::StringArray& paths, const std::function<bool (int)>& keep)
    {
        juce::StringArray chosen;

        for (int row = 0; row < paths.size(); ++row)
            if (keep (row))
                chosen.add (paths[row]);

        return chosen;
    }

    struct PoolBench
    {
        using PanelStep = std::function<void (FilePoolPanel&)>;

        explicit PoolBench (int numListed) : n (numListed)
        {
            formats.registerBasicFormats();
            const auto library = libraryFiles (n + n / 2);
            listed = juce::StringArray (library.begin(), n);

            // Every other dropped file is listed already; the others are new.
            for (int i = 0; i < n; ++i)
                dropped.add (i % 2 == 0 ? listed[i] : library[n + i / 2]);
        }

        /** Each iteration makes a panel showing the n listed paths as stored, readies it, and times
            the change. The panel must then be as isRight wants it, and store what it shows.
        */
        void run (benchmark::State& state, const PanelStep& ready, const PanelStep& change,
                  const std::function<bool (FilePoolPanel&)>& isRight)
        {
            auto failed = false;
            int rows = 0;
            double totalMs = 0;

            for (auto _ : state)
            {
                writeSetting (FilePoolPanel::settingKey, listed.joinIntoString ("\n"));
                FilePoolPanel panel (look, formats);
                panel.setBounds (0, 0, 250, 308);
                ready (panel);

                const auto started = juce::Time::getMillisecondCounterHiRes();
                change (panel);
                const auto ms = juce::Time::getMillisecondCounterHiRes() - started;
                state.SetIterationTime (ms / 1000.0);
                totalMs += ms;

                rows = panel.getPaths().size();
                failed |= ! isRight (panel) || readSetting (FilePoolPanel::settingKey) != panel.getPaths().joinIntoString ("\n");
            }

            if (failed)
                state.SkipWithError ("the pool is not what the change should have made of it");

            state.SetComplexityN (n);
            state.counters["rows"] = rows;
            state.counters["us_per_file"] = totalMs * 1000.0 / (double) state.iterations() / n;
        }

        const int n;
        VTMLookAndFeel look;
        juce::AudioFormatManager formats;
        juce::StringArray listed, dropped;
    };
}

static void dropALibraryIntoALongPool (benchmark::State& state)
{
    PoolBench bench ((int) state.range (0));

    bench.run (state,
               [] (FilePoolPanel& panel) { panel.selectPaths (pathsWhere (panel.getPaths(), [] (int row) { return row % 2 == 0; })); },
               [&] (FilePoolPanel& panel) { panel.filesDropped (bench.dropped, 10, 10); },
               [n = bench.n] (FilePoolPanel& panel)
               {
                   return panel.getPaths().size() == n + n / 2 && panel.getList().getNumSelectedRows() == n / 2;
               });
}
BENCHMARK (dropALibraryIntoALongPool)->Arg (10000)->Arg (20000)->Arg (40000)->Iterations (5)->UseManualTime()
    ->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

static void removeRowsSelectedAcrossALongPool (benchmark::State& state)
{
    PoolBench bench ((int) state.range (0));

    // Two rows in every three of the pool the drop leaves, so the selection is n rows in many
    // separate ranges.
    bench.run (state,
               [&] (FilePoolPanel& panel)
               {
                   panel.addFiles (bench.dropped);
                   panel.selectPaths (pathsWhere (panel.getPaths(), [] (int row) { return row % 3 != 2; }));
               },
               [] (FilePoolPanel& panel) { panel.getList().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); },
               [n = bench.n] (FilePoolPanel& panel) { return panel.getPaths().size() == n / 2; });
}
BENCHMARK (removeRowsSelectedAcrossALongPool)->Arg (10000)->Arg (20000)->Arg (40000)->Iterations (5)->UseManualTime()
    ->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
