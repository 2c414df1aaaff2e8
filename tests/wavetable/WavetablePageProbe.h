#pragma once

#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/WavetablePage.h"

/** Reaches the page's state for the tests, which check what the page holds and shows. */
struct WavetablePageProbe
{
    WavetablePage& page;

    int& selectedBank()                                  { return page.selectedBank; }
    int& selectedWave()                                  { return page.selectedWave; }
    int bankCount() const                                { return page.bankCount; }
    std::array<int, 4> waveCounts() const                { return page.waveCounts; }
    std::vector<float>& cycle (int b, int w)             { return page.cycles[(size_t) b][(size_t) w]; }
    std::vector<float>& samples (int b, int w)           { return page.samples[(size_t) b][(size_t) w]; }
    juce::String& source (int b, int w)                  { return page.sources[(size_t) b][(size_t) w]; }
    double& sampleRate (int b, int w)                    { return page.sampleRates[(size_t) b][(size_t) w]; }
    float& windowStart (int b, int w)                    { return page.windowStarts[(size_t) b][(size_t) w]; }
    float& windowEnd (int b, int w)                      { return page.windowEnds[(size_t) b][(size_t) w]; }
    bool& onUnit (int b, int w)                          { return page.onUnit[(size_t) b][(size_t) w]; }
    bool& touched (int b, int w)                         { return page.touched[(size_t) b][(size_t) w]; }
    juce::String& syncedUnitId()                         { return page.syncedUnitId; }
    const std::vector<float>& morphTable() const         { return page.morphTable; }

    bool busy() const                                    { return page.busy; }
    const juce::String& statusText() const               { return page.statusText; }
    juce::Colour statusColour() const                    { return page.statusColour; }
    float statusProgress() const                         { return page.statusProgress; }

    WavetablePage::SlotHit& hover()                      { return page.hover; }
    WavetablePage::SlotHit& dropTarget()                 { return page.dropTarget; }
    bool& windowLocked()                                 { return page.windowLocked; }
    float& viewStart()                                   { return page.viewStart; }
    float& viewEnd()                                     { return page.viewEnd; }
    bool& askOnImport()                                  { return page.askOnImport; }
    bool& phaseCorrection()                              { return page.phaseCorrection; }
    bool& normalise()                                    { return page.normalise; }
    bool& unitPreviewActive()                            { return page.unitPreviewActive; }
    bool& following()                                    { return page.following; }
    juce::String& unitText()                             { return page.unitText; }
    bool& followUnit()                                   { return page.followUnit; }
    bool& autoZeroCross()                                { return page.autoZeroCross; }
    WavetablePage::EditorDrag& editorDrag()              { return page.editorDrag; }
    void moveHandleTo (float position)                   { page.moveHandleTo (position); }
    WavetablePage::PreviewMode previewMode() const       { return page.previewMode; }
    WavetableOscSource& previewSource()                  { return page.previewSource; }
    VTMButton& previewButton()                           { return page.previewButton; }
    VTMButton& playMorphButton()                         { return page.playMorphButton; }
    VTMDialog* moveDialog()                              { return page.moveDialog.get(); }
    VTMDialog* openSetDialog()                           { return page.openSetDialog.get(); }

    GlowSlider& xFader()                                 { return page.xFader; }
    GlowSlider& yFader()                                 { return page.yFader; }
    VTMButton& uploadAllButton()                         { return page.uploadAllButton; }
    VTMButton& readAllButton()                           { return page.readAllButton; }
    VTMButton& uploadSlotButton()                        { return page.uploadSlotButton; }
    VTMButton& filesButton()                             { return page.filesButton; }
    VTMButton& importOptionsButton()                     { return page.importOptionsButton; }
    SegmentedControl& previewTarget()                    { return page.previewTarget; }
    FilePoolPanel& filePool()                            { return *page.filePool; }
    WavetablePage::ImportOptionsDialog* importDialog()   { return page.importDialog.get(); }
    juce::AudioFormatManager& formats()                  { return page.formatManager; }
};
