#include "base/loader/DynamicLibrary.h"

#include <dlfcn.h>

namespace qmx
{

void* UnixPolicy::Open(const char* name)
{
    return dlopen(name, RTLD_NOW);
}

void* UnixPolicy::Symbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void UnixPolicy::Close(void* handle)
{
    dlclose(handle);
}

} // namespace qmx
