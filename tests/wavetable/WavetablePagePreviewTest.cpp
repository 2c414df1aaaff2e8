#include "support/ControllerFixture.h"
#include "wavetable/WavetablePageProbe.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    using Mode = WavetablePage::PreviewMode;

    /** One block of the oscillator's output, as the audio thread would ask for it. */
    std::vector<float> renderBlock (WavetableOscSource& source, int samples)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + samples };
    }

    /** A cycle of one constant value, so that a mix shows each slot's share. */
    std::vector<float> flat (float value)
    {
        return std::vector<float> (1024, value);
    }
}

struct WavetablePagePreviewTest : public ControllerFixture
{
    WavetablePagePreviewTest()
    {
        for (int b = 0; b < 4; ++b)
            for (int w = 0; w < 4; ++w)
                probe.setCycle (b, w, flat ((float) (b * 4 + w) / 16.0f));

        probe.previewSource().prepareToPlay (256, 48000.0);
    }

    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };
};

TEST_F (WavetablePagePreviewTest, MorphMixesTheSlotsAroundXAndY)
{
    // Slot (b, w) holds (4b + w) / 16 everywhere, so the mix is the weighted sum of those values.
    struct Case { int banks; std::array<int, 4> waves; double x, y; float expected; };
    const Case cases[] {
        { 4, { 4, 4, 4, 4 }, 0.0, 0.5,  (4.0f + 8.0f) / 2.0f / 16.0f },          // banks 1 and 2 equally
        { 4, { 4, 4, 4, 4 }, 0.0, 1.0,  12.0f / 16.0f },                          // the top bank alone
        { 4, { 4, 4, 4, 4 }, 0.5, 0.0,  1.5f / 16.0f },                           // between waves 1 and 2
        { 2, { 3, 1, 4, 4 }, 1.0, 0.0,  2.0f / 16.0f },                           // the last wave in use
        { 2, { 3, 1, 4, 4 }, 0.7, 1.0,  4.0f / 16.0f },                           // a one-wave bank ignores X
        { 1, { 2, 4, 4, 4 }, 0.25, 0.9, 0.25f / 16.0f },                          // one bank ignores Y
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.banks) + " banks, x " + juce::String (c.x) + ", y " + juce::String (c.y));
        page->setBankCount (c.banks);
        page->applyWaveCounts (c.waves[0], c.waves[1], c.waves[2], c.waves[3]);
        probe.xFader().setValue (c.x, juce::dontSendNotification);
        probe.yFader().setValue (c.y, juce::dontSendNotification);
        page->updateMorph();

        ASSERT_EQ (probe.morphTable().size(), 1024u);
        EXPECT_NEAR (probe.morphTable()[0], c.expected, 1.0e-6f);
        EXPECT_NEAR (probe.morphTable()[1023], c.expected, 1.0e-6f);
    }
}

TEST_F (WavetablePagePreviewTest, PreviewAndPlayMorphPlayOnThisComputerAndSwitch)
{
    EXPECT_EQ (renderBlock (probe.previewSource(), 64), std::vector<float> (64, 0.0f));

    probe.previewButton().onClick();
    EXPECT_EQ (probe.previewMode(), Mode::slot);
    EXPECT_TRUE (probe.previewSource().isPlaying());
    EXPECT_EQ (probe.previewButton().getButtonText(), "STOP");
    EXPECT_EQ (probe.previewButton().getIcon(), VTMButton::Icon::stop);
    EXPECT_FLOAT_EQ (renderBlock (probe.previewSource(), 8)[0], probe.slot (1, 1).cycle[0] * WavetableOscSource::gain);
    EXPECT_FALSE (probe.unitPreviewActive()) << "no unit: PC is the only target";

    probe.playMorphButton().onClick();
    EXPECT_EQ (probe.previewMode(), Mode::morph);
    EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
    EXPECT_EQ (probe.previewButton().getIcon(), VTMButton::Icon::play);
    EXPECT_EQ (probe.playMorphButton().getButtonText(), "STOP");
    EXPECT_FLOAT_EQ (renderBlock (probe.previewSource(), 8)[0], probe.morphTable()[0] * WavetableOscSource::gain);

    // Choosing a target stops only a slot preview.
    probe.previewTarget().onChange (0);
    EXPECT_EQ (probe.previewMode(), Mode::morph);

    probe.playMorphButton().onClick();
    EXPECT_EQ (probe.previewMode(), Mode::off);
    EXPECT_FALSE (probe.previewSource().isPlaying());
    EXPECT_EQ (probe.playMorphButton().getButtonText(), "PLAY MORPH");
    EXPECT_EQ (renderBlock (probe.previewSource(), 64), std::vector<float> (64, 0.0f));

    probe.previewButton().onClick();
    probe.previewTarget().onChange (0);
    EXPECT_EQ (probe.previewMode(), Mode::off);
}

