/*
 * Checks how audio gets into the wavetable page's slots, first in the sample functions and then in
 * the page built on them. The SlotAudio tests feed generated samples to those functions and
 * compare the results with values worked out by formula. The ImportTest tests write files to a
 * temporary folder, import them through the page and read slots, status line and dialog back
 * through a probe. An import lands in the selected slot, so a test selects first. Slots and status
 * line carry over from case to case within a test, which is why the loops reset the status before
 * importing.
 */
#include "support/ControllerFixture.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/SlotAudio.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace
{
    // The bytes go through fromUTF8 because juce::String's plain char constructor expects ASCII.
    // Status texts below are compared whole, so the spaces on both sides count.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // Each sample equals its own index, so whatever is read out of a ramp tells the position it
    // was read from. An interpolated read at 12.5 gives 12.5.
    std::vector<float> ramp (int n)
    {
        std::vector<float> v ((size_t) n);
        std::iota (v.begin(), v.end(), 0.0f);
        return v;
    }

    // A sine whose period is in samples and may be fractional. The harmonic multiplies only the
    // running part, so the phase is added in radians of the harmonic itself, not of the
    // fundamental.
    std::vector<float> periodic (int n, double period, double phase = 0.0, int harmonic = 1)
    {
        std::vector<float> v ((size_t) n);

        for (int i = 0; i < n; ++i)
            v[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * harmonic * i / period + phase);

        return v;
    }

    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Vectors of different lengths start at a difference no tolerance here allows, so a wrong
        // length fails even when the shared part matches. Two empty vectors count as equal.
        float worst = a.size() == b.size() ? 0.0f : 1.0e9f;

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));

        return worst;
    }
}

//==============================================================================
TEST (SlotAudio, ExtractCycleResamplesTheWindow)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        float start, end;
        // Gives the value wanted at each of the 1024 output positions, so a case states its
        // resampling as a formula instead of a table.
        std::function<float (int)> expected;
        float tolerance;
    };

    // Two whole periods of 500 samples, so the window from 0.5 to 1 is exactly the second one and
    // should come out as one sine over 1024 samples.
    const auto twoPeriods = periodic (1000, 500.0);

    // Start and end are fractions of the source. From 0 to 0.5 of 4096 samples is 2048, read in
    // steps of 2; of 100 samples it is 50, read in steps of 50/1024. In the case that ends with
    // the source, output 1023 would read at about 999.5 and need sample 1000, one past the last.
    // An empty window is widened to one sample, so position 5 of ten runs from 5 towards 6. The
    // tolerance is zero where reads fall on whole samples.
    const Case cases[] {
        { "window of exactly 1024 samples", ramp (2048), 0.0f, 0.5f, [] (int i) { return (float) i; }, 0.0f },
        { "window starting inside", ramp (4096), 0.25f, 0.5f, [] (int i) { return 1024.0f + (float) i; }, 0.0f },
        { "window of two cycles' length", ramp (4096), 0.0f, 0.5f, [] (int i) { return 2.0f * (float) i; }, 0.0f },
        { "window shorter than the cycle", ramp (100), 0.0f, 0.5f, [] (int i) { return (float) i * 50.0f / 1024.0f; }, 1.0e-4f },
        // Ending with the source: the last outputs read one window earlier, so the period closes.
        { "window ending at the end", twoPeriods, 0.5f, 1.0f,
          [] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * i / 1024.0); }, 2.0e-3f },
        { "window shorter than one sample", ramp (10), 0.5f, 0.5f, [] (int i) { return 5.0f + (float) i / 1024.0f; }, 1.0e-4f },
        { "no samples", {}, 0.0f, 1.0f, [] (int) { return 0.0f; }, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto cycle = SlotAudio::extractCycle (c.samples, c.start, c.end);
        // Stops the test on a wrong size, because the loop below indexes 1024 samples without
        // checking. An empty source must give a full cycle of zeros, not an empty vector.
        ASSERT_EQ (cycle.size(), 1024u) << c.name;

        float worst = 0.0f;

        for (int i = 0; i < 1024; ++i)
            worst = std::max (worst, std::abs (cycle[(size_t) i] - c.expected (i)));

        EXPECT_LE (worst, c.tolerance) << c.name;
    }
}

