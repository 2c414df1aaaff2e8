#pragma once

#include <juce_core/juce_core.h>
#include "legacy/BandLimiter.h"

/** A table value as an unsigned 16-bit sample: -1 is 0x0000, 0 is 0x8000, +1 is 0xFFFF; values
    beyond are clamped, halves round to even.
*/
juce::uint16 tableValueToUint16 (float value) noexcept;

/** A C identifier made from a file's base name: letters and digits (of any script) stay, every
    other character becomes "_", and a leading "_" keeps it from being empty or starting with a digit.
*/
juce::String makeHeaderArrayName (const juce::String& baseName);

/** Writes the C header text: each table resampled to 1024 values, as floats and as uint16. */
void writeTableHeader (juce::OutputStream& out, const BandLimitedTables& tables,
                       const juce::String& arrayName, const juce::String& baseName);

/** Writes the header beside the target and moves it into place only once it is complete, so a
    failed export leaves an existing file as it was. True when the target holds the new text.
*/
bool exportTableHeader (const juce::File& target, const BandLimitedTables& tables,
                        const juce::String& arrayName, const juce::String& baseName);
