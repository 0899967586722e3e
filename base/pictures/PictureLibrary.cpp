/*
 * Opens a shared object and looks up its functions, keeping the first failure as text instead of
 * throwing.
 */
#include "base/pictures/PictureLibrary.h"

#include <dlfcn.h>

namespace qmx
{

PictureSymbols::PictureSymbols(const char* soname) : mSoname(soname), mHandle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!mHandle)
    {
        // Fetched once and kept, because dlerror clears its message when it is read.
        const char* reason = dlerror();
        mError = std::string("cannot open ") + soname + (reason ? std::string(": ") + reason : std::string());
    }
}

void* PictureSymbols::Find(const char* name)
{
    if (!mHandle)
        return nullptr;
    void* function = dlsym(mHandle, name);
    if (!function && mError.empty())
        mError = std::string(mSoname) + " has no function " + name;
    return function;
}

} // namespace qmx
