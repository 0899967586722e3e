#include "engine/diagnostics/WarningLog.h"

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "engine/diagnostics/Statistics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace qmx
{

int32_t gWarningsMode = 1;
int32_t gTunesMode = 0;

namespace
{

smart_ptr<I_OStream> sWarningsLog;
smart_ptr<I_OStream> sTunesLog;

// Names tried for one log before its opening fails.
constexpr uint32_t kLogNameAttempts = 64;

// The log "prefix_YYYYMMDD_HHMMSS.log" from the local time now. Processes started in
// the same second in one folder would meet at that name, so a file lying there is
// never replaced: the log moves to "prefix_YYYYMMDD_HHMMSS_<pid>.log", then to
// "..._<pid>_2.log" and on. Failures of the file, and every name taken, reach the
// caller as xOSFileError.
smart_ptr<I_OStream> OpenLog(const char* prefix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s_%.4d%.2u%.2u%c%.2u%.2u%.2u", prefix, local.tm_year + 1900,
                  unsigned(local.tm_mon + 1), unsigned(local.tm_mday), '_', unsigned(local.tm_hour),
                  unsigned(local.tm_min), unsigned(local.tm_sec));
    for (uint32_t attempt = 1; attempt <= kLogNameAttempts; ++attempt)
    {
        std::string name = stamp;
        if (attempt > 1)
            name += "_" + std::to_string(getpid());
        if (attempt > 2)
            name += "_" + std::to_string(attempt - 1);
        name += ".log";
        smart_ptr<I_Location> location(CreateDiskLocation(name.c_str()));
        // The text stream object is its own output side.
        smart_ptr<I_IStream> stream(CreateTextStreamOnNewFile(location));
        if (stream)
            return smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(stream.get()));
    }
    throw xOSFileError(static_cast<uint32_t>(EEXIST));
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
