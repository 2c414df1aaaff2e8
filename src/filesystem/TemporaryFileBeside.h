#pragma once

#include <juce_core/juce_core.h>

/*  A file is saved by writing it whole beside its target and only then moving it over the target,
    so that a failed save leaves the old file as it was.
*/

/** The longest file name, in bytes of UTF-8, that the usual file systems take. */
constexpr int maxFileNameBytes = 255;

/** A file that does not exist yet, in target's folder and named after it, in which a new version
    of target can be written before it replaces it (give it to juce::TemporaryFile with target).
    Its name fits the file system whenever target's does: it is target's name with a random marker
    before the extension, cut short in whole characters where the two would not fit together.
    juce::TemporaryFile::useHiddenFile in optionFlags starts it with a dot.
*/
juce::File temporaryFileBeside (const juce::File& target, int optionFlags = 0);
