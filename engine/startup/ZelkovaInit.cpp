/*
 * Brings the engine's process-wide state up and takes it down again, with gCache as the sign that
 * the engine runs. ZelkovaInit works only while gCache is null and ZelkovaShutDown only while it
 * is set. The components folder found early in start-up is shared through gComponentsPath, which
 * the ICU step reads. The caches and variable lists come last, once strings, ICU, registries and
 * messages are ready.
 */
#include "engine/startup/ZelkovaInit.h"

#include <memory>
#include <string>

#include <unicode/putil.h>

#include "base/errors/ErrorMessage.h"
#include "base/loader/DatabaseManager.h"
#include "base/loader/DynamicLibrary.h"
#include "base/loader/Loader.h"
#include "base/text/Converters.h"
#include "base/text/DbFileNames.h"
#include "base/text/I_Converter.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/database/Locale_ICU.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/expr/ClientID.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/Log10.h"
#include "engine/expr/Variables.h"
#include "engine/startup/ErrorResource.h"
#include "engine/storage/pages/Cache.h"
#include "icu/Converter_ICU.h"

namespace qmx
{

smart_ptr<I_Disk_Location> gComponentsPath;

namespace
{

constexpr uint32_t kMinMainCacheSize = 0x100000;
constexpr uint32_t kFilesTableCacheSize = 0x10000;
constexpr uint32_t kSegmentMapCacheSize = 0x560000;
constexpr uint32_t kVariablesCapacity = 10;

uint32_t MainCacheSize()
{
    return gCache ? gCache->get_BufferSize() : 0;
}

// Takes the pointer by reference so that the global itself becomes null; for gCache this is what
// lets a later ZelkovaInit start the engine again.
void DeleteCache(Cache*& cache)
{
    delete cache;
    cache = nullptr;
}

// An installed engine keeps its components folder beside itself, "zcomponents" in
// its library folder, wherever the installation was put or moved; empty when the
// engine cannot tell its own file.
std::string ComponentsBesideEngine()
{
    // The address of this function lies inside the engine's own binary, which identifies the
    // loaded file. The folder must end with its separator, since the name is appended directly:
    // "/opt/lib/" gives "/opt/lib/zcomponents".
    const std::string folder = FolderOfLoadedFile(reinterpret_cast<const void*>(&ComponentsBesideEngine));
    return folder.empty() ? folder : folder + "zcomponents";
}

} // namespace

uint32_t ZelkovaInit(uint32_t cacheSize)
{
    if (cacheSize == 0 || gCache)
        return MainCacheSize();

    // The order matters: locations need the string services for their paths, and Zelkova_Init_ICU
    // reads the folder that FindZComponents has just chosen.
    Init_ZelkovaDlls(false);
    FindZComponents();
    Zelkova_Init_ICU();
    init_plugins();
    LoadErrorResource(nullptr);

    // An exception before this assignment leaves gCache null, so a later call runs the steps
    // again. A request of 4096 is raised to 0x100000, while 0x200000 is used as given.
    gCache = new Cache(cacheSize > 0xFFFFF ? cacheSize : kMinMainCacheSize, Cache::kPageSize, 1);
    gCache2 = new Cache(kFilesTableCacheSize, Cache::kPageSize, 2);
    gCache3 = new Cache(kSegmentMapCacheSize, Cache::kPageSize, 3);

    SetDefaultExtentions();
    gClientID = 0;
    gUserVariables = new VariableList(kVariablesCapacity, true);
    gSysVariables = new VariableList(kVariablesCapacity, true);
    return MainCacheSize();
}

uint32_t ZelkovaInitL(uint32_t cacheSize)
{
    return ZelkovaInit(cacheSize);
}

void ZelkovaShutDown()
{
    if (!gCache)
        return;
    gUserVariables = nullptr;
    gSysVariables = nullptr;
    // The databases are closed while all three caches still exist.
    DatabaseManager::get_DatabaseManager()->Destroy_Databases(false);
    DeleteCache(gCache3);
    DeleteCache(gCache2);
    DeleteCache(gCache);
    FreeErrorResource();
    gFuncFactory.clear();
    gExporterFactory.clear();
    gImporterFactory.clear();
    gComponentsPath = nullptr;
    // What holds a String goes while the factory that made its text still stands.
    CloseEngineLogs();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>());
    ReleaseSharedErrorStrings();
    Converter_ICU::ReleaseSharedEncoding();
    Locale_ICU::ReleaseCollatorPrototypes();
    String::Cleanup();
    // With no factory bound, Zelkova_SetZComponents knows that it has to bind the string services
    // again.
    String::sFactory = nullptr;
}

void ZelkovaShutDownL()
{
    ZelkovaShutDown();
}

void FindZComponents()
{
    // The first folder that exists wins. CheckComponentsFolder stores it in gComponentsPath
    // itself, so a plain return is enough here.
    const std::string besideEngine = ComponentsBesideEngine();
    if (!besideEngine.empty() && CheckComponentsFolder(besideEngine.c_str()))
        return;
    if (CheckComponentsFolder(ZK_INSTALLED_COMPONENTS))
        return;
    if (CheckComponentsFolder("/usr/lib/zcomponents"))
        return;
    if (CheckComponentsFolder("/usr/local/lib/zcomponents"))
        return;
    smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
    if (!app)
        return;
    smart_ptr<I_Location> child = app->get_ChildLocation("zresources");
    // Existence is asked of a disk location, so the child is cast first; a null child or one of
    // another kind gives null and is passed over. The application folder becomes the components
    // path, not its "zresources" child.
    const I_Disk_Location* onDisk = dynamic_cast<const I_Disk_Location*>(child.get());
    if (onDisk && onDisk->get_Exists())
        gComponentsPath = app;
}

bool CheckComponentsFolder(const char* path)
{
    smart_ptr<I_Disk_Location> location(CreateDiskLocation(path));
    // A failed check leaves gComponentsPath as it was, which lets the caller try further folders
    // without losing one the host has set.
    if (!location || !location->get_Exists())
        return false;
    gComponentsPath = location;
    return true;
}

void Zelkova_SetZComponents(const char* path)
{
    // A host that links the engine itself may name the folder before anything bound
    // the engine's strings, which the location's path needs.
    if (!String::sFactory)
        InitBackpointers();
    gComponentsPath = smart_ptr<I_Disk_Location>(CreateDiskLocation(path));
}

void Zelkova_Init_ICU()
{
    if (!gComponentsPath || !gComponentsPath->get_Path())
        return;
    // ICU takes the directory as narrow text, so the UTF-16 path is converted first. ICU keeps its
    // own copy, and the converted text may go when this function ends.
    std::unique_ptr<I_Converter> converter(CreateConverter());
    StFromUTF16 path(*gComponentsPath->get_Path(), converter.get());
    if (path.c_str())
        u_setDataDirectory(path.c_str());
}

void init_plugins()
{
    internal::RegisterStandardValues();
    init_log10();
    register_standart_funcs();
    RegisterStandardExporters();
    RegisterStandardImporters();
}

} // namespace qmx
