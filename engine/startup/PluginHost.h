// qmx::PluginHost: the process-wide list of plug-ins and the loader of plug-in libraries.
//
// RegisterPlugins(folder) walks the disk folder depth first in directory order and
// loads every regular file named "plugin" (in any letter case): dlopen binding every
// symbol at once, then its exported _Initialize, called with this host. A library
// without _Initialize is closed again. Paths go to the system as UTF-8. Only what
// the process owner controls is loaded: an entry (file or sub-folder) that group or
// others may write, or that belongs to a user other than the process owner or root,
// is passed over and logged; symbolic links to folders are not followed (so a link
// loop cannot trap the walk), links to files are judged by the file they name. Each
// library loaded is logged in the warnings log ("Plugin loaded : <path>").
//
// A value factory stays in the value factory of libzbase for the rest of the process
// (nothing can take it out again), and values made by it run the plug-in's code: a
// library whose _Initialize registered a value plug-in is therefore never closed,
// neither by UnregisterAll nor when the host goes. Every other library is closed
// when it leaves the library list.
//
// Failures are not reported: a library that cannot be opened is passed over and a
// refused plug-in gives false. An exception of a plug-in's _Initialize ends the walk
// and leaves RegisterPlugins.
#pragma once

#include <cstdint>
#include <string>

#include "base/loader/DynamicLibrary.h"
#include "base/object/Array.h"
#include "engine/startup/I_PluginHost.h"

namespace qmx
{

class PluginHost : public I_PluginHost
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Library = DynamicLibrary_T<UnixPolicy>;

    PluginHost();
    // Lets the plug-ins go before the libraries that hold their code.
    ~PluginHost() override;

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_PluginHost, OffsetOf<I_PluginHost>(this)}, {0, 0}};
        return table;
    }

    uint32_t get_Count() const override;
    smart_ptr<I_Plugin> get_Plugin(uint32_t position) const override;
    void RegisterPlugins(const smart_ptr<I_Location>& folder) override;
    // Refuses null, kinds other than 2, a kind 2 that is no I_Plugin_Value, a null
    // factory and a type code that has a factory already.
    bool Register(const smart_ptr<I_Plugin>& plugin) override;
    void Unregister(const smart_ptr<I_Plugin>& plugin) override;
    void UnregisterAll() override;

private:
    using PluginArray = ArrayOfSmartPtrs<smart_ptr<I_Plugin>>;
    using LibraryArray = ArrayOfSmartPtrs<smart_ptr<Library>>;

    // `folder` is an 8-bit (UTF-8) path.
    void LoadBelow(const std::string& folder);
    void Load(const std::string& path);

    smart_ptr<PluginArray> mPlugins;
    smart_ptr<LibraryArray> mLibraries;
    // The library whose _Initialize runs; null outside such a call.
    Library* mInitialising = nullptr;
};

} // namespace qmx
