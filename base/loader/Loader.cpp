#include "base/loader/Loader.h"

#include "base/loader/DynamicLibrary.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

using InitBackpointersEntry = void (*)();

// Per library: whether the next call is the first, and the answer given since.
struct Availability
{
    bool firstCall = true;
    bool available = false;
};

bool Answer(Availability& flags, bool force)
{
    if (flags.firstCall || (!flags.available && force))
    {
        flags.firstCall = false;
        flags.available = true;
        return true;
    }
    return flags.available;
}

Availability sKernelAvailability;
Availability sClientAvailability;

} // namespace

const char* GetKernelDllName()
{
    return ZK_KERNEL_SONAME;
}

const char* GetClientDllName()
{
    return ZK_CLIENT_SONAME;
}

void Init_ZelkovaDlls(bool client)
{
    internal::BindZelkovaDll(client, GetKernelDllName(), GetClientDllName());
}

bool IsKernelDLLAvailable(bool force)
{
    return Answer(sKernelAvailability, force);
}

bool IsClientDLLAvailable(bool force)
{
    return Answer(sClientAvailability, force);
}

namespace internal
{

const char* BindZelkovaDll(bool client, const char* kernelName, const char* clientName)
{
    if (client && String::sFactory)
        return nullptr;

    smart_ptr<DynamicLibrary_T<UnixPolicy>> library(new DynamicLibrary_T<UnixPolicy>());
    const char* opened = nullptr;
    if (!client && library->Load(kernelName))
        opened = kernelName;
    else if (library->Load(clientName))
        opened = clientName;
    if (!opened)
        return nullptr;

    // The services that InitBackpointers installs point into the library, so it is
    // never closed, whatever happens next.
    library->KeepLoaded();
    const auto entry = reinterpret_cast<InitBackpointersEntry>(library->GetSymbol("InitBackpointers"));
    if (entry)
        entry();
    return opened;
}

} // namespace internal

} // namespace qmx
