// Frames one object's part of a Diagnose report for as long as the reporter lives:
// a header when it is made, a verdict and a footer when it ends. An object without
// problems stays silent below its level's verbosity, while an object with problems
// is shown one verbose level deeper than asked.
#pragma once

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

#include <cstdint>
#include <functional>

namespace qmx
{

class I_Location;
class I_OStream;

// What a report section frames; each level has its own header form and verbosity.
enum EObjectLevel : int32_t
{
    kObjectLevel_Database = 1,
    kObjectLevel_Table = 2, // tables and links
    kObjectLevel_Field = 3,
    kObjectLevel_Storage = 4 // volumes, storages, pages, segment maps, variable-length files
};

class DiagnoseReporter
{
public:
    DiagnoseReporter(smart_ptr<I_OStream> stream, EVerboseLevel level, EObjectLevel objectLevel, const String& title);
    ~DiagnoseReporter();

    DiagnoseReporter(const DiagnoseReporter&) = delete;
    DiagnoseReporter& operator=(const DiagnoseReporter&) = delete;

    // Whether detail lines may follow: the header was written.
    bool IsWriteAllowed() const { return mState == kHeaderWritten; }
    // The object's verdict; a reporter that ends without one (the Diagnose failed
    // midway) writes no verdict.
    void put_Result(bool ok) { mResult = ok ? 1 : 0; }

    void WriteHeader();
    void WriteFooter();

private:
    enum EState : int32_t
    {
        kHeaderWritten = 1,
        kHeaderNotWritten = 2
    };

    void WriteTitle();
    void WriteVerdictAndFooter();

    int32_t mResult = -1;
    smart_ptr<I_OStream> mStream;
    EVerboseLevel mLevel;
    String mTitle;
    EObjectLevel mObjectLevel;
    int32_t mState = kHeaderNotWritten;
};

// Runs `diagnose` with a text stream on a new text file at `location` (none without
// a location) and closes the file on every exit; the result of `diagnose`.
bool DiagnoseIntoTextFile(const smart_ptr<I_Location>& location,
                          const std::function<bool(const smart_ptr<I_OStream>&)>& diagnose);

} // namespace qmx
