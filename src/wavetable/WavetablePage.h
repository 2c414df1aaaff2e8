#pragma once

#include "device/DeviceController.h"
#include "look/SegmentedControl.h"
#include "look/TextRoom.h"
#include "look/VTMButton.h"
#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/FilePoolPanel.h"
#include "wavetable/dsp/WavetableOscSource.h"
#include "wavetable/model/WavetableSet.h"
#include "wavetable/model/WavetableSlots.h"
#include "wavetable/view/CycleEditor.h"
#include "wavetable/view/MorphPad.h"
#include "wavetable/view/SlotDragGhost.h"
#include "wavetable/view/SlotGrid.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <optional>
#include <vector>

/** The Veloria model's WAVETABLE page: sixteen slots (4 banks of up to 4 waves), each a source
    recording with a window that frames one cycle, and the 1024-sample cycle cut from it.

    The page coordinates three children through the slots they share: the morph pad, the slot grid
    and the cycle editor. It keeps for itself what reaches beyond the screen: imports, the previews,
    the transfers with the unit, the set files, and the status line that reports on them.

    The shell builds one page, shows and hides it, and destroys it. The rest of the public surface
    is for driving the page as a user would: its children, the operations its buttons start, and
    the answers it receives.
*/
class WavetablePage : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropContainer,
                      public juce::DragAndDropTarget,
                      public juce::ValueTree::Listener,
                      private juce::AsyncUpdater
{
public:
    explicit WavetablePage (DeviceController&);
    ~WavetablePage() override;

    enum class PreviewMode { off = 0, slot, morph };
    class ImportOptionsDialog;

    //==============================================================================
    const WavetableSlots& getSlots() const noexcept     { return slots; }

    /** Changes the slots from outside the page's own controls, then shows the result everywhere:
        the editor fitted to the selected slot, the morph mixed again, a running preview updated.
    */
    void editSlots (const std::function<void (WavetableSlots&)>&);

    MorphPad& getMorphPad() noexcept                    { return morphPad; }
    SlotGrid& getSlotGrid() noexcept                    { return slotGrid; }
    CycleEditor& getCycleEditor() noexcept              { return cycleEditor; }
    FilePoolPanel& getFilePool() noexcept               { return *filePool; }

    enum class Button { uploadAll, readAll, uploadSlot, loadAudio, saveWav, preview, files, importOptions, set };
    VTMButton& getButton (Button) noexcept;
    SegmentedControl& getPreviewTarget() noexcept       { return previewTarget; }

    //==============================================================================
    // The status line.
    void setStatus (bool isBusy, float progressFraction, const juce::String& text, juce::Colour colour);
    /** A failure stays on the status line until something the user does replaces it. */
    bool showsFailure() const noexcept                  { return statusColour == Palette::red; }
    bool isBusy() const noexcept                        { return busy; }
    float getStatusProgress() const noexcept            { return statusProgress; }
    const juce::String& getStatusText() const noexcept  { return statusText; }
    juce::Colour getStatusColour() const noexcept       { return statusColour; }
    /** Where the status line's text is drawn. */
    TextRoom getStatusRoom() const;
    /** A status text that names a file, with the name giving way so that the whole text shows. */
    juce::String withFittedName (const juce::String& text, const juce::File& named) const;

    /** A unit is connected and not in its update mode. */
    bool isUnitUsable() const;

    //==============================================================================
    // Filling the slots.
    struct ImportOptions
    {
        bool askOnImport = true;        // show IMPORT OPTIONS before each import
        bool phaseCorrection = false;
        bool normalise = false;
    };

    const ImportOptions& getImportOptions() const noexcept  { return importOptions; }
    void setImportOptions (const ImportOptions& options)    { importOptions = options; }
    ImportOptionsDialog* getImportDialog() const noexcept   { return importDialog.get(); }

    /** Imports into the selected slot at once, or asks for the import options first; an empty
        file only shows the options.
    */
    void requestImport (const juce::File&);
    /** Reads the file into the selected slot. */
    void importAudio (const juce::File&);
    void extractCycle (int bank, int wave);
    /** Moves the set's slots into the page (its sample vectors are taken, not copied); the counts
        and the selection stay as they are.
    */
    void applySet (WavetableSet&);
    void setBankCount (int);
    void setWaveCount (int bank, int count);
    void applyWaveCounts (int count0, int count1, int count2, int count3);

    //==============================================================================
    // Morph and previews.
    void updateMorph();
    void startPreview (PreviewMode);
    void stopPreview();
    void refreshPreview();
    PreviewMode getPreviewMode() const noexcept         { return previewMode; }
    bool isPreviewingOnUnit() const noexcept            { return unitPreviewActive; }
    /** The PC preview's oscillator, which the audio device plays. */
    WavetableOscSource& getPreviewSource() noexcept     { return previewSource; }

    //==============================================================================
    // The unit.
    using SlotList = std::vector<std::pair<int, int>>;
    void uploadAllSlots();
    void uploadSelectedSlot();
    void readAllFromUnit();
    /** A read's answer from the unit with this input identifier, for a read that began when the
        slots were as the snapshot holds them.
    */
    void handleReadResult (DeviceController::WavetableResult, DeviceController::WavetableInfo,
                           const DeviceController::TablesRead&, const WavetableSlots::Snapshot& readStart,
                           const juce::String& unitId);
    void handleUnitControls (DeviceController::UnitControls);
    bool isFollowingUnit() const noexcept               { return following; }
    /** The unit that the slots' on-the-unit marks refer to; empty before any transfer. */
    const juce::String& getSyncedUnitId() const noexcept { return syncedUnitId; }

    //==============================================================================
    // Set files and WAV export.
    void saveSetTo (const juce::File&);
    void confirmOpenSet (const juce::String& path);
    VTMDialog* getOpenSetDialog() const noexcept        { return openSetDialog.get(); }
    /** The question whether to replace a file that a save would overwrite, while it is open. */
    VTMDialog* getReplaceDialog() const noexcept        { return replaceDialog.get(); }
    /** Asks where to save the selected slot's cycle as a WAV file, then writes it there. */
    void saveSlotWav();

    //==============================================================================
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

private:
    /** Where something dragged over the page would land: a slot or an add cell of the grid, or the editor. */
    struct DropTarget
    {
        SlotGrid::Hit cell;
        bool editor = false;
    };

    /** Slots sent to the unit, each with the id of the cycle that went. */
    struct SentSlot { int bank, wave; std::uint64_t cycleId; };

    void connectChildren();
    void updateTransferButtons();
    void updatePreviewTarget();
    void updatePreviewButtons();
    /** After the selection moved: the editor shows the new slot, and a running preview plays it. */
    void showSelectedSlot();
    void slotsChanged();

    void chooseAudioToImport();
    /** As requestImport, for the slot named when the import began, wherever the selection is by
        the time the file or the options' answer comes.
    */
    void requestImportInto (const juce::File&, int bank, int wave);
    void importInto (const juce::File&, int bank, int wave);
    /** The options dialog's answer for the file and slot it was opened for (no file from the gear). */
    void handleImportOptions (bool confirmed, const juce::File&, int bank, int wave);
    /** An answer came for a slot that a read has taken out of use since it was named: the status
        line says that nothing was done.
    */
    void showSlotOutOfUse (const juce::String& nothingDone, int bank, int wave);
    void findSlotCycle (int bank, int wave);
    void uploadSlots (const SlotList&);
    /** Writes the slot's cycle; false when there was nothing to write or it failed. */
    bool writeSlotWav (const juce::File&, int bank, int wave);
    void handleUploadProgress (float);
    void handleUploadResult (DeviceController::WavetableResult, DeviceController::WavetableInfo,
                             const juce::String& label, const std::vector<SentSlot>&, const juce::String& unitId);
    void handleReadProgress (float);
    /** Ends a transfer on the status line with words about the unit it talked to. */
    void showTransferResult (const juce::String& unitId, float progressFraction, const juce::String& text, juce::Colour);
    /** True when the unit on show is a Veloria other than the one with this input identifier; a
        unit of another model, on show while its own pages are open, is none.
    */
    bool isAnotherVeloriaOnShow (const juce::String& unitId) const;
    /** Takes a finished transfer's result off the status line once another Veloria is on show. */
    void forgetResultOfAnotherUnit();
    /** Clears the on-the-unit marks once they may be untrue: another Veloria is the connected one,
        or the unit that got the tables has gone (one plugged into its socket may be another).
    */
    void forgetStaleUnitMarks();
    void handleAsyncUpdate() override;
    /** Why a transfer with this unit failed: that the unit has gone, or else the link's result. */
    juce::String transferFailureText (DeviceController::WavetableResult, const juce::String& unitId) const;
    void sendPreviewToUnit();
    /** Stops a unit preview that is on; its words leave the status line, a failure stays. */
    void endUnitPreview();
    void handlePreviewStatus (DeviceController::PreviewStatus, DeviceController::WavetableResult);
    void applyUnitControls();
    void updateFollowing();
    void handleSlotMoved (bool swapped, int fromBank, int fromWave, int toBank, int toWave);

    void showSetMenu();
    void browseSaveSet();
    void browseOpenSet();
    void handleOpenSetChoice (bool confirmed, const juce::String& path);
    /** Shows a set or WAV file that could not be written or read, also while a transfer runs. */
    void showFileFailure (const juce::String& text, const juce::File& named);
    /** True when the file is there to be read. Otherwise the status line says that it has gone,
        unless there is no file (a cancelled chooser) or it is a folder that may never have been
        a file (wasAFile false).
    */
    bool isStillThere (const juce::File&, bool wasAFile = false);
    /** Writes at once, unless a file other than the one the chooser warned about would be
        replaced: then only once the user has agreed to replace that file.
    */
    void writeOnceAgreed (const juce::File& chosen, const juce::File& file, std::function<void()> write);

    DropTarget dropTargetAt (juce::Point<int>) const;
    void setDropTarget (DropTarget);
    /** The file a pool item describes, whether or not it is still there. */
    static juce::String poolFileOf (const SourceDetails&);
    static juce::String firstSetFile (const juce::StringArray&);
    juce::String firstAudioFile (const juce::StringArray&);
    void importDroppedFile (DropTarget, const juce::String& path);
    bool isDialogOpen() const;

    //==============================================================================
    VTMLookAndFeel look;
    DeviceController& deviceController;
    WavetableSlots slots;

    MorphPad morphPad { look };
    SlotGrid slotGrid { look, slots };
    CycleEditor cycleEditor { look, slots };
    SlotDragGhost dragGhost { look };

    VTMButton uploadAllButton { juce::String::fromUTF8 ("\xe2\x86\x91 UPLOAD ALL"), VTMButton::Style::secondary };
    VTMButton readAllButton { juce::String::fromUTF8 ("\xe2\x86\x93 READ ALL"), VTMButton::Style::secondary };
    VTMButton loadAudioButton { juce::String::fromUTF8 ("LOAD AUDIO\xe2\x80\xa6"), VTMButton::Style::secondary };
    VTMButton saveWavButton { juce::String::fromUTF8 ("SAVE WAV\xe2\x80\xa6"), VTMButton::Style::secondary };
    VTMButton previewButton { "PREVIEW", VTMButton::Style::secondary, VTMButton::Icon::play };
    SegmentedControl previewTarget;
    VTMButton uploadSlotButton { "UPLOAD TO SLOT", VTMButton::Style::primary };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };

    std::vector<float> morphTable;

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::FileChooser> audioChooser;
    std::unique_ptr<ImportOptionsDialog> importDialog;
    std::unique_ptr<FilePoolPanel> filePool;
    VTMButton filesButton { "FILES", VTMButton::Style::secondary };
    VTMButton importOptionsButton { {}, VTMButton::Style::secondary, VTMButton::Icon::gear };
    ImportOptions importOptions;
    VTMButton setButton { "SET", VTMButton::Style::secondary };
    std::unique_ptr<juce::FileChooser> setChooser;
    std::unique_ptr<VTMDialog> openSetDialog;
    std::unique_ptr<VTMDialog> replaceDialog;

    WavetableOscSource previewSource;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer player;
    PreviewMode previewMode = PreviewMode::off;
    bool unitPreviewActive = false;
    bool followUnit = true;
    bool following = false;
    bool hasUnitControls = false;
    DeviceController::UnitControls unitControls;
    std::vector<float> lastSentCycle;

    juce::String syncedUnitId;
    std::optional<juce::String> resultUnitId;   // the unit the last transfer's result is about, while it shows
    juce::String resultText;
    bool busy = false;
    float statusProgress = 0.0f;
    juce::String statusText;
    juce::Colour statusColour { Palette::transparent };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetablePage)
};

/** The page's words for a transfer's result; empty for success. */
juce::String wavetableResultText (DeviceController::WavetableResult);
