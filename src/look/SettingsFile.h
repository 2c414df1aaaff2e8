#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  The program's one small per-user settings file. Every call opens the file, does its one
    read or write and closes it again, so several running instances see each other's saves.
*/

/** The options of the settings file (XML, per user, saved only explicitly). */
juce::PropertiesFile::Options getSettingsOptions();

/** Where the settings file lives: on Linux in the XDG config folder, elsewhere where the options put it. */
juce::File getSettingsFile();

/** The value stored under key, or defaultValue when the key is absent or the file cannot be read. */
juce::String readSetting (const juce::String& key, const juce::String& defaultValue = {});

/** Stores value under key and saves at once when it changed. A file that exists but cannot be
    read is left untouched, so a damaged file never loses the values it still holds.
    Returns true when the value is now in the file.
*/
bool writeSetting (const juce::String& key, const juce::String& value);

/** Stores under key what change makes of the value stored there now (empty when absent), reading
    and saving in one go: whatever another running instance saved before is kept, where a value
    made from an older read would undo it. A file that exists but cannot be read is left untouched
    and change is not called. Returns true when change's value is now in the file.
*/
bool changeSetting (const juce::String& key, const std::function<juce::String (const juce::String&)>& change);

/** "lastFolder." + name. */
juce::String lastFolderKey (const juce::String& name);

/** Remembers the folder of file (the file itself when it is a folder) under lastFolderKey (name). */
void rememberLastFolder (const juce::String& name, const juce::File& file);

/** The remembered folder when it still exists, else the user's home folder. */
juce::File getLastFolder (const juce::String& name);
