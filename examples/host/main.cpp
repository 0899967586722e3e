// Example host: links libzbase only, binds the engine library at run time through
// the loader and reports what it found. Strings work only once the bound library
// has installed its string factory, so everything that makes one runs after the
// binding.
#include <dlfcn.h>
#include <link.h>

#include <cinttypes>
#include <cstdio>

#include "base/errors/ErrorMap.h"
#include "base/loader/Loader.h"
#include "base/sets/Range.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "base/values/ValueFactory.h"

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

void PrintText(const char* label, const qmx::String& text)
{
    qmx::StFromUTF16 utf8(text, "UTF-8");
    std::printf("%s%s\n", label, utf8.c_str() ? utf8.c_str() : "");
}

qmx::smart_ptr<const qmx::I_Value> MakeLong(int32_t number)
{
    qmx::smart_ptr<qmx::I_Value> value(qmx::CreateValueLong());
    value->put_Long(number);
    return value;
}

// Typed values and their conversions, and the ranges the planner works with.
void ShowValues()
{
    qmx::internal::RegisterStandardValues();
    qmx::smart_ptr<const qmx::I_Value> big = MakeLong(70000);
    qmx::smart_ptr<qmx::I_Value> asShort = qmx::ConvertValue(*big, qmx::kTypeShort);
    std::printf("Long 70000 as Short: %d\n", int(asShort->get_Short()));
    PrintText("Long 70000 as String: ", qmx::ConvertValue(*big, qmx::kTypeString)->get_String(-1));

    qmx::smart_ptr<const qmx::Range> low(new qmx::Range(true, MakeLong(1), MakeLong(5), true));
    qmx::smart_ptr<const qmx::Range> high(new qmx::Range(true, MakeLong(3), MakeLong(9), true));
    PrintText("[1, 5] and [3, 9] overlap in ", qmx::DoIntersection(low, high)->get_String());
    PrintText("[1, 5] or [3, 9] is ", qmx::DoUnion(low, high)->get_String());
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
    if (bound)
        ShowValues();
    return 0;
}
