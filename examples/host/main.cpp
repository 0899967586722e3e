// Example host: links libzbase only, binds the engine library at run time through
// the loader and reports what it found. It makes no qmx::String: strings work only
// once the bound library has installed its string factory.
#include <dlfcn.h>
#include <link.h>

#include <cinttypes>
#include <cstdio>

#include "base/errors/ErrorMap.h"
#include "base/loader/Loader.h"

namespace
{

// The file of the library loaded under `name`, or null when it is not loaded.
const char* LoadedPath(const char* name)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    link_map* map = nullptr;
    const char* path = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map->l_name : name;
    // The loader keeps its own reference, so the path stays valid.
    dlclose(handle);
    return path;
}

} // namespace

int main()
{
    std::printf("zelkova host example\n");

    qmx::Init_ZelkovaDlls(false);
    const char* libraries[] = {qmx::GetKernelDllName(), qmx::GetClientDllName()};
    bool bound = false;
    for (const char* name : libraries)
    {
        if (const char* path = LoadedPath(name))
        {
            std::printf("bound %s from %s\n", name, path);
            bound = true;
            break;
        }
    }
    if (!bound)
        std::printf("neither %s nor %s could be opened\n", libraries[0], libraries[1]);

    std::printf("error table: %" PRIu32 " rows\n", qmx::GetErrorMapSize());
    const char* lookedUp = "err_config_file_error";
    if (const qmx::ErrorEntry* entry = qmx::FindErrorEntry(lookedUp))
        std::printf("%s is %s, code 0x%" PRIX32 "\n", lookedUp, entry->name, entry->code);
    else
        std::printf("%s is not in the error table\n", lookedUp);
    return 0;
}
