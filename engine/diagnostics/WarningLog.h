// The engine's warnings log and tuning log: process-wide text files in the
// current folder, opened on first use and written until the engine shuts down.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

#include <cstdint>

namespace qmx
{

class I_OStream;

// 1: warnings are written to the warnings log; 0: they are only counted. Code that
// wants silence for a while saves it, sets 0 and restores it.
extern int32_t gWarningsMode;
// Non-zero: each SQL statement's execution is timed into the tuning log.
extern int32_t gTunesMode;

// Sets the warnings mode to 0 for its lifetime, for look-ups expected to miss; the
// mode in force before is back on every exit.
class WarningsOff
{
public:
    WarningsOff() : mSaved(gWarningsMode) { gWarningsMode = 0; }
    ~WarningsOff() { gWarningsMode = mSaved; }
    WarningsOff(const WarningsOff&) = delete;
    WarningsOff& operator=(const WarningsOff&) = delete;

private:
    const int32_t mSaved;
};

// Counts the warning (kernel statistic 9) and, while warnings are on, writes the
// line kind[" : " text] to the warnings log. Never throws.
void LogWarning(const char* kind, const UChar* text, bool flush);
void LogWarning(const char* kind, const char* text, bool flush);

// The warnings log, opening "Warnings_YYYYMMDD_HHMMSS.log" on first use; null when
// it cannot be opened (the next call tries again). A file of that name already there,
// such as the log of another process started in the same second, is left as it is:
// the log then takes "Warnings_YYYYMMDD_HHMMSS_<pid>.log" (and "_<pid>_2" on).
smart_ptr<I_OStream> GetWarningsLog();
// The tuning log "Tunes_YYYYMMDD_HHMMSS.log", named as the warnings log; failures to
// open it reach the caller.
smart_ptr<I_OStream> GetTunesLog();

// Closes both logs; the next use opens new files. Shut-down calls it while the
// string factory that made the logs' paths still stands.
void CloseEngineLogs();

} // namespace qmx
