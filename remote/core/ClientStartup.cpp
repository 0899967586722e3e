/*
 * Counts start-ups against shut-downs: the call that finds the count at 0 sets up the process-wide
 * state, and the shut-down that brings it back to 0 tears it down.
 */
#include "remote/core/ClientStartup.h"

#include "base/errors/ErrorMessage.h"
#include "base/loader/DatabaseManager.h"
#include "base/loader/Loader.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "icu/Converter_ICU.h"

namespace qmx
{

namespace
{

uint32_t sStartCount = 0;
uint32_t sCacheSize = 8388608;

} // namespace

uint32_t ZelkovaInitC(uint32_t cacheSize)
{
    if (sStartCount == 0)
    {
        sCacheSize = cacheSize;
        // Returning before the increment keeps the count at 0, so the next call tries the whole
        // start-up again.
        if (!ZelkovaInitC_win())
            return 0;
        Init_ZelkovaDlls(true);
        internal::RegisterStandardValues();
    }
    return ++sStartCount;
}

void ZelkovaShutDownC()
{
    // An unmatched call ends here, since decrementing 0 would wrap the unsigned count.
    if (sStartCount == 0)
        return;
    if (--sStartCount > 0)
        return;
    DatabaseManager::get_DatabaseManager()->Destroy_Databases(true);
    // The shared strings go while their factory still stands.
    ReleaseSharedErrorStrings();
    Converter_ICU::ReleaseSharedEncoding();
    String::Cleanup();
    String::sFactory = nullptr;
}

bool ZelkovaInitC_win()
{
    return true;
}

uint32_t GetRecordedCacheSize()
{
    return sCacheSize;
}

const char* GetDefaultCodepage()
{
    return nullptr;
}

uint16_t GetByteOrder()
{
    return 1;
}

} // namespace qmx
