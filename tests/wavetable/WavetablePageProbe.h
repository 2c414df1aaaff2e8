/*
 * Gives the page tests one object through which they read a WavetablePage and change it. Reads go
 * straight to the page's getters, so each call sees the page's present state and the probe keeps
 * no copy. Slot changes run inside the page's editSlots, because the slots handed out for reading
 * are const. The free functions turn slots and source positions into page coordinates, which a
 * test then clicks, hit-tests or looks up in a rendered image.
 */
#pragma once

#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePage.h"

/** Short ways into the page's public surface for the tests: what it holds and shows, and the
    changes a test makes to the slots before it acts as a user.
*/
/** A slot's cell, and a source position's x in the editor's well, on the page. */
inline juce::Rectangle<int> slotCellOnPage (int bank, int wave)
{
    return WavetableLayout::Grid::cellOnPage (bank, wave);
}

inline float wellXOnPage (float position, float viewStart, float viewEnd)
{
    /* wellX counts from the editor's left edge, so the editor's origin is added to get an x on the
       page. */
    return WavetableLayout::Editor::wellX (position, viewStart, viewEnd) + (float) WavetableLayout::Editor::origin.x;
}

struct WavetablePageProbe
{
    /* Only a reference: a fixture has to declare its page before the probe, and the probe must not
       be used once the page is destroyed. */
    WavetablePage& page;

    const WavetableSlots& slots()                        { return page.getSlots(); }
    const SlotState& slot (int b, int w)                 { return page.getSlots().get (b, w); }
    const std::vector<float>& morphTable()               { return page.getMorphPad().getMorphTable(); }

    void select (int b, int w)                           { page.editSlots ([=] (auto& s) { s.select (b, w); }); }
    void setWindow (int b, int w, float start, float end) { page.editSlots ([=] (auto& s) { s.setWindow (b, w, start, end); }); }
    /* Passes the id of the cycle the slot holds now, so the mark stands for the present content
       and a test needs no real upload. */
    void markOnUnit (int b, int w)                       { page.editSlots ([=] (auto& s) { s.markOnUnit (b, w, s.get (b, w).cycleId); }); }

    void setSource (int b, int w, std::vector<float> samples, double rate, const juce::String& source)
    {
        /* Captured by reference so that the move empties the parameter. A by-value capture is
           const in a lambda like this, and std::move would then quietly copy the samples. */
        page.editSlots ([&] (auto& s) { s.setSource (b, w, std::move (samples), rate, source); });
    }

    /** New samples for a slot, keeping where they came from. */
    void setSamples (int b, int w, std::vector<float> samples)
    {
        page.editSlots ([&] (auto& s) { s.setSource (b, w, std::move (samples), s.get (b, w).sampleRate, s.get (b, w).source); });
    }

    /** A cycle of 1024 samples becomes the slot's whole source, cut again: the cycle is then exactly it. */
    void setCycle (int b, int w, std::vector<float> cycle)
    {
        page.editSlots ([&] (auto& s)
        {
            /* The three steps depend on their order: extractCycle cuts what the window covers from
               the source set before it. With a window left at 0.25 to 0.75, the cut would take
               only the middle 512 of the 1024 samples. */
            s.setSource (b, w, std::move (cycle), s.get (b, w).sampleRate, s.get (b, w).source);
            s.setWindow (b, w, 0.0f, 1.0f);
            s.extractCycle (b, w);
        });
    }

    bool busy() const                                    { return page.isBusy(); }
    const juce::String& statusText() const               { return page.getStatusText(); }
    juce::Colour statusColour() const                    { return page.getStatusColour(); }
    float statusProgress() const                         { return page.getStatusProgress(); }

    SlotGrid& grid()                                     { return page.getSlotGrid(); }
    CycleEditor& editor()                                { return page.getCycleEditor(); }
    EditorSwitches& switches()                           { return page.getCycleEditor().getSwitches(); }
    /* With viewEnd, the visible range that wellXOnPage needs to place a source position. */
    float viewStart()                                    { return editor().getView().getStart(); }
    float viewEnd()                                      { return editor().getView().getEnd(); }

    void setAskOnImport (bool ask)
    {
        /* A copy of all the options with one field changed, so that setting them back leaves
           phaseCorrection and normalise as they were. */
        auto options = page.getImportOptions();
        options.askOnImport = ask;
        page.setImportOptions (options);
    }

    bool askOnImport()                                   { return page.getImportOptions().askOnImport; }
    bool phaseCorrection()                               { return page.getImportOptions().phaseCorrection; }
    bool normalise()                                     { return page.getImportOptions().normalise; }
    WavetablePage::PreviewMode previewMode()             { return page.getPreviewMode(); }
    WavetableOscSource& previewSource()                  { return page.getPreviewSource(); }
    /* True only for a preview on the unit; one on this computer shows in
       previewSource().isPlaying() instead. */
    bool unitPreviewActive()                             { return page.isPreviewingOnUnit(); }
    bool following()                                     { return page.isFollowingUnit(); }
    const juce::String& unitText()                       { return page.getMorphPad().getUnitNote(); }
    const juce::String& syncedUnitId()                   { return page.getSyncedUnitId(); }
    FilePoolPanel& filePool()                            { return page.getFilePool(); }

    VTMDialog* moveDialog()                              { return grid().getMoveDialog(); }
    VTMDialog* openSetDialog()                           { return page.getOpenSetDialog(); }
    VTMDialog* replaceDialog()                           { return page.getReplaceDialog(); }
    /* Null once the dialog has closed, so tests check the pointer before they use it. */
    WavetablePage::ImportOptionsDialog* importDialog()   { return page.getImportDialog(); }

    GlowSlider& xFader()                                 { return page.getMorphPad().getXFader(); }
    GlowSlider& yFader()                                 { return page.getMorphPad().getYFader(); }
    VTMButton& playMorphButton()                         { return page.getMorphPad().getPlayMorphButton(); }
    VTMButton& previewButton()                           { return page.getButton (WavetablePage::Button::preview); }
    VTMButton& uploadAllButton()                         { return page.getButton (WavetablePage::Button::uploadAll); }
    VTMButton& readAllButton()                           { return page.getButton (WavetablePage::Button::readAll); }
    VTMButton& uploadSlotButton()                        { return page.getButton (WavetablePage::Button::uploadSlot); }
    VTMButton& filesButton()                             { return page.getButton (WavetablePage::Button::files); }
    VTMButton& importOptionsButton()                     { return page.getButton (WavetablePage::Button::importOptions); }
    SegmentedControl& previewTarget()                    { return page.getPreviewTarget(); }

    /** The tooltip shown with the mouse at a point of the page: that of the child under it. */
    juce::String tooltipAt (juce::Point<int> p)
    {
        /* One child can answer differently from point to point, as the slot grid does for its
           cells, so the mouse itself is put at p before the child is asked. The mouse source takes
           screen coordinates. */
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (page.localPointToGlobal (p).toFloat());

        /* Starts at the deepest component under p and climbs towards the page, which is itself
           left out. The first tooltip client on the way answers, even if its text is empty; a
           point outside the page, or over no child, gives an empty string. */
        for (auto* c = page.getComponentAt (p); c != nullptr && c != &page; c = c->getParentComponent())
            if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
                return client->getTooltip();

        return {};
    }
};
