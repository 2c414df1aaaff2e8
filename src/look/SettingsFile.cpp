#include "look/SettingsFile.h"
#include "filesystem/FullPath.h"
#include "filesystem/TemporaryFileBeside.h"
#include "look/PropertiesFileText.h"

namespace
{
    /** The values stored now, none when there is no file (or an empty one); nothing when the file
        is there but cannot be read.
    */
    std::optional<juce::StringPairArray> loadSettings (const juce::File& location)
    {
        if (auto values = readPropertiesFileText (location.loadFileAsString()))
            return values;

        // Whatever the program did not write itself, JUCE reads or refuses as it always has.
        juce::PropertiesFile file (location, getSettingsOptions());

        // A file that is there but did not load would be rewritten holding only the value being
        // changed, losing the file pool and every remembered folder. An empty file holds nothing.
        if (! file.isValidFile() && location.getSize() > 0)
            return {};

        return file.getAllProperties();
    }

    bool saveSettings (const juce::File& location, const juce::StringPairArray& values)
    {
        // JUCE's own writer keeps the file in its format. It is handed a file that is not there
        // yet, so it reads nothing, and that file replaces the settings file whole once written.
        juce::TemporaryFile beside (location, temporaryFileBeside (location));
        juce::PropertiesFile file (beside.getFile(), getSettingsOptions());
        file.getAllProperties().addArray (values);

        return file.save() && beside.overwriteTargetFileWithTemporary();
    }
}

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

    const auto values = loadSettings (getSettingsFile());
    return values.has_value() ? values->getValue (key, defaultValue) : defaultValue;
}

bool writeSetting (const juce::String& key, const juce::String& value)
{
    return changeSetting (key, [&value] (const juce::String&) { return value; });
}

bool changeSetting (const juce::String& key, const std::function<juce::String (const juce::String&)>& change)
{
    if (key.isEmpty())
        return false;

    const auto location = getSettingsFile();
    auto values = loadSettings (location);

    if (! values.has_value())
        return false;

    const auto value = change (values->getValue (key, {}));

    // A value that is there already is not saved again, so the file keeps its time.
    if (values->getAllKeys().contains (key) && values->getValue (key, {}) == value)
        return true;

    values->set (key, value);
    return saveSettings (location, *values);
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

    if (isFullPath (path))
    {
        juce::File folder (path);

        if (folder.isDirectory())
            return folder;
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
