/*
 * Drives a wavetable page with simulated drags, key presses and drop calls, then reads the outcome
 * back through a probe. The fixture hosts a real page in a test window, so window drags pass
 * through the page's own mouse handling, while drop and tooltip checks call the page or probe
 * directly. Points are in page coordinates, taken from the layout helpers or written as fixed
 * numbers. Dialog answers and pool imports arrive later, so those steps pump the message loop
 * before checking. Steps within a test build on the slots, selection and view left by earlier
 * steps.
 */
#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/WavetableSetFile.h"

namespace
{
    using Kind = SlotGrid::Part;
    // The two escaped bytes are a middle dot in UTF-8, hence fromUTF8 rather than a plain literal.
    // The text ends in W so that a wave number can be appended directly.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 W");

    /** A second of a 220 Hz sine as a 16-bit WAV file. */
    juce::File writeSine (const juce::File& file)
    {
        juce::AudioBuffer<float> buffer (1, 48000);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 48000.0f));

        // An output stream on an existing file starts at its end, so an old file must go first or
        // the new WAV data would land behind it.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. Both are destroyed when the function returns,
        // which completes the header and closes the file before the caller uses it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    juce::Point<int> centreOf (int bank, int wave)
    {
        return slotCellOnPage (bank, wave).getCentre();
    }
}

struct WavetablePageMouseTest : public ControllerFixture
{
    // The folder must exist before a test writes into it. The page gets the same size as its
    // window, so a point in one is the same point in the other.
    WavetablePageMouseTest()
    {
        folder.createDirectory();
        probe.setAskOnImport (false);
        page->setBounds (0, 0, 1180, 648);
        window = std::make_unique<TestWindow> (*page, 1180, 648);
    }

    ~WavetablePageMouseTest() override
    {
        // The window refers to the page, so it goes first. The page follows before the folder is
        // deleted and while the base fixture's controller still exists. The probe's reference is
        // dead from then on and must not be used.
        window.reset();
        page.reset();
        folder.deleteRecursively();
    }

    /** Lets the MOVE SLOT dialog's answer arrive. */
    void answerMove (VTMDialog::Choice choice)
    {
        // A failed ASSERT returns from this helper only, not from the calling test. It also keeps
        // the next line from dereferencing a null dialog.
        ASSERT_NE (probe.moveDialog(), nullptr);
        probe.moveDialog()->dismiss (choice);
        pumpUntil ([this] { return probe.moveDialog() == nullptr; });
    }

    /** The editor x of a source position of the selected slot. */
    int editorXOf (float position)
    {
        // The result depends on the current zoom and pan, so work it out after the view is set and
        // again after any change to it.
        return juce::roundToInt (wellXOnPage (position, probe.viewStart(), probe.viewEnd()));
    }

    // The random name gives each fixture its own folder, so tests running side by side cannot
    // delete each other's files.
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drops-" + juce::Uuid().toString()) };
    // Declaration order matters here: the probe's initialiser dereferences the page, so the page
    // has to come before it.
    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };
    std::unique_ptr<TestWindow> window;
};

