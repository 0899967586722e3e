#include "engine/diagnostics/WarningLog.h"

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "engine/diagnostics/Statistics.h"

#include <cstdio>
#include <ctime>

namespace qmx
{

int32_t gWarningsMode = 1;
int32_t gTunesMode = 0;

namespace
{

smart_ptr<I_OStream> sWarningsLog;
smart_ptr<I_OStream> sTunesLog;

// prefix + "_YYYYMMDD_HHMMSS.log" from the local time now.
smart_ptr<I_OStream> OpenLog(const char* prefix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%s_%.4d%.2u%.2u%c%.2u%.2u%.2u.log", prefix, local.tm_year + 1900,
                  unsigned(local.tm_mon + 1), unsigned(local.tm_mday), '_', unsigned(local.tm_hour),
                  unsigned(local.tm_min), unsigned(local.tm_sec));
    smart_ptr<I_Location> location(CreateDiskLocation(name));
    // The text stream object is its own output side.
    smart_ptr<I_IStream> stream(CreateTextStream(location));
    return smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(stream.get()));
}

template <class Text> void WriteWarning(const char* kind, const Text* text, bool flush)
{
    gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
    if (gWarningsMode == 0)
        return;
    smart_ptr<I_OStream> log = GetWarningsLog();
    if (!log)
        return;
    try
    {
        log->put(kind);
        if (text)
        {
            log->put(" : ");
            log->put(text);
        }
        log->put("\n");
        if (flush)
            log->Flush();
    }
    catch (...)
    {
        // A warning must never turn into a failure of the operation that raised it.
    }
}

} // namespace

smart_ptr<I_OStream> GetWarningsLog()
{
    if (!sWarningsLog)
    {
        try
        {
            sWarningsLog = OpenLog("Warnings");
        }
        catch (...)
        {
            return nullptr;
        }
    }
    return sWarningsLog;
}

smart_ptr<I_OStream> GetTunesLog()
{
    if (!sTunesLog)
        sTunesLog = OpenLog("Tunes");
    return sTunesLog;
}

void CloseEngineLogs()
{
    sWarningsLog = nullptr;
    sTunesLog = nullptr;
}

void LogWarning(const char* kind, const UChar* text, bool flush)
{
    WriteWarning(kind, text, flush);
}

void LogWarning(const char* kind, const char* text, bool flush)
{
    WriteWarning(kind, text, flush);
}

} // namespace qmx
