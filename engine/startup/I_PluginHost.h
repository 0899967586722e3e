// qmx::I_PluginHost: the engine's list of plug-ins and the loader of plug-in libraries,
// and qmx::GetPluginHost, which gives the host of the process.
//
// Slot order after the five operations of I_Unknown is the numbering below.
// Positions are 1-based.
#pragma once

#include <cstdint>

#include "base/io/I_Location.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/startup/I_Plugin.h"

namespace qmx
{

class I_PluginHost : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_PluginHost;

    // The number of registered plug-ins.
    /* 1*/ virtual uint32_t get_Count() const = 0;
    // A new reference to that plug-in; null for 0 or beyond the count.
    /* 2*/ virtual smart_ptr<I_Plugin> get_Plugin(uint32_t position) const = 0;
    // Loads the plug-in libraries found below a disk folder and calls their
    // _Initialize with this host (see PluginHost).
    /* 3*/ virtual void RegisterPlugins(const smart_ptr<I_Location>& folder) = 0;
    // True when the plug-in was accepted: a value plug-in whose type code had no
    // factory yet, now made by the plug-in's.
    /* 4*/ virtual bool Register(const smart_ptr<I_Plugin>& plugin) = 0;
    // Takes that object off the list; its type code keeps the plug-in's factory.
    /* 5*/ virtual void Unregister(const smart_ptr<I_Plugin>& plugin) = 0;
    // Empties the list of plug-ins, then the list of libraries.
    /* 6*/ virtual void UnregisterAll() = 0;
};

// The process-wide host (qmx::PluginHost), made by the first call and released at
// process exit; engine shut-down leaves it alone. No reference is added for the caller.
I_PluginHost* GetPluginHost();

} // namespace qmx