TEST_F (WavetablePageMouseTest, APressOnASlotSelectsItOrStartsAMove)
{
    const auto b1w0 = WavetableSlots::slotLabel (0, 0), b1w1 = WavetableSlots::slotLabel (0, 1);

    // Under 6 px it is a click; at 6 px over nothing it is a drag that ends in nothing.
    window->drag (centreOf (0, 2), centreOf (0, 2) + juce::Point<int> (3, 4));
    // The offset (3, 4) is exactly 5 px long, just under the threshold, so the press counts as a
    // click and selects wave 2.
    EXPECT_EQ (probe.slots().getSelectedBank(), 0);
    EXPECT_EQ (probe.slots().getSelectedWave(), 2);

    window->drag (centreOf (0, 0), { 230, 600 });
    // Slot 0 was pressed but wave 2 stays selected: a press that turns into a drag does not select
    // the slot it began on.
    EXPECT_EQ (probe.slots().getSelectedWave(), 2);
    EXPECT_EQ (probe.moveDialog(), nullptr);

    // Onto its own cell: no dialog.
    window->drag (centreOf (0, 0), centreOf (0, 0) + juce::Point<int> (30, 0));
    // 30 px is well past the click threshold, so this is a real drag, and it is the shared cell
    // that keeps the dialog away.
    EXPECT_EQ (probe.moveDialog(), nullptr);

    // Plain auto keeps values rather than references, so these still hold the old cycles after the
    // swap changes the slots.
    const auto a = probe.slot (0, 0).cycle, b = probe.slot (0, 1).cycle;
    // Both flags are set beforehand so that finding them cleared after the swap proves that the
    // swap cleared them.
    probe.markOnUnit (0, 0);
    probe.markOnUnit (0, 1);
    window->drag (centreOf (0, 0), centreOf (0, 1));
    ASSERT_NE (probe.moveDialog(), nullptr);
    EXPECT_EQ (probe.moveDialog()->getTitle(), "MOVE SLOT");
    EXPECT_EQ (probe.moveDialog()->getMessage(), "Swap " + b1w0 + " and " + b1w1 + ", or copy " + b1w0 + " onto " + b1w1 + "?");
    EXPECT_EQ (probe.moveDialog()->getSubMessage(), "COPY replaces " + b1w1 + ". Changed slots reach the unit with the next upload.");
    // The drop highlight ends with the drag, although the dialog is still waiting for its answer.
    EXPECT_EQ (probe.grid().getDropTarget().part, Kind::none);

    answerMove (VTMDialog::cancel);
    EXPECT_EQ (probe.slot (0, 0).cycle, a);

    window->drag (centreOf (0, 0), centreOf (0, 1));
    // In this dialog confirm means swap and alternative, used further down, means copy. Either one
    // moves the selection to the slot dropped on.
    answerMove (VTMDialog::confirm);
    EXPECT_EQ (probe.slot (0, 0).cycle, b);
    EXPECT_EQ (probe.slot (0, 1).cycle, a);
    EXPECT_FALSE (probe.slot (0, 0).onUnit || probe.slot (0, 1).onUnit);
    EXPECT_TRUE (probe.slot (0, 0).touched && probe.slot (0, 1).touched);
    EXPECT_EQ (probe.slots().getSelectedWave(), 1);
    EXPECT_EQ (probe.statusText(), "Swapped " + b1w0 + " and " + b1w1);
    EXPECT_EQ (probe.statusColour(), Palette::green);

    // A copy during an upload changes the slots and the selection but not the status line.
    page->setStatus (true, 0.5f, "Uploading 16 slots...", Palette::amber);
    // The source must start untouched, or the later check that copying leaves its flags alone
    // would prove nothing.
    ASSERT_FALSE (probe.slot (2, 2).touched);
    probe.markOnUnit (2, 2);
    window->drag (centreOf (2, 2), centreOf (3, 3));
    answerMove (VTMDialog::alternative);
    EXPECT_EQ (probe.slot (3, 3).cycle, probe.slot (2, 2).cycle);
    EXPECT_EQ (probe.slot (3, 3).samples, probe.slot (2, 2).samples);
    EXPECT_TRUE (probe.slot (2, 2).onUnit) << "the copied slot keeps its flags";
    EXPECT_FALSE (probe.slot (2, 2).touched);
    EXPECT_TRUE (probe.slot (3, 3).touched);
    EXPECT_EQ (probe.slots().getSelectedBank(), 3);
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");
}

