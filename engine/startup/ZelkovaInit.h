// Start-up and shut-down of the local engine as a whole.
//
// Start-up binds the engine's string services into libzbase, finds the components
// folder (message resources and ICU data), points ICU at it, fills the registries of
// values, built-in functions, exporters and importers, loads the message texts,
// makes the three page caches, sets the default file extensions and makes the
// arrays of SQL user and system variables. Shut-down undoes it in reverse
// dependency order. Both run on the host's thread while nothing else is in the
// system; none of the globals has a lock.
//
// The components folder is the first of these that exists: "zcomponents" in the
// folder of the engine library (an installed engine's own, wherever the installation
// was put), the components folder of the installation prefix the engine was built
// for, "/usr/lib/zcomponents", "/usr/local/lib/zcomponents", the application folder
// when it holds "zresources"; otherwise whatever the host set with
// Zelkova_SetZComponents (or none).
#pragma once

#include <cstdint>

#include "base/io/I_Location.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

// The components folder, or null.
extern smart_ptr<I_Disk_Location> gComponentsPath;

// Starts the engine with a main page cache of max(size, 1 MiB) bytes and answers the
// main cache's size as the cache reports it (whole 4096-byte pages plus one). A size
// of 0 starts nothing; a started engine changes nothing. Either way the answer is
// the running main cache's size, 0 when there is none. An exception of a step
// leaves the steps done before it in place.
uint32_t ZelkovaInit(uint32_t cacheSize);
uint32_t ZelkovaInitL(uint32_t cacheSize);

// Nothing unless started. Open databases are closed and unregistered, the caches
// deleted, messages and registries emptied, and finally the string factory cleared,
// so strings destroyed afterwards no longer call into the engine.
void ZelkovaShutDown();
void ZelkovaShutDownL();

// Sets gComponentsPath from the installed or fixed folders or the application
// folder; keeps what it held when none qualifies.
void FindZComponents();
// True when something exists at the path; it then becomes gComponentsPath.
bool CheckComponentsFolder(const char* path);
// gComponentsPath becomes a location for the path, whether it exists or not; the
// engine's string services are bound first when nothing has bound any. After
// start-up only later readers see it: messages and ICU are not loaded again.
void Zelkova_SetZComponents(const char* path);
// ICU's data directory becomes the components folder; unchanged without one.
void Zelkova_Init_ICU();
// Value classes, powers of ten, built-in functions, exporters and importers.
void init_plugins();

} // namespace qmx
