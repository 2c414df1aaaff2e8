// Dragging START across a longest-import source: per mouse event the handle moves (searching for
// the nearest zero crossing), the cycle is cut again from the new window, and what the drag changed
// is repainted: the columns the handle crossed and the overview. The search runs over a source with
// no crossing near the pointer.
#include "support/BenchSupport.h"
#include "support/VirtualMidiBackend.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/SlotAudio.h"

namespace
{
    struct DragBench
    {
        explicit DragBench (bool zeroCross)
        {
            page.setBounds (0, 0, 1180, 648);
            std::vector<float> samples ((size_t) SlotAudio::longestImport);

            // A slow sine: long stretches without a crossing make the snap search walk far.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 3.0 * (double) i / (double) samples.size());

            probe.setSamples (1, 1, std::move (samples));
            probe.setWindow (1, 1, 0.3f, 0.6f);
            probe.switches().setAutoZeroCross (zeroCross);
            probe.editor().showWholeSource();
        }

        void dragTo (float position, bool repaint)
        {
            auto changed = probe.editor().moveHandle (WavetableSlots::Edge::start, position);
            page.extractCycle (1, 1);

            if (! repaint)
                return;

            // What the drag repaints, as the window would ask for it.
            juce::Graphics g (image);
            changed.offsetAll (probe.editor().getPosition());
            g.reduceClipRegion (changed);
            page.paintEntireComponent (g, true);
        }

        VirtualMidiBackend backend;
        DeviceController controller { backend };
        WavetablePage page { controller };
        WavetablePageProbe probe { page };
        juce::Image image { juce::Image::ARGB, 1180, 648, true };
    };

    void dragStart (benchmark::State& state, bool zeroCross, bool repaint = true)
    {
        DragBench bench (zeroCross);
        int step = 0;

        for (auto _ : state)
            bench.dragTo (0.05f + 0.2f * (float) (step++ % 64) / 64.0f, repaint);
    }
}

static void dragHandleOnLongestSource (benchmark::State& state)             { dragStart (state, false); }
static void dragHandleSnappingToZeroCrossings (benchmark::State& state)     { dragStart (state, true); }
// The same without the repaint: what the handle and the new cycle cost by themselves.
static void snapAndCutWithoutRepaint (benchmark::State& state)              { dragStart (state, true, false); }

BENCHMARK (dragHandleOnLongestSource)->Unit (benchmark::kMillisecond);
BENCHMARK (dragHandleSnappingToZeroCrossings)->Unit (benchmark::kMillisecond);
BENCHMARK (snapAndCutWithoutRepaint)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
