#pragma once

#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/WavetablePage.h"

/** Reaches the page's state for the tests, which check what the page holds and shows. */
struct WavetablePageProbe
{
    WavetablePage& page;

    WavetableSlots& slots()                              { return page.slots; }
    const SlotState& slot (int b, int w)                 { return page.slots.get (b, w); }
    void select (int b, int w)                           { page.slots.select (b, w); }
    void setWindow (int b, int w, float start, float end) { page.slots.setWindow (b, w, start, end); }
    void markOnUnit (int b, int w)                       { page.slots.markOnUnit (b, w, slot (b, w).cycleId); }

    /** New samples for a slot, keeping where they came from. */
    void setSamples (int b, int w, std::vector<float> samples)
    {
        const auto& s = slot (b, w);
        page.slots.setSource (b, w, std::move (samples), s.sampleRate, s.source);
    }

    /** A cycle of 1024 samples becomes the slot's whole source, cut again: the cycle is then exactly it. */
    void setCycle (int b, int w, std::vector<float> cycle)
    {
        setSamples (b, w, std::move (cycle));
        setWindow (b, w, 0.0f, 1.0f);
        page.slots.extractCycle (b, w);
    }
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
