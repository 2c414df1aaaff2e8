#include "look/SettingsFile.h"

juce::PropertiesFile::Options getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Voltamire_Config_Tool";
    options.filenameSuffix = ".settings";
    options.folderName = "Voltamire";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File getSettingsFile()
{
    auto options = getSettingsOptions();

   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home folder; the XDG config folder is the convention.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile (options.folderName)
               .getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

juce::String readSetting (const juce::String& key, const juce::String& defaultValue)
{
    if (key.isEmpty())
        return defaultValue;

    juce::PropertiesFile file (getSettingsFile(), getSettingsOptions());
    return file.getValue (key, defaultValue);
}

bool writeSetting (const juce::String& key, const juce::String& value)
{
    return changeSetting (key, [&value] (const juce::String&) { return value; });
}

bool changeSetting (const juce::String& key, const std::function<juce::String (const juce::String&)>& change)
{
    if (key.isEmpty())
        return false;

    auto location = getSettingsFile();
    juce::PropertiesFile file (location, getSettingsOptions());

    // A file that is there but did not load would be rewritten holding only this key, losing the
    // file pool and every remembered folder. An empty file holds nothing that could be lost.
    if (! file.isValidFile() && location.getSize() > 0)
        return false;

    file.setValue (key, change (file.getValue (key)));
    return file.saveIfNeeded();
}

juce::String lastFolderKey (const juce::String& name)
{
    return "lastFolder." + name;
}

void rememberLastFolder (const juce::String& name, const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;

    auto folder = file.isDirectory() ? file : file.getParentDirectory();
    writeSetting (lastFolderKey (name), folder.getFullPathName());
}

juce::File getLastFolder (const juce::String& name)
{
    auto path = readSetting (lastFolderKey (name));

    if (juce::File::isAbsolutePath (path))
    {
        juce::File folder (path);

        if (folder.isDirectory())
            return folder;
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