// The cycle is turned, not reshaped: an expected output is either the input itself or the same
// samples starting at another index, which is why the tolerance can be as tight as 1e-6.
TEST (SlotAudio, PhaseCorrectionStartsOnTheFundamentalsRisingEdge)
{
    const int n = 1000;
    const auto cosine = periodic (n, n, juce::MathConstants<double>::halfPi);
    // A cosine over 1000 samples crosses zero upwards at three quarters, index 750. The rotation
    // starts there and appends the first 750 samples, which gives a sine.
    std::vector<float> rotatedCosine (cosine.begin() + 750, cosine.end());
    rotatedCosine.insert (rotatedCosine.end(), cosine.begin(), cosine.begin() + 750);

    // The third harmonic outweighs the first: nothing moves.
    auto thirdStronger = periodic (n, n, 1.0, 3);
    // Added at 0.3 against a third harmonic of 1.0. Its phase of 0.4 means the fundamental does
    // not start on its rising edge, so a correction that ignored the balance would visibly move
    // the samples.
    const auto weakFirst = periodic (n, n, 0.4);

    for (size_t i = 0; i < thirdStronger.size(); ++i)
        thirdStronger[i] += 0.3f * weakFirst[i];

    struct Case { const char* name; std::vector<float> input, expected; };
    const Case cases[] {
        { "a cosine turns a quarter", cosine, rotatedCosine },
        { "a sine already starts rising", periodic (n, n), periodic (n, n) },
        { "a stronger third harmonic", thirdStronger, thirdStronger },
        { "three samples", { 1.0f, 0.0f, -1.0f }, { 1.0f, 0.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        auto samples = c.input;
        SlotAudio::correctPhase (samples);
        EXPECT_LE (largestDifference (samples, c.expected), 1.0e-6f) << c.name;
    }
}

TEST (SlotAudio, NormaliseOnlyWhatIsAboveTheThreshold)
{
    struct Case { float peak; float expectedPeak; };
    // The threshold itself is not above the threshold: a peak of 1e-6 stays, 2e-6 is raised to 1.
    // Silence stays at zero instead of being divided by its peak.
    const Case cases[] { { 0.5f, 1.0f }, { 1.0e-6f, 1.0e-6f }, { 2.0e-6f, 1.0f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        // The largest sample is negative, so the peak has to be taken by magnitude. Going by the
        // positive sample alone would scale the larger one to -2.
        std::vector<float> samples { 0.0f, -c.peak, c.peak * 0.5f };
        SlotAudio::normalise (samples);
        EXPECT_FLOAT_EQ (-samples[1], c.expectedPeak) << "peak " << c.peak;
        EXPECT_FLOAT_EQ (samples[2], c.expectedPeak * 0.5f) << "peak " << c.peak;
    }
}

// X runs along the waves of a bank and Y across the banks, each position scaled by the count less
// one. With four of each, 0.5 lands at 1.5, halfway between 1 and 2, so four slots get 0.5 * 0.5 =
// 0.25.
TEST (SlotAudio, MorphWeightsTwoBanksAndTwoWavesEach)
{
    struct Case { float x, y; int banks; std::array<int, 4> waves; std::vector<std::tuple<int, int, float>> weights; };
    // Each bank scales X by its own wave count: at X 1 a bank of three waves gives wave 2, and a
    // bank of one gives wave 0 whatever X is. With one bank Y has no effect. The last case goes
    // out of range everywhere: the position is held at the start and a count of 0 waves still
    // yields wave 0.
    const Case cases[] {
        { 0.5f, 0.5f, 4, { 4, 4, 4, 4 }, { { 1, 1, 0.25f }, { 1, 2, 0.25f }, { 2, 1, 0.25f }, { 2, 2, 0.25f } } },
        { 0.0f, 1.0f, 4, { 4, 4, 4, 4 }, { { 3, 0, 1.0f } } },
        { 1.0f, 0.0f, 2, { 3, 1, 4, 4 }, { { 0, 2, 1.0f } } },
        { 0.7f, 1.0f, 2, { 3, 1, 4, 4 }, { { 1, 0, 1.0f } } },
        { 0.25f, 0.9f, 1, { 2, 4, 4, 4 }, { { 0, 0, 0.75f }, { 0, 1, 0.25f } } },
        { 2.0f, -1.0f, 9, { 0, 4, 4, 4 }, { { 0, 0, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto weights = SlotAudio::morphWeights (c.x, c.y, c.banks, c.waves);
        // Starts at zero, so a case lists only the slots that sound and the loops below also prove
        // that the other slots get nothing.
        SlotAudio::SlotWeights expected {};

        for (const auto& [b, w, weight] : c.weights)
            expected[(size_t) b][(size_t) w] = weight;

        for (size_t b = 0; b < 4; ++b)
            for (size_t w = 0; w < 4; ++w)
                EXPECT_NEAR (weights[b][w], expected[b][w], 1.0e-6f) << "x " << c.x << " y " << c.y << " slot " << b << ", " << w;
    }
}

//==============================================================================
struct ImportTest : public ControllerFixture
{
    ImportTest()
    {
        page->setBounds (0, 0, 1180, 648);
        // With asking off, requestImport imports at once and opens no dialog. A test about the
        // dialog has to turn it on again.
        probe.setAskOnImport (false);
    }

    ImportFixtures files;
    // Declared after the files and before the probe: members go in reverse order, so the probe,
    // which refers to the page, goes first and the folder is deleted only after the page is gone.
    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };

    void select (int bank, int wave)
    {
        probe.select (bank, wave);
    }

    /** Lets a dialog's posted answer arrive. */
    void answer (VTMDialog& dialog, VTMDialog::Choice choice)
    {
        dialog.dismiss (choice);
        // The choice takes effect only once the message loop has run, so checks on the page belong
        // after this call. Fetch the dialog from the probe again afterwards instead of using the
        // old pointer.
        pumpFor (20);
    }
};

TEST_F (ImportTest, ReadsTheFirstChannelUpToTheLongestImport)
{
    struct Case { const char* name; int length; double rate; int channels; size_t expected; };
    // 960000 samples are cut to 524288, while 480000 fit and stay whole. The limit is counted in
    // samples, so the higher rate reaches it in the same ten seconds.
    const Case cases[] {
        { "10 s at 48 kHz", 480000, 48000.0, 1, 480000 },
        { "10 s at 96 kHz", 960000, 96000.0, 1, 524288 },
        { "stereo", 4800, 44100.0, 2, 4800 },
    };

    select (0, 2);

    for (const auto& c : cases)
    {
        const auto left = ImportFixtures::tone (441.0, c.rate, c.length);
        std::vector<std::vector<float>> channels { left };

        if (c.channels == 2)
            channels.push_back (std::vector<float> ((size_t) c.length, -0.75f));

        const auto file = files.write (juce::String (c.name).replace (" ", "_") + ".wav", channels, c.rate);
        page->importAudio (file);

        const auto& samples = probe.slot (0, 2).samples;
        // Has to stop the test when it fails, since the next line cuts the written tone to the
        // expected length.
        ASSERT_EQ (samples.size(), c.expected) << c.name;
        // The file holds 16 bits, one step of which is about 0.00003, so 0.0001 leaves room for
        // rounding and little more.
        EXPECT_LE (largestDifference (samples, std::vector<float> (left.begin(), left.begin() + (std::ptrdiff_t) c.expected)), 1.0e-4f) << c.name;
        EXPECT_EQ (probe.slot (0, 2).sampleRate, c.rate) << c.name;
        EXPECT_EQ (probe.slot (0, 2).source, file.getFullPathName()) << c.name;
    }
}

TEST_F (ImportTest, FramesOneCycleOrSaysWhyNot)
{
    // A fixed seed gives the same noise on each run, so the pitch search cannot pass one time and
    // fail the next.
    juce::Random random (7);
    std::vector<float> noise (48000);

    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;

    struct Case { const char* name; std::vector<float> samples; double period; juce::String text; juce::Colour colour; };
    // A period of 0 stands for a window over the whole source. The tone at 220 Hz repeats every
    // 48000 / 220 = 218.2 samples, so the case with 100 samples does not hold even one period.
    const Case cases[] {
        { "steady tone", ImportFixtures::tone (220.0, 48000.0, 48000), 48000.0 / 220.0, {}, Palette::green },
        { "silence", std::vector<float> (48000, 0.0f), 0.0, "The source is silent", Palette::amber },
        { "too short", ImportFixtures::tone (220.0, 48000.0, 100), 0.0, "No repeating cycle" + dash + "the whole source is one cycle", Palette::dimText },
        { "noise", noise, 0.0, "No steady pitch found" + dash + "set START/END by hand", Palette::amber },
    };

    select (3, 0);

    for (const auto& c : cases)
    {
        // Leaves a text and colour behind, so the empty text expected of the steady tone proves
        // that a good import clears the line.
        page->setStatus (false, 0.0f, "earlier text", Palette::red);
        probe.markOnUnit (3, 0);
        page->importAudio (files.writeMono (juce::String (c.name).replace (" ", "_") + ".wav", c.samples, 48000.0));

        const auto n = (float) probe.slot (3, 0).samples.size();
        // The window is kept as fractions of the source, so it is multiplied by the sample count
        // before being compared with a period in samples.
        const auto length = (probe.slot (3, 0).windowEnd - probe.slot (3, 0).windowStart) * n;

        if (c.period > 0.0)
            EXPECT_NEAR (length, c.period, 0.5) << c.name;
        else
            EXPECT_EQ (length, n) << c.name;

        EXPECT_EQ (probe.statusText(), c.text) << c.name;
        EXPECT_EQ (probe.statusColour(), c.colour) << c.name;
        EXPECT_TRUE (probe.slot (3, 0).touched) << c.name;
        EXPECT_FALSE (probe.slot (3, 0).onUnit) << c.name;
        EXPECT_EQ (probe.slot (3, 0).cycle, SlotAudio::extractCycle (probe.slot (3, 0).samples, probe.slot (3, 0).windowStart, probe.slot (3, 0).windowEnd));
    }

    // A running transfer keeps its status line.
    page->setStatus (true, 0.4f, "Uploading 16 slots...", Palette::amber);
    // Silence would otherwise put its own message on the line, as in the case above, so an
    // unchanged text shows that the import held it back.
    page->importAudio (files.writeMono ("quiet.wav", std::vector<float> (4800, 0.0f), 48000.0));
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");
    EXPECT_TRUE (probe.busy());
}

TEST_F (ImportTest, SamplesThatAreNoNumbersReadAsSilence)
{
    // A float recording can hold them where the render that made it went wrong.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto period = 48000.0 / 110.0;

    // A saw from -0.4 to 0.4 with 64 damaged samples from index 20000. That is well under one
    // period of 48000 / 110 = 436.4 samples, so the pitch must still be found around the gap.
    const auto damagedSaw = [period] (float damage)
    {
        std::vector<float> v (48000);

        for (size_t i = 0; i < v.size(); ++i)
        {
            const auto phase = (double) i / period;
            v[i] = 0.8f * (float) (phase - std::floor (phase)) - 0.4f;
        }

        std::fill_n (v.begin() + 20000, 64, damage);
        return v;
    };

    struct Case { const char* name; std::vector<float> samples; double period; juce::String text; };
    const Case cases[] {
        { "saw with 64 NaN", damagedSaw (nan), period, {} },
        { "saw with 64 +inf", damagedSaw (inf), period, {} },
        { "saw with 64 -inf", damagedSaw (-inf), period, {} },
        { "nothing but NaN", std::vector<float> (48000, nan), 0.0, "The source is silent" },
    };

    select (2, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page->setStatus (false, 0.0f, "earlier text", Palette::red);
        // Needs 32 bits: the integer formats cannot hold NaN or infinity, so the damage would not
        // reach the reader.
        page->importAudio (files.writeMono (juce::String (c.name).replace (" ", "_") + ".wav", c.samples, 48000.0, 32));

        auto expected = c.samples;
        std::replace_if (expected.begin(), expected.end(), [] (float s) { return ! std::isfinite (s); }, 0.0f);
        const auto& slot = probe.slot (2, 1);
        // Exact equality works because the float file keeps the samples as they are. It would also
        // catch a NaN left in place, as NaN never equals anything.
        EXPECT_EQ (slot.samples, expected);
        EXPECT_EQ (probe.statusText(), c.text);

        const auto n = (float) slot.samples.size();
        const auto length = (slot.windowEnd - slot.windowStart) * n;

        if (c.period > 0.0)
            EXPECT_NEAR (length, c.period, 0.5);
        else
            EXPECT_EQ (length, n);

        EXPECT_TRUE (std::all_of (slot.cycle.begin(), slot.cycle.end(), [] (float s) { return std::isfinite (s); }));
    }
}

TEST_F (ImportTest, AFailedReadLeavesTheSlotAsItWas)
{
    auto garbage = files.folder.getChildFile ("notes.wav");
    // Plain text under a WAV name: the extension alone must not be enough to pass as audio.
    garbage.replaceWithText ("these are words, not samples");

    // Frames too large for JUCE's reader, which would copy them zero bytes at a time, for ever.
    auto wide = files.writeBytes ("wide.wav", ImportFixtures::wavBytes (3000, 16, 48000 * 6000, 12000, juce::MemoryBlock (12000, true)));

    // A proper WAV with one channel and no samples. It opens but gives nothing to frame, so it is
    // reported like a file that cannot be decoded.
    auto empty = files.writeMono ("empty.wav", {}, 48000.0);

    select (1, 1);
    // These are copies, not references into the slot, so they still hold the old contents after an
    // import.
    const auto before = probe.slot (1, 1).samples;
    const auto beforeCycle = probe.slot (1, 1).cycle;
    const auto beforeSource = probe.slot (1, 1).source;

    // A file that is not there is no fault of its content, and is not called one.
    const std::pair<juce::File, juce::String> cases[] {
        { garbage, "Can't decode notes.wav" }, { wide, "Can't decode wide.wav" }, { empty, "Can't decode empty.wav" },
        { files.folder.getChildFile ("missing.flac"), "missing.flac is no longer there" },
    };

    for (const auto& [file, text] : cases)
    {
        // Sets a progress other than zero, to show below that an error changes text and colour but
        // leaves the progress where it was.
        page->setStatus (false, 0.3f, {}, Palette::green);
        page->importAudio (file);
        EXPECT_EQ (probe.statusText(), text);
        EXPECT_EQ (probe.statusColour(), Palette::red);
        EXPECT_EQ (probe.statusProgress(), 0.3f);
        EXPECT_EQ (probe.slot (1, 1).samples, before) << file.getFileName();
        EXPECT_EQ (probe.slot (1, 1).cycle, beforeCycle);
        EXPECT_EQ (probe.slot (1, 1).source, beforeSource);
        EXPECT_FALSE (probe.slot (1, 1).touched);
    }
}

TEST_F (ImportTest, ImportOptionsAskUntilToldNotTo)
{
    const auto file = files.writeMono ("tone.flac", ImportFixtures::tone (330.0, 48000.0, 9600), 48000.0);
    probe.setAskOnImport (true);
    select (0, 0);
    const auto before = probe.slot (0, 0).samples;

    // Cancel: nothing changes, whatever was flipped.
    page->requestImport (file);
    auto* dialog = probe.importDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->fileName, "tone.flac");
    EXPECT_TRUE (dialog->isVisible());
    // Clicks are given from the corner of the dialog's box. The corner is taken once and used for
    // the later dialogs too, so those must open in the same place.
    const auto row = dialog->getBoxBounds().getTopLeft();
    EXPECT_TRUE (dialog->bodyClicked (row + juce::Point<int> (30, 100)));
    EXPECT_TRUE (dialog->phaseCorrection);
    // bodyClicked tells whether the point hit an option. At this height x 214 is already outside,
    // so the click must change nothing.
    EXPECT_FALSE (dialog->bodyClicked (row + juce::Point<int> (214, 100)));
    answer (*dialog, VTMDialog::cancel);
    EXPECT_EQ (probe.importDialog(), nullptr);
    // The dialog flipped its own flag above; the page takes the options over only on OK.
    EXPECT_FALSE (probe.phaseCorrection());
    EXPECT_EQ (probe.slot (0, 0).samples, before);

    // OK with NORMALIZE and DON'T ASK AGAIN: imported with them, and the next import asks nothing.
    page->requestImport (file);
    dialog = probe.importDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->bodyClicked (row + juce::Point<int> (30, 130));
    dialog->bodyClicked (row + juce::Point<int> (213, 193));
    answer (*dialog, VTMDialog::confirm);
    EXPECT_TRUE (probe.normalise());
    EXPECT_FALSE (probe.askOnImport());
    ASSERT_EQ (probe.slot (0, 0).samples.size(), 9600u);
    float peak = 0.0f;

    for (auto s : probe.slot (0, 0).samples)
        peak = std::max (peak, std::abs (s));

    // The tone is written at a level of 0.5, so a peak of 1 can only come from normalising.
    EXPECT_FLOAT_EQ (peak, 1.0f);

    select (0, 1);
    page->requestImport (file);
    EXPECT_EQ (probe.importDialog(), nullptr);
    EXPECT_EQ (probe.slot (0, 1).samples.size(), 9600u);

    // The gear only shows the options, and its OK turns asking back on.
    page->requestImport (juce::File());
    // An empty file opens the dialog even though asking is off, and it shows the options as the
    // page has them, DON'T ASK AGAIN included.
    dialog = probe.importDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->fileName.isEmpty());
    EXPECT_TRUE (dialog->dontAskAgain);
    dialog->bodyClicked (row + juce::Point<int> (30, 170));
    answer (*dialog, VTMDialog::confirm);
    EXPECT_TRUE (probe.askOnImport());
    // The choice made in the earlier dialog survives this one.
    EXPECT_TRUE (probe.normalise());
}

TEST_F (ImportTest, BankAndWaveCounts)
{
    // BANK COUNT: clamped, the Y fader follows, the selection moves into the last bank in use.
    select (2, 3);
    // A count of 0 becomes 1 and 9 becomes 4. With one bank there is nothing to morph between, so
    // the Y fader is disabled.
    page->setBankCount (0);
    EXPECT_EQ (probe.slots().getBankCount(), 1);
    EXPECT_FALSE (probe.yFader().isEnabled());
    EXPECT_EQ (probe.slots().getSelectedBank(), 0);
    EXPECT_EQ (probe.slots().getSelectedWave(), 3);
    page->setBankCount (9);
    EXPECT_EQ (probe.slots().getBankCount(), 4);
    EXPECT_TRUE (probe.yFader().isEnabled());
    // Adding banks back does not restore the earlier selection of bank 2.
    EXPECT_EQ (probe.slots().getSelectedBank(), 0);

    // Taking a wave out keeps its audio; adding it back finds it there.
    const auto keptAudio = probe.slot (1, 3).samples;
    select (1, 3);
    page->setWaveCount (1, 2);
    EXPECT_EQ (probe.slots().getWaveCounts()[1], 2);
    // Wave 3 is no longer in use, so the selection falls back to the last wave left. Raising the
    // count moves it the other way, to the last wave added.
    EXPECT_EQ (probe.slots().getSelectedWave(), 1);
    EXPECT_EQ (probe.slot (1, 3).samples, keptAudio);
    EXPECT_FALSE (probe.slot (1, 3).touched);

    page->setWaveCount (1, 4);
    EXPECT_EQ (probe.slot (1, 3).samples, keptAudio);
    EXPECT_EQ (probe.slots().getSelectedWave(), 3);

    // An empty new wave starts as a copy of the one before it, changed here.
    probe.setSource (2, 3, {}, 0.0, {});
    page->setWaveCount (2, 1);
    // Emptied while out of use, so that adding them back finds no audio to keep and has to fill
    // them.
    probe.setSamples (2, 1, {});
    probe.setSamples (2, 2, {});
    probe.markOnUnit (2, 0);
    // Adds two waves in one call. Wave 2 copies wave 1, which must have been filled from wave 0 by
    // then, so the filling has to run upwards.
    page->setWaveCount (2, 3);
    EXPECT_EQ (probe.slot (2, 1).samples, probe.slot (2, 0).samples);
    EXPECT_EQ (probe.slot (2, 2).samples, probe.slot (2, 0).samples);
    EXPECT_EQ (probe.slot (2, 2).source, probe.slot (2, 0).source);
    EXPECT_EQ (probe.slot (2, 2).windowEnd, probe.slot (2, 0).windowEnd);
    EXPECT_EQ (probe.slot (2, 2).cycle, probe.slot (2, 0).cycle);
    EXPECT_TRUE (probe.slot (2, 2).touched);
    // The copies count as changed, but the wave they came from keeps its mark.
    EXPECT_TRUE (probe.slot (2, 0).onUnit);
    EXPECT_EQ (probe.slots().getSelectedBank(), 2);
    EXPECT_EQ (probe.slots().getSelectedWave(), 2);

    // The unit's counts: each clamped, the selection kept inside its bank.
    select (3, 3);
    // 0 becomes 1 and 9 becomes 4. Bank 3 gets three waves, so the selected wave 3 moves to 2
    // while the bank stays.
    page->applyWaveCounts (0, 9, 2, 3);
    EXPECT_EQ (probe.slots().getWaveCounts(), (std::array<int, 4> { 1, 4, 2, 3 }));
    EXPECT_EQ (probe.slots().getSelectedBank(), 3);
    EXPECT_EQ (probe.slots().getSelectedWave(), 2);
}

TEST_F (ImportTest, ApplySetTakesTheSlotsAndKeepsCountsAndSelection)
{
    WavetableSet set;
    // Differs from the page's four banks on purpose: applySet must take the slots and leave the
    // count alone.
    set.bankCount = 2;
    set.slots[1][2].samples = ramp (2048);
    set.slots[1][2].windowStart = 0.0f;
    set.slots[1][2].windowEnd = 0.5f;
    set.slots[1][2].source = "/somewhere/else.wav";
    set.slots[1][2].sampleRate = 44100.0;
    set.slots[1][2].touched = false;
    set.slots[0][0].touched = true;
    // Marks the slot beforehand, so the check below shows that the mark does not outlive the new
    // contents.
    probe.markOnUnit (1, 2);

    page->applySet (set);

    EXPECT_TRUE (set.slots[1][2].samples.empty()) << "moved, not copied";
    EXPECT_EQ (probe.slot (1, 2).samples.size(), 2048u);
    // The set carries samples and a window but no cycle; applying it works the cycle out. Half of
    // 2048 samples is 1024, read one for one.
    EXPECT_EQ (probe.slot (1, 2).cycle, ramp (1024));
    EXPECT_EQ (probe.slot (1, 2).source, "/somewhere/else.wav");
    EXPECT_EQ (probe.slot (1, 2).sampleRate, 44100.0);
    EXPECT_FALSE (probe.slot (1, 2).touched);
    EXPECT_FALSE (probe.slot (1, 2).onUnit);
    EXPECT_TRUE (probe.slot (0, 0).touched);
    // A slot without samples still gets a full cycle, all zeros.
    EXPECT_EQ (probe.slot (0, 0).cycle, std::vector<float> (1024, 0.0f));
    EXPECT_EQ (probe.slots().getBankCount(), 4);
    EXPECT_EQ (probe.slots().getSelectedBank(), 1);
}

TEST_F (ImportTest, ASteadyInstrumentNoteFramesOneCycleOfItsPitch)
{
    // These recordings come from the system, not from the test folder. Without the folder the test
    // is skipped, and a single missing file is passed over.
    const juce::File samples ("/usr/share/lmms/samples/instruments");

    if (! samples.isDirectory())
        GTEST_SKIP() << "the lmms-common samples are not installed";

    // Periods measured independently (autocorrelation of the decoded note, 44.1 kHz).
    struct Case { const char* name; double period; };
    const Case cases[] { { "flute01.ogg", 50.0 }, { "cello01.ogg", 607.0 } };

    for (const auto& c : cases)
    {
        const auto file = samples.getChildFile (c.name);

        if (! file.existsAsFile())
            continue;

        page->importAudio (file);
        const auto n = (double) probe.slot (1, 1).samples.size();
        const auto length = (probe.slot (1, 1).windowEnd - probe.slot (1, 1).windowStart) * n;
        // Two percent allows 1 sample on the flute's 50 and about 12 on the cello's 607, so a
        // window of half or twice the period fails.
        EXPECT_NEAR (length, c.period, c.period * 0.02) << c.name << ": " << probe.statusText();
        EXPECT_EQ (probe.slot (1, 1).sampleRate, 44100.0);
    }
}
