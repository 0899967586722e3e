// A reference-counted holder of a shared library opened at run time, over a policy
// that does the platform's opening, symbol lookup and closing:
//     struct Policy { static void* Open(const char* name); static void* Symbol(void* handle, const char* name);
//                     static void Close(void* handle); };
// Open answers null when the library cannot be opened, Symbol null when it has no
// such symbol.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/I_Unknown.h"

namespace qmx
{

// The folder, with its trailing '/', of the loaded file (program or shared library)
// whose code or data lies at `address`; empty when the dynamic loader cannot tell.
// Give the address of something with internal linkage: the address of an exported
// function may be the program's stub for it rather than the function itself.
std::string FolderOfLoadedFile(const void* address);

// dlopen with RTLD_NOW (every symbol bound at once), dlsym, dlclose. A name without
// '/' is opened from libzbase's own folder when it is there, otherwise searched on
// the library search path.
struct UnixPolicy
{
    static void* Open(const char* name);
    static void* Symbol(void* handle, const char* name);
    static void Close(void* handle);
};

template <class Policy> class DynamicLibrary_T : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    DynamicLibrary_T() = default;
    DynamicLibrary_T(const DynamicLibrary_T&) = delete;
    DynamicLibrary_T& operator=(const DynamicLibrary_T&) = delete;

    // Closes the library when this holder owns its handle.
    ~DynamicLibrary_T() override { Unload(); }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    // Opens `name` in place of what was held; false, and no library held, when it
    // cannot be opened. A null name is refused: dlopen would answer the program itself.
    bool Load(const char* name)
    {
        Unload();
        mHandle = name ? Policy::Open(name) : nullptr;
        mOwnsHandle = mHandle != nullptr;
        return mHandle != nullptr;
    }

    bool get_IsLoaded() const { return mHandle != nullptr; }

    // The address of the symbol; null without a library or without that symbol.
    void* GetSymbol(const char* name) const { return mHandle ? Policy::Symbol(mHandle, name) : nullptr; }

    // Keeps the library loaded for the rest of the process: this holder no longer
    // closes it.
    void KeepLoaded() { mOwnsHandle = false; }

private:
    void Unload()
    {
        if (mOwnsHandle && mHandle)
            Policy::Close(mHandle);
        mHandle = nullptr;
        mOwnsHandle = false;
    }

    void* mHandle = nullptr;
    bool mOwnsHandle = false;
};

} // namespace qmx
