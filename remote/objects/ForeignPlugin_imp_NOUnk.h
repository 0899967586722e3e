// qmx::ForeignPlugin_imp_NOUnk: the foreign-plugin slot that every client proxy a
// host can hold carries. It has no I_Unknown of its own: AddRef, Release and
// QueryInterface are the owning proxy's. When the slot is destroyed it first writes
// null through the host's back reference and forgets it, then calls the finalize
// callback with the slot (a callback that throws is contained), then forgets the
// extra data. The proxies' destructors leave their stub registry before this runs,
// so the callback never finds the proxy there.
//
// The stand-alone counted plug-in that a proxy hands out when the plug-in may
// outlive it is qmx::ForeignPlugin (base/object/ForeignPlugin.h).
#pragma once

#include "base/object/ForeignPlugin.h"

namespace qmx
{

using ForeignPlugin_imp_NOUnk = ForeignPlugin_imp;

} // namespace qmx
