#pragma once

#include "device/DeviceController.h"
#include "look/GlowSlider.h"
#include "look/SegmentedControl.h"
#include "look/VTMButton.h"
#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/FilePoolPanel.h"
#include "wavetable/WavetableOscSource.h"
#include "wavetable/WavetableSet.h"
#include "wavetable/model/WavetableSlots.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <array>
#include <vector>

/** The Veloria model's WAVETABLE page: sixteen slots (4 banks of up to 4 waves), each a source
    recording with a window that frames one cycle, and the 1024-sample cycle cut from it; with the
    slot grid, the cycle editor, the X/Y morph pad, the previews, the unit transfers and the set files.

    The shell builds one page, shows and hides it, and destroys it; nothing else calls into it.
*/
class WavetablePage : public juce::Component,
                      public juce::TooltipClient,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropContainer,
                      public juce::DragAndDropTarget,
                      public juce::ValueTree::Listener
{
public:
    explicit WavetablePage (DeviceController&);
    ~WavetablePage() override;

    enum class PreviewMode { off = 0, slot, morph };

    /** What lies under a point of the page among the controls it paints itself. */
    enum class HitKind
    {
        none = 0, followUnit, findCycle, autoZeroCross, windowLock, bankCountDown, bankCountUp,
        slot, addWave, removeWave, startHandle, endHandle, editor, overview
    };

    struct SlotHit
    {
        HitKind kind = HitKind::none;
        int bank = -1, wave = -1;

        bool operator== (const SlotHit& other) const noexcept
        {
            return kind == other.kind && bank == other.bank && wave == other.wave;
        }

        bool operator!= (const SlotHit& other) const noexcept    { return ! operator== (other); }
    };

    enum class EditorDrag { none = 0, start, end, zoomPan, overview };

    class ImportOptionsDialog;

    //==============================================================================
    /** "B1 · W0" for bank 0, wave 0: banks counted from 1, waves from 0. */
    static juce::String slotLabel (int bank, int wave);

    /** A unit is connected and not in its update mode. */
    bool isUnitUsable() const;

    void updateTransferButtons();
    void updatePreviewTarget();
    void setStatus (bool isBusy, float progressFraction, const juce::String& text, juce::Colour colour);

    //==============================================================================
    // Filling the slots.
    /** Imports into the selected slot at once, or asks for the import options first; an empty
        file only shows the options.
    */
    void requestImport (const juce::File&);
    void importAudio (const juce::File&);
    /** The options dialog's answer for the file it was opened for (empty when opened from the gear). */
    void handleImportOptions (bool confirmed, const juce::File&);
    void findSlotCycle (int bank, int wave);
    void extractCycle (int bank, int wave);
    /** Moves the set's slots into the page (its sample vectors are taken, not copied); the counts
        and the selection stay as they are.
    */
    void applySet (WavetableSet&);
    void setBankCount (int);
    void setWaveCount (int bank, int count);
    void applyWaveCounts (int count0, int count1, int count2, int count3);

    //==============================================================================
    // The cycle editor's view of the selected slot.
    void fitViewToWindow();
    void showWholeSource();
    void updateDisplayGain();

    // View operations: every one keeps the view inside the source and repaints.
    float editorPositionAt (float x) const;
    float positionAt (juce::Point<int>) const;
    void panView (float fraction);
    void zoomView (float anchor, float factor);
    void centreViewOn (int overviewX);

    // Morph and previews.
    void updateMorph();
    void startPreview (PreviewMode);
    void stopPreview();
    void refreshPreview();
    void updatePreviewButtons();

    // The unit.
    /** Slots sent to the unit, each with the id of the cycle that went. */
    struct SentSlot { int bank, wave; std::uint64_t cycleId; };
    using SlotList = std::vector<std::pair<int, int>>;
    void uploadSlots (const SlotList&);
    void uploadAllSlots();
    void uploadSelectedSlot();
    void readAllFromUnit();
    void handleUploadProgress (float);
    void handleUploadResult (DeviceController::WavetableResult, DeviceController::WavetableInfo,
                             const juce::String& label, const std::vector<SentSlot>&);
    void handleReadProgress (float);
    void handleReadResult (DeviceController::WavetableResult, DeviceController::WavetableInfo,
                           const DeviceController::TablesRead&);
    void sendPreviewToUnit();
    void handlePreviewStatus (DeviceController::PreviewStatus, DeviceController::WavetableResult);
    void handleUnitControls (DeviceController::UnitControls);
    void applyUnitControls();
    void updateFollowing();

    // Set files and WAV export.
    void showSetMenu();
    void browseSaveSet();
    void browseOpenSet();
    void saveSetTo (const juce::File&);
    void confirmOpenSet (const juce::String& path);
    void handleOpenSetChoice (bool confirmed, const juce::String& path);
    void saveSlotWav();
    /** Writes the selected slot's cycle; false when there was nothing to write or it failed. */
    bool writeSlotWav (const juce::File&);
    /** Shows a set or WAV file that could not be written or read, also while a transfer runs. */
    void showFileFailure (const juce::String& text);

    // Slot moves and drops.
    void showMoveSlotDialog (std::pair<int, int> from, std::pair<int, int> to);
    void handleMoveSlotChoice (VTMDialog::Choice, std::pair<int, int> from, std::pair<int, int> to);
    SlotHit dropTargetAt (juce::Point<int>) const;
    static juce::String poolFileOf (const SourceDetails&);
    static juce::String firstSetFile (const juce::StringArray&);
    juce::String firstAudioFile (const juce::StringArray&);
    void importDroppedFile (SlotHit target, const juce::String& path);

    //==============================================================================
    using juce::Component::hitTest;
    SlotHit hitTest (juce::Point<int>) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::String getTooltip() override;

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

private:
    friend struct WavetablePageProbe;

    void chooseAudioToImport();
    void updateHover (juce::Point<int>);
    void setDropTarget (SlotHit);
    void moveHandleTo (float position);
    /** 0 when a point of the editor grabs the START handle, 1 for END, -1 for neither. */
    int handleAt (juce::Point<int>) const;
    /** Fits the editor to the newly selected slot and plays it when a preview runs. */
    void showSelectedSlot();

    void paintMorphPad (juce::Graphics&);
    void paintSlotGrid (juce::Graphics&);
    void paintSlotCell (juce::Graphics&, int bank, int wave, float weight);
    void paintEditor (juce::Graphics&);
    void paintOverview (juce::Graphics&);
    void paintSourceLine (juce::Graphics&);
    void paintStatusLine (juce::Graphics&);
    void paintDropHighlight (juce::Graphics&);
    void paintSlotDragGhost (juce::Graphics&);

    //==============================================================================
    SlotHit dropTarget;
    bool slotPressed = false;
    bool slotDragging = false;
    std::pair<int, int> dragSource { -1, -1 };
    juce::Point<int> dragDownPos, dragPos;

    VTMLookAndFeel look;
    DeviceController& deviceController;

    GlowSlider xFader, yFader;
    VTMButton playMorphButton { "PLAY MORPH", VTMButton::Style::secondary, VTMButton::Icon::play };
    VTMButton uploadAllButton { juce::String::fromUTF8 ("\xe2\x86\x91 UPLOAD ALL"), VTMButton::Style::secondary };
    VTMButton readAllButton { juce::String::fromUTF8 ("\xe2\x86\x93 READ ALL"), VTMButton::Style::secondary };
    VTMButton loadAudioButton { juce::String::fromUTF8 ("LOAD AUDIO\xe2\x80\xa6"), VTMButton::Style::secondary };
    VTMButton saveWavButton { juce::String::fromUTF8 ("SAVE WAV\xe2\x80\xa6"), VTMButton::Style::secondary };
    VTMButton previewButton { "PREVIEW", VTMButton::Style::secondary, VTMButton::Icon::play };
    SegmentedControl previewTarget;
    VTMButton uploadSlotButton { "UPLOAD TO SLOT", VTMButton::Style::primary };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };

    WavetableSlots slots;
    std::vector<float> morphTable;

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::FileChooser> audioChooser;
    std::unique_ptr<ImportOptionsDialog> importDialog;
    std::unique_ptr<VTMDialog> moveDialog;
    std::unique_ptr<FilePoolPanel> filePool;
    VTMButton filesButton { "FILES", VTMButton::Style::secondary };
    VTMButton importOptionsButton { {}, VTMButton::Style::secondary, VTMButton::Icon::gear };
    bool askOnImport = true;
    VTMButton setButton { "SET", VTMButton::Style::secondary };
    std::unique_ptr<juce::FileChooser> setChooser;
    std::unique_ptr<VTMDialog> openSetDialog;

    WavetableOscSource previewSource;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer player;
    PreviewMode previewMode = PreviewMode::off;
    bool unitPreviewActive = false;
    bool followUnit = true;
    bool following = false;
    bool hasUnitControls = false;
    DeviceController::UnitControls unitControls;
    juce::String unitText;
    std::vector<float> lastSentCycle;

    float viewStart = 0.0f, viewEnd = 1.0f;
    float displayGain = 1.0f;
    SlotHit hover;
    bool autoZeroCross = false;
    bool windowLocked = false;
    bool phaseCorrection = false;
    bool normalise = false;
    EditorDrag editorDrag = EditorDrag::none;
    juce::Point<int> editorDownPos;
    float dragViewStart = 0.0f, dragViewEnd = 1.0f;
    float dragAnchor = 0.5f;

    juce::String syncedUnitId;
    bool busy = false;
    float statusProgress = 0.0f;
    juce::String statusText;
    juce::Colour statusColour { Palette::transparent };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetablePage)
};

/** The page's words for a transfer's result; empty for success. */
juce::String wavetableResultText (DeviceController::WavetableResult);
