/*
 * Finds plug-in libraries on disk, opens them and keeps two lists: the libraries and the plug-ins
 * registered with the host. RegisterPlugins gives LoadBelow a path, LoadBelow hands each accepted
 * file to Load, and Load calls the library's _Initialize, which may come back through Register.
 * mInitialising ties the two ends together: set by Load for the length of that call, it tells
 * Register which library to keep loaded. Where both lists are dropped, the plug-ins go first,
 * since their code lives in the libraries.
 */
#include "engine/startup/PluginHost.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/diagnostics/WarningLog.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialCapacity = 10;

using InitializeEntry = void (*)(smart_ptr<I_PluginHost>);

// The file name test: "plugin" in any letter case. Default case folding maps no
// character outside ASCII onto these letters, so comparing ASCII letters suffices.
bool IsPluginName(const char* name)
{
    static const char kName[] = "plugin";
    // sizeof counts the closing zero, so the whole name has to match: "plugin.so" fails at the
    // seventh character, and a shorter name fails at its own zero before anything beyond it is
    // read.
    for (size_t i = 0; i < sizeof kName; ++i)
    {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i])
            return false;
    }
    return true;
}

// Only the process owner (or root) can have put it there or change it.
bool IsTrusted(const struct stat& status)
{
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (status.st_uid == geteuid() || status.st_uid == 0);
}

void LogPath(const char* kind, const std::string& path)
{
    const StToUTF16 text(path.c_str(), static_cast<int32_t>(path.size()), GetConverter_UTF8());
    LogWarning(kind, text.u_str(), true);
}

// Sets the library whose _Initialize runs, and restores the one before on every exit.
class InitialisingLibrary
{
public:
    // The old value is saved, not assumed null: an _Initialize may call RegisterPlugins itself,
    // and the outer library has to be current again afterwards.
    InitialisingLibrary(PluginHost::Library*& slot, PluginHost::Library* library) : mSlot(slot), mSaved(slot)
    {
        mSlot = library;
    }
    ~InitialisingLibrary() { mSlot = mSaved; }
    InitialisingLibrary(const InitialisingLibrary&) = delete;
    InitialisingLibrary& operator=(const InitialisingLibrary&) = delete;

private:
    PluginHost::Library*& mSlot;
    PluginHost::Library* const mSaved;
};

} // namespace

PluginHost::PluginHost()
    : mPlugins(new PluginArray(kInitialCapacity, true)), mLibraries(new LibraryArray(kInitialCapacity, true))
{
}

PluginHost::~PluginHost()
{
    // Members would otherwise go in reverse order of declaration, mLibraries first, and a
    // plug-in's destructor could run after its library was closed.
    mPlugins = nullptr;
    mLibraries = nullptr;
}

uint32_t PluginHost::get_Count() const
{
    return mPlugins ? mPlugins->get_Count() : 0;
}

smart_ptr<I_Plugin> PluginHost::get_Plugin(uint32_t position) const
{
    if (position == 0 || position > get_Count())
        return nullptr;
    return mPlugins->get_ItemAt(position);
}

bool PluginHost::Register(const smart_ptr<I_Plugin>& plugin)
{
    if (!plugin || plugin->get_Kind() != kPluginKind_Value)
        return false;
    const auto* valuePlugin = dynamic_cast<const I_Plugin_Value*>(plugin.get());
    if (!valuePlugin)
        return false;
    const ValueFactory factory = valuePlugin->get_Factory();
    // RegisterValue comes last among the tests because it cannot be undone; a plug-in refused
    // earlier leaves the value factory untouched.
    if (!factory || !RegisterValue(valuePlugin->get_TypeCode(), factory))
        return false;
    // This precedes AddItem because the factory is already registered: should AddItem throw, the
    // library still has to stay loaded.
    if (mInitialising)
        mInitialising->KeepLoaded();
    mPlugins->AddItem(plugin);
    return true;
}

void PluginHost::Unregister(const smart_ptr<I_Plugin>& plugin)
{
    if (const uint32_t position = plugin ? mPlugins->FindIndex(plugin) : 0)
        mPlugins->RemoveItemAt(position);
}

void PluginHost::UnregisterAll()
{
    // The lists are replaced before their items go, so that a plug-in's destructor
    // calling back into the host finds a host in order.
    smart_ptr<PluginArray> plugins(new PluginArray(kInitialCapacity, true));
    std::swap(plugins, mPlugins);
    plugins = nullptr;
    smart_ptr<LibraryArray> libraries(new LibraryArray(kInitialCapacity, true));
    std::swap(libraries, mLibraries);
}

void PluginHost::RegisterPlugins(const smart_ptr<I_Location>& folder)
{
    const auto* disk = dynamic_cast<const I_Disk_Location*>(folder.get());
    const String* path = disk && !disk->get_IsUndefined() ? disk->get_Path() : nullptr;
    if (!path || path->isEmpty())
        return;
    const StFromUTF16 utf8(*path, GetConverter_UTF8());
    if (utf8.c_str())
        LoadBelow(std::string(utf8.c_str(), static_cast<size_t>(utf8.length())));
}

void PluginHost::LoadBelow(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
    if (!directory)
        return;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    while (const dirent* entry = readdir(directory.get()))
    {
        // ".", ".." and every other name ending in a full stop.
        const size_t length = std::strlen(entry->d_name);
        // Without this, "." would send the walk into the same folder again and ".." would lead it
        // out to the parent.
        if (length == 0 || entry->d_name[length - 1] == '.')
            continue;
        const std::string path = prefix + entry->d_name;
        struct stat status;
        // lstat describes a link itself, so a link to a folder is not taken for a folder below; it
        // goes on to the name test and fails S_ISREG at the latest.
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
        {
            if (IsTrusted(status))
                LoadBelow(path);
            else
                LogPath("Plugin folder not trusted", path);
            continue;
        }
        if (!IsPluginName(entry->d_name))
            continue;
        // A link is judged by what it names; a link to a folder is never walked.
        if (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0)
            continue;
        if (!S_ISREG(status.st_mode))
            continue;
        if (IsTrusted(status))
            Load(path);
        else
            LogPath("Plugin not trusted", path);
    }
}

void PluginHost::Load(const std::string& path)
{
    const smart_ptr<Library> library(new Library());
    if (!library->Load(path.c_str()))
        return;
    const auto entry = reinterpret_cast<InitializeEntry>(library->GetSymbol("_Initialize"));
    if (!entry)
        return;
    // Listing the library before its code runs keeps it open if _Initialize throws; without an
    // entry point the local reference was the only one.
    mLibraries->AddItem(library);
    LogPath("Plugin loaded", path);
    const InitialisingLibrary running(mInitialising, library.get());
    entry(smart_ptr<I_PluginHost>(this));
}

I_PluginHost* GetPluginHost()
{
    static const smart_ptr<PluginHost> sHost(new PluginHost());
    return sHost.get();
}

} // namespace qmx
