// The handler that every pure slot of a vtable names. The C++ runtime defines it in
// libstdc++, so each of the libraries' pure slots (about 19,000 in libzcore, one
// for every pure function of every interface a class implements) was a relocation
// by name that the loader resolved at every start. Each library links this source
// and keeps the definition to itself: the linker then binds the slots to it and
// leaves the loader only the load address to add. It does what the runtime's does.
#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_pure_virtual()
{
    std::fputs("pure virtual method called\n", stderr);
    std::terminate();
}
