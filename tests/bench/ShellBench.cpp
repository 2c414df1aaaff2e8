// Starting the program's window content: the shell with its look (the embedded fonts and art
// loaded afresh, as no other look is alive), the device link's first scan, the home view and the
// pages, and its first paint into an image of the window's size.

#include "shell/VTMShell.h"
#include "support/BenchSupport.h"
#include "support/ManualClock.h"
#include "support/VirtualMidiBackend.h"

static void makeShellAndPaintOnce (benchmark::State& state)
{
    ManualClock clock;
    VirtualMidiBackend backend;
    backend.addPortPair ("Veloria", "veloria");

    for (auto _ : state)
    {
        VTMShell shell (backend, clock);
        juce::Image image (juce::Image::ARGB, shell.getWidth(), shell.getHeight(), true);
        juce::Graphics g (image);
        shell.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (shell.getWidth() / 2, shell.getHeight() / 2));
    }
}

BENCHMARK (makeShellAndPaintOnce)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