TEST_F (WavetablePageMouseTest, HandlesKeepFourSamplesApartAndSnapToZeroCrossings)
{
    probe.select (0, 0);
    std::vector<float> samples (100, 0.5f);
    samples[10] = -0.5f;
    probe.setSamples (0, 0, samples);
    probe.setWindow (0, 0, 0.3f, 0.8f);
    probe.editor().showWholeSource();

    probe.switches().setAutoZeroCross (true);
    window->drag ({ editorXOf (0.3f), 200 }, { editorXOf (0.12f), 200 });
    // The one negative sample makes crossings at 9.5 and 10.5. The drop at 0.12 is sample 12,
    // which is 1.5 from the nearer one, so START lands on 10.5 / 100 = 0.105.
    EXPECT_NEAR (probe.slot (0, 0).windowStart, 10.5f / 100.0f, 1.0e-5f);
    EXPECT_FALSE (probe.slot (0, 0).onUnit);
    EXPECT_TRUE (probe.slot (0, 0).touched) << "the cycle is cut again on release";

    // END dragged onto START stops 4 samples after it.
    probe.switches().setAutoZeroCross (false);
    // START is at 0.105 by now, so END, though dragged to 0, should stop at 0.105 + 0.04 = 0.145.
    // Snapping is off because it could move END away from that exact limit.
    window->drag ({ editorXOf (0.8f), 200 }, { editorXOf (0.0f), 200 });
    EXPECT_NEAR (probe.slot (0, 0).windowEnd - probe.slot (0, 0).windowStart, 4.0f / 100.0f, 1.0e-5f);

    // Locked, the same press zooms and pans instead.
    probe.switches().setWindowLocked (true);
    const auto start = probe.slot (0, 0).windowStart;
    window->drag ({ editorXOf (start), 200 }, { editorXOf (start), 300 });
    EXPECT_EQ (probe.slot (0, 0).windowStart, start);
    EXPECT_LT (probe.viewEnd() - probe.viewStart(), 1.0f);

    // A slot of one sample keeps the whole source.
    probe.switches().setWindowLocked (false);
    // One sample cannot hold two handles 4 samples apart, so the window has to fall back to 0 to 1
    // whichever handle is dragged.
    probe.setSamples (0, 0, { 0.2f });
    probe.setWindow (0, 0, 0.2f, 0.6f);
    // The locked drag above left the view zoomed in, so it is reset before new handle positions
    // are worked out.
    probe.editor().showWholeSource();
    window->drag ({ editorXOf (0.2f), 200 }, { editorXOf (0.5f), 200 });
    window->drag ({ editorXOf (0.6f), 200 }, { editorXOf (0.3f), 200 });
    EXPECT_EQ (probe.slot (0, 0).windowStart, 0.0f);
    EXPECT_EQ (probe.slot (0, 0).windowEnd, 1.0f);
}

TEST_F (WavetablePageMouseTest, AHandleDragRepaintsAllThatItChangesAndNoMore)
{
    std::vector<float> sine (4096);

    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin (juce::MathConstants<float>::twoPi * 7.0f * (float) i / (float) sine.size());

    probe.select (0, 0);
    probe.setSamples (0, 0, sine);
    probe.setWindow (0, 0, 0.3f, 0.31f);
    probe.editor().showWholeSource();
    // This picture is carried through all the moves and only patched, so an area that one move
    // fails to report stays wrong and shows up in the comparison.
    auto image = renderComponent (*page);

    // Each move is painted over the last picture in only the areas it names, the way the window
    // would ask: the result is the whole page painted afresh, but for a level or two where a
    // stroke meets the edge of an area. A narrow window brings the marker.
    struct Move { WavetableSlots::Edge edge; float position; };
    // The window's width goes 0.11, 0.005, 0.595, 0.005, 0.31, switching between narrow and wide
    // in both directions. The narrowest is about 20 of the 4096 samples, so the 4-sample limit
    // never alters a move.
    const Move moves[] { { WavetableSlots::Edge::start, 0.2f }, { WavetableSlots::Edge::start, 0.305f },
                         { WavetableSlots::Edge::end, 0.9f },   { WavetableSlots::Edge::end, 0.31f },
                         { WavetableSlots::Edge::start, 0.0f } };

    for (const auto& move : moves)
    {
        auto changed = probe.editor().moveHandle (move.edge, move.position);
        ASSERT_FALSE (changed.isEmpty());
        EXPECT_LT (changed.getBounds().getWidth(), probe.editor().getWidth()) << "no more than the columns crossed";
        // moveHandle answers in the editor's coordinates, but the page is what gets painted, so
        // the areas are shifted by the editor's place in it.
        changed.offsetAll (probe.editor().getPosition());

        {
            // The inner scope ends the Graphics object, and with it any pending drawing, before
            // the image's pixels are read.
            juce::Graphics g (image);
            g.reduceClipRegion (changed);
            page->paintEntireComponent (g, true);
        }

        const auto whole = renderComponent (*page);
        int differing = 0;

        // Every pixel of the page is compared, not just the reported areas, since a missed change
        // would lie outside them. The last argument is the tolerance for stroke edges.
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += pixelIs (image, x, y, whole.getPixelAt (x, y), 2) ? 0 : 1;

        EXPECT_EQ (differing, 0) << "after moving to " << move.position;
    }
}

