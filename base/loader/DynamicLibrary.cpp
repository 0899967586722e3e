#include "base/loader/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace qmx
{

namespace
{

// Marks this library's own code for FolderOfLoadedFile.
void Anchor() {}

} // namespace

std::string FolderOfLoadedFile(const void* address)
{
    Dl_info info = {};
    if (!dladdr(address, &info) || !info.dli_fname)
        return std::string();
    const std::string file(info.dli_fname);
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void* UnixPolicy::Open(const char* name)
{
    // A bare name is looked for beside libzbase first, by its full path: libzbase
    // carries no runpath, and the search path of a dlopen call depends on which
    // object the loader sees as the caller (an interposed dlopen, a sanitizer's for
    // one, is not libzbase).
    if (!std::strchr(name, '/'))
    {
        const std::string folder = FolderOfLoadedFile(reinterpret_cast<const void*>(&Anchor));
        if (!folder.empty())
        {
            if (void* handle = dlopen((folder + name).c_str(), RTLD_NOW))
                return handle;
        }
    }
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