TEST_F (WavetablePagePreviewTest, AFaderMovedDuringTheMorphChangesTheSoundWithoutARestart)
{
    // A sine in every slot of bank 0 and its inverse in bank 1: Y sweeps the amplitude, not the phase.
    std::vector<float> sine (1024), inverse (1024);

    for (size_t i = 0; i < sine.size(); ++i)
    {
        sine[i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 1024.0f);
        inverse[i] = -sine[i];
    }

    page->setBankCount (2);

    for (int w = 0; w < 4; ++w)
    {
        probe.setCycle (0, w, sine);
        probe.setCycle (1, w, inverse);
    }

    probe.yFader().setValue (0.0, juce::sendNotificationSync);
    page->startPreview (Mode::morph);
    const auto before = renderBlock (probe.previewSource(), 300);

    probe.yFader().setValue (0.25, juce::sendNotificationSync);   // refreshes the playing morph
    const auto after = renderBlock (probe.previewSource(), 300);

    // The next sample continues the same sine at half the amplitude; a restart would begin at 0.
    const auto step = 1024.0 * WavetableOscSource::frequency / 48000.0;
    const auto expected = 0.5f * WavetableOscSource::gain
                        * std::sin (juce::MathConstants<float>::twoPi * (float) std::fmod (300.0 * step, 1024.0) / 1024.0f);

    EXPECT_NEAR (after[0], expected, 2.0e-3f);
    EXPECT_GT (std::abs (after[0]), 0.01f);
    EXPECT_NEAR (before[299], WavetableOscSource::gain * std::sin (juce::MathConstants<float>::twoPi
                                                                  * (float) std::fmod (299.0 * step, 1024.0) / 1024.0f), 2.0e-3f);
}

TEST_F (WavetablePagePreviewTest, EveryBlockPlaysOneWholeTableWhileSlotsAndFadersChangeFast)
{
    // A different level in every slot, none of them 0: a silent block, or one that mixes two
    // tables, shows as a block whose samples are not all one non-zero level.
    for (int b = 0; b < 4; ++b)
        for (int w = 0; w < 4; ++w)
            probe.setCycle (b, w, flat ((float) (b * 4 + w + 1) / 16.0f));

    struct Case { const char* name; Mode mode; std::function<void (int)> edit; };
    const Case cases[] {
        { "PREVIEW while slots are clicked", Mode::slot,
          [this] (int i) { probe.grid().onSlotClicked ((i / 4) % 4, i % 4); } },
        { "PLAY MORPH while X and Y move", Mode::morph,
          [this] (int i)
          {
              probe.xFader().setValue ((double) (i % 11) / 10.0, juce::sendNotificationSync);
              probe.yFader().setValue ((double) (i % 7) / 6.0, juce::sendNotificationSync);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page->startPreview (c.mode);

        auto& source = probe.previewSource();
        std::atomic<bool> done { false };
        std::atomic<int> blocks { 0 }, silent { 0 }, torn { 0 };

        // The audio device's thread, asking for small blocks back to back.
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 32);

            while (! done)
            {
                source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
                const auto* s = buffer.getReadPointer (0);

                if (buffer.getMagnitude (0, 0, 32) == 0.0f)
                    ++silent;
                else if (std::any_of (s, s + 32, [first = s[0]] (float v) { return std::abs (v - first) > 1.0e-5f; }))
                    ++torn;

                ++blocks;
            }
        });

        int edits = 0;
        const auto enough = repeatUntil ([&] { return blocks >= 100000 && edits >= 5000; },
                                         [&] { c.edit (edits++); });
        done = true;
        audio.join();

        EXPECT_TRUE (enough) << blocks << " blocks, " << edits << " edits";
        EXPECT_EQ (silent, 0);
        EXPECT_EQ (torn, 0);
        page->stopPreview();
    }
}

TEST_F (WavetablePagePreviewTest, AnAudioDeviceThatStopsLeavesThePreviewShownStopped)
{
    // The device stops on a thread of its own; the page hears of it on the message thread.
    const auto releaseOnAnotherThread = [this]
    {
        std::thread device ([this] { probe.previewSource().releaseResources(); });
        device.join();
    };

    for (auto mode : { Mode::slot, Mode::morph })
    {
        page->startPreview (mode);
        releaseOnAnotherThread();
        EXPECT_FALSE (probe.previewSource().isPlaying());

        EXPECT_TRUE (pumpUntil ([this] { return probe.previewMode() == Mode::off; }));
        EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
        EXPECT_EQ (probe.previewButton().getIcon(), VTMButton::Icon::play);
        EXPECT_EQ (probe.playMorphButton().getButtonText(), "PLAY MORPH");
    }

    // Started again before the news arrives: the new preview plays on and keeps its STOP.
    page->startPreview (Mode::slot);
    releaseOnAnotherThread();
    probe.playMorphButton().onClick();
    EXPECT_TRUE (pumpPosted());
    EXPECT_EQ (probe.previewMode(), Mode::morph);
    EXPECT_TRUE (probe.previewSource().isPlaying());
    EXPECT_EQ (probe.playMorphButton().getButtonText(), "STOP");
}
