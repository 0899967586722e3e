// A picture library (libjpeg, libpng, libtiff) opened at run time on first use, so a
// process that never reads or writes a picture never maps it nor what it pulls in.
// Each library has one table of function pointers, named as the library's functions,
// filled once from the SONAME that the build found; the call sites call through it.
#pragma once

#include <mutex>
#include <string>

#include "base/pictures/PLErrors.h"

// A library's header lists its functions once, as X(name) in a ZK_..._FUNCTIONS(X)
// macro; these two make of that list the table's members, typed as the library's own
// declarations, and the lookups that fill them by the same names.
#define ZK_PICTURE_FUNCTION_POINTER(name) decltype(&::name) name;
#define ZK_BIND_PICTURE_FUNCTION(name) symbols.Bind(functions.name, #name);

namespace qmx
{

// An opened shared object whose functions are being looked up. The object is never
// closed: the pointers taken from it stay in use until the process ends.
class PictureSymbols
{
public:
    // Opens `soname` with every symbol bound now and none made global; a failure is
    // kept for GetError.
    explicit PictureSymbols(const char* soname);

    PictureSymbols(const PictureSymbols&) = delete;
    PictureSymbols& operator=(const PictureSymbols&) = delete;

    // Sets `function` to the library's function `name`, or to null (and keeps the
    // failure) when the library is not open or lacks it.
    template <class Function> void Bind(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Find(name));
    }

    // Empty when the library opened and had every function asked for; otherwise the
    // first failure, naming the library and, for a missing function, the function.
    const std::string& GetError() const { return mError; }

private:
    void* Find(const char* name);

    const char* mSoname;
    void* mHandle;
    std::string mError;
};

// The table of one library. Get opens the library and fills the table on its first
// call, once for all threads; it throws xExternalError ERR_EXTERNAL (0x54000) with the
// format's name and the failure when the library cannot be opened or lacks a function,
// then and on every later call.
template <class Functions> class PictureLibrary
{
public:
    using Binder = void (*)(PictureSymbols& symbols, Functions& functions);

    PictureLibrary(const char* format, const char* soname, Binder bind) : mFormat(format), mSoname(soname), mBind(bind)
    {
    }

    const Functions& Get()
    {
        std::call_once(mOnce,
                       [this]
                       {
                           PictureSymbols symbols(mSoname);
                           mBind(symbols, mFunctions);
                           mError = symbols.GetError();
                       });
        if (!mError.empty())
            ThrowPictureLibraryUnavailable(mFormat, mError.c_str());
        return mFunctions;
    }

private:
    const char* mFormat;
    const char* mSoname;
    Binder mBind;
    std::once_flag mOnce;
    Functions mFunctions{};
    std::string mError;
};

} // namespace qmx
