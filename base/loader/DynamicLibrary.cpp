#include "base/loader/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace qmx
{

namespace
{

// The folder of the file that holds this code (libzbase), with its trailing '/';
// empty when the loader cannot tell.
std::string OwnFolder()
{
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void*>(&UnixPolicy::Open), &info) || !info.dli_fname)
        return std::string();
    const std::string file(info.dli_fname);
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

void* UnixPolicy::Open(const char* name)
{
    // A bare name is looked for beside libzbase first, by its full path: the search
    // path of a dlopen call depends on which object the loader sees as the caller,
    // and an interposed dlopen (a sanitizer's, for one) hides libzbase's runpath.
    if (!std::strchr(name, '/'))
    {
        const std::string folder = OwnFolder();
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
