// Binding libzbase to the library that provides its strings, text routines and
// localisation objects: the engine (libzcore) or the client (libzremote). The
// loader opens one of them at run time and calls its exported, unmangled
// `extern "C" void InitBackpointers()`, which installs those services. No
// qmx::String can be made before that has run.
#pragma once

namespace qmx
{

// The file names the loader opens: each library's SONAME, "libzcore.so.N" and
// "libzremote.so.N" for major version N. An installation of the run-time files only
// has these names, not the development links "libzcore.so" and "libzremote.so".
const char* GetKernelDllName();
const char* GetClientDllName();

// With `client` false: opens the engine and, when it cannot be opened, the client;
// with `client` true: the client only, and nothing at all while a string factory is
// already installed (a process that runs the engine keeps the engine's services).
// Then calls the opened library's InitBackpointers when it exports one. The library
// stays loaded for the life of the process. When neither library opens, or the one
// opened has no InitBackpointers, it returns silently: the failure shows when the
// first string is made.
void Init_ZelkovaDlls(bool client);

// The first call answers true, and so does every later one: they never look for the
// library. Only the loader's own dlopen tells whether a library is there; do not use
// these as a probe.
bool IsKernelDLLAvailable(bool force);
bool IsClientDLLAvailable(bool force);

namespace internal
{

// Init_ZelkovaDlls with the file names of the two libraries given (a name with a '/'
// is opened as that path, without a search). Answers the name of the library that
// was opened, or null when none was.
const char* BindZelkovaDll(bool client, const char* kernelName, const char* clientName);

} // namespace internal

} // namespace qmx