TEST_F (WavetablePageMouseTest, KeysZoomNoCloserThanSixteenSamplesAndPanInsideTheSource)
{
    // There is no select call here: the test counts on slot (1, 1) being the one the editor shows
    // at the start.
    probe.setSamples (1, 1, std::vector<float> (1024, 0.1f));
    probe.editor().showWholeSource();
    // Key presses sent to the window go to the focused component, so the page needs the focus
    // first.
    page->grabKeyboardFocus();

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (window->pressKey (juce::KeyPress ('+', 0, '+')));

    // The floor is 16 / 1024 = 0.015625 of the source. All 12 presses must report the key as
    // handled, even any made once the floor is reached.
    EXPECT_NEAR (probe.viewEnd() - probe.viewStart(), 16.0f / 1024.0f, 1.0e-6f);

    for (int i = 0; i < 200; ++i)
        window->pressKey (juce::KeyPress (juce::KeyPress::rightKey));

    EXPECT_NEAR (probe.viewEnd(), 1.0f, 1.0e-5f);

    // The view sits against the right end. Growing from 16 to 32 samples about its centre would
    // run 8 samples past the source, so it has to shift left as it widens.
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('-', 0, '-')));
    EXPECT_NEAR (probe.viewEnd() - probe.viewStart(), 32.0f / 1024.0f, 1.0e-6f);
    EXPECT_LE (probe.viewEnd(), 1.0f);

    EXPECT_TRUE (window->pressKey (juce::KeyPress ('0', 0, '0')));
    EXPECT_EQ (probe.viewStart(), 0.0f);
    EXPECT_EQ (probe.viewEnd(), 1.0f);
    // An unknown key must return false, which leaves it free for other key handlers.
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('q', 0, 'q')));

    // A source shorter than 16 samples is always shown whole.
    probe.setSamples (1, 1, std::vector<float> (10, 0.1f));
    // A 16-sample floor would be 1.6 times this 10-sample source, so the width is held at 1
    // whatever zoom is asked for.
    probe.editor().zoomView (0.5f, 0.01f);
    EXPECT_EQ (probe.viewEnd() - probe.viewStart(), 1.0f);
}

