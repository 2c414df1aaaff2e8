/*
 * Draws three switches in the dialog's box and flips them on a click. Painting and hit testing
 * both take a row's rectangle from rowBounds and its state from rowValue, so what is drawn and
 * what reacts cannot drift apart. The state lives in the public bools, which the constructor fills
 * and bodyClicked changes in place.
 */
#include "wavetable/ImportOptionsDialog.h"

WavetablePage::ImportOptionsDialog::ImportOptionsDialog (VTMLookAndFeel& lookToUse, bool phase, bool norm,
                                                         bool dontAsk, const juce::String& name)
    : VTMDialog (&lookToUse, "IMPORT OPTIONS", "OK", VTMButton::Style::primary, 420, 284),
      phaseCorrection (phase), normalise (norm), dontAskAgain (dontAsk), fileName (name)
{
    returnConfirms = true;
}

juce::Rectangle<int> WavetablePage::ImportOptionsDialog::rowBounds (int row) const
{
    // The box is asked for on every call, so the rows follow it when it moves. The row indexes
    // rowYs unchecked and must be 0 to 2.
    const auto box = getBoxBounds();
    return { box.getX() + rowX, box.getY() + rowYs[row], rowWidth, rowHeight };
}

bool& WavetablePage::ImportOptionsDialog::rowValue (int row)
{
    // Returns a reference so that bodyClicked can flip the field itself. Any row other than 0 or 1
    // means dontAskAgain.
    return row == 0 ? phaseCorrection : row == 1 ? normalise : dontAskAgain;
}

void WavetablePage::ImportOptionsDialog::paintBody (juce::Graphics& g, juce::Rectangle<int> body)
{
    g.setColour (Palette::dimText);
    g.setFont (look->getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (fileName.isEmpty() ? juce::String ("Used for every import") : fileName,
                body.withHeight (16), juce::Justification::centredLeft, true);

    const char* const texts[] { "PHASE CORRECTION", "NORMALIZE", "DON'T ASK AGAIN" };

    for (int row = 0; row < 3; ++row)
        look->drawToggle (g, rowBounds (row).toFloat(), texts[row], rowValue (row), true, 12.0f, false);

    const auto lastRow = rowBounds (2);
    // The switch ends 214 pixels from the box's left edge (24 + 190), so the note starts 10 pixels
    // after it.
    const auto noteX = getBoxBounds().getX() + 224;
    g.setColour (Palette::dimText);
    g.setFont (look->getFont (VTMLookAndFeel::body, 11.0f));
    g.drawFittedText (juce::String::fromUTF8 ("Until the Tool quits. The gear beside LOAD AUDIO\xe2\x80\xa6 brings these back."),
                      { noteX, lastRow.getY(), juce::jmax (0, body.getRight() - noteX), rowHeight },
                      juce::Justification::centredLeft, 2, 1.0f);
}

bool WavetablePage::ImportOptionsDialog::bodyClicked (juce::Point<int> position)
{
    for (int row = 0; row < 3; ++row)
    {
        // The rows lie 38 pixels apart and are 30 high, so a point hits at most one; the gaps
        // between them count as no hit.
        if (rowBounds (row).contains (position))
        {
            rowValue (row) = ! rowValue (row);
            return true;
        }
    }

    return false;
}