TEST_F (WavetablePageMouseTest, PoolItemsAndDesktopFilesImportWhereTheyAreDropped)
{
    const auto sine = writeSine (folder.getChildFile ("sine.wav"));
    const auto other = writeSine (folder.getChildFile ("other.wav"));
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");

    // A pool item on a slot imports there one message-loop turn later.
    juce::DragAndDropTarget::SourceDetails item ("vtm-pool:" + sine.getFullPathName(), nullptr, centreOf (2, 0));
    EXPECT_TRUE (page->isInterestedInDragSource (item));
    // A pool item is refused if its path does not exist or, as in the next check, if it is a
    // folder.
    EXPECT_FALSE (page->isInterestedInDragSource ({ "vtm-pool:" + folder.getChildFile ("gone.wav").getFullPathName(), nullptr, {} }));
    EXPECT_FALSE (page->isInterestedInDragSource ({ "vtm-pool:" + folder.getFullPathName(), nullptr, {} }));

    page->itemDragEnter (item);
    EXPECT_EQ (probe.grid().getDropTarget(), (SlotGrid::Hit { Kind::slot, 2, 0 }));
    page->itemDropped (item);
    EXPECT_EQ (probe.grid().getDropTarget().part, Kind::none);
    // The source must not have changed yet when itemDropped returns. Only the pumping below lets
    // the import run.
    EXPECT_NE (probe.slot (2, 0).source, sine.getFullPathName());
    pumpUntil ([this, &sine] { return probe.slot (2, 0).source == sine.getFullPathName(); });
    EXPECT_EQ (probe.slot (2, 0).source, sine.getFullPathName());
    EXPECT_EQ (probe.slots().getSelectedBank(), 2);

    // Several audio files on a bank's add cell: the wave is added, selected and filled from the first.
    page->setWaveCount (1, 3);
    // Bank 1 has three waves, 0 to 2, so cell 3 is its add cell. The text file is listed first to
    // show that the first audio file is used, not the first file.
    const juce::StringArray audio { text.getFullPathName(), other.getFullPathName(), sine.getFullPathName() };
    ASSERT_TRUE (page->isInterestedInFileDrag (audio));
    EXPECT_FALSE (page->isInterestedInFileDrag ({ text.getFullPathName() }));
    page->filesDropped (audio, centreOf (1, 3).x, centreOf (1, 3).y);
    EXPECT_EQ (probe.slots().getWaveCounts()[1], 4);
    EXPECT_EQ (probe.slots().getSelectedBank(), 1);
    EXPECT_EQ (probe.slots().getSelectedWave(), 3);
    // This is checked without pumping: unlike the pool drop, a desktop drop has imported by the
    // time filesDropped returns.
    EXPECT_EQ (probe.slot (1, 3).source, other.getFullPathName());

    // A set among the files opens the set and imports nothing.
    WavetableSet set;
    const auto setFile = folder.getChildFile ("drop.vtmwt");
    // The writer returns an error text, and an empty one means success. Without the file on disk
    // the drop below would have no set to open.
    ASSERT_TRUE (writeWavetableSet (set, setFile).isEmpty());
    const auto before = probe.slot (0, 0).source;
    page->fileDragEnter ({ sine.getFullPathName(), setFile.getFullPathName() }, centreOf (0, 0).x, centreOf (0, 0).y);
    // Even over a slot, a drag that includes a set highlights nothing, because the drop will not
    // go to that slot.
    EXPECT_EQ (probe.grid().getDropTarget().part, Kind::none);
    page->filesDropped ({ sine.getFullPathName(), setFile.getFullPathName() }, centreOf (0, 0).x, centreOf (0, 0).y);
    ASSERT_NE (probe.openSetDialog(), nullptr);
    EXPECT_EQ (probe.slot (0, 0).source, before);
    EXPECT_FALSE (page->isInterestedInFileDrag ({ sine.getFullPathName() })) << "not while a dialog is open";
}

TEST_F (WavetablePageMouseTest, TooltipsNameWhatIsUnderTheMouse)
{
    // The slot keeps its samples and gets only a new source path, which the tooltip then shows as
    // plain text.
    probe.setSource (1, 1, probe.slot (1, 1).samples, 48000.0, "/music/cello.flac");
    page->setWaveCount (2, 2);

    struct Case { juce::Point<int> at; juce::String tooltip; };
    // Labels count banks from 1 and waves from 0: bank index 2 is B3, and with two waves its add
    // cell is W2, making three. The literal points depend on the page layout and must move with
    // it. The last case expects no tooltip.
    const Case cases[] {
        { { 30, 60 }, "Connect a Veloria to follow its X/Y" },
        { { 1070, 120 }, "Find cycle: frame one steady cycle of the source" },
        { { 1100, 120 }, "Auto zero cross (off): snap a dragged START/END to the nearest zero crossing" },
        { { 650, 60 }, "How many banks the unit plays (1 to 4). Y morphs across them." },
        { centreOf (2, 2), "Add B3" + dot + "2: X then spreads across 3 waves of B3. Click, or drop an audio file here." },
        { { 460, 210 }, "Take B3" + dot + "1 out of the bank (its waveform stays here for the +)" },
        { { 900, 300 }, "Drag up or down to zoom, sideways to pan. Double-click to fit START to END." },
        { { 900, 454 }, "/music/cello.flac" },
        { { 900, 520 }, "" },
    };

    for (const auto& c : cases)
    {
        // The point is printed on failure because the loop runs all cases through this one check.
        EXPECT_EQ (probe.tooltipAt (c.at), c.tooltip) << c.at.toString();
    }
}
