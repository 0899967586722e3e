/*
 * Writes one object's section of a diagnosis report to a text stream, and can run a whole
 * diagnosis into a text file. The constructor tries the header at the requested verbosity, and
 * mState records whether it passed, which decides if detail lines may follow. The destructor ends
 * the section from the verdict given meanwhile, so the verdict must be set before the reporter
 * goes out of scope.
 */
#include "engine/diagnostics/DiagnoseReporter.h"

#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"

namespace qmx
{

namespace
{

const char kFrameLine[] = "***************************************************************************";
const char kFieldPrefix[] = "==========> ";
const char kStoragePrefix[] = ".....> ";
const char kSuccess[] = "All right! ";
const char kFailure[] = "Problems found! ";

} // namespace

DiagnoseReporter::DiagnoseReporter(smart_ptr<I_OStream> stream, EVerboseLevel level, EObjectLevel objectLevel,
                                   const String& title)
    : mStream(std::move(stream)), mLevel(level), mTitle(title), mObjectLevel(objectLevel)
{
    if (mStream)
        WriteHeader();
}

DiagnoseReporter::~DiagnoseReporter()
{
    if (!mStream)
        return;
    try
    {
        if (mState == kHeaderWritten)
        {
            if (mResult != -1)
                WriteVerdictAndFooter();
        }
        else if (mResult == 0)
        {
            // A failed object that was too quiet to show gets one more level: a table at level 0
            // now passes as 1 and a field at 1 as 2, while a storage at 1 reaches only 2 of the 3
            // it needs and stays silent.
            mLevel = EVerboseLevel(mLevel + 1);
            WriteHeader();
            if (mState == kHeaderWritten)
                WriteVerdictAndFooter();
            mState = kHeaderNotWritten;
        }
    }
    catch (...)
    {
        // A destructor must not throw; a report stream that fails loses its tail.
    }
}

void DiagnoseReporter::WriteTitle()
{
    if (mTitle.length() > 0)
        mStream->put(mTitle.begin(), mTitle.length());
}

void DiagnoseReporter::WriteHeader()
{
    switch (mObjectLevel)
    {
    case kObjectLevel_Table:
        if (mLevel <= 0)
            return;
        // A table above level 0 shares the database's frame; a database has no threshold of its
        // own.
        [[fallthrough]];
    case kObjectLevel_Database:
        mState = kHeaderWritten;
        // The state is already set here, so an object without a title prints no frame yet still
        // lets detail lines through.
        if (mTitle.length() > 0)
        {
            mStream->put(kFrameLine).put("\n");
            WriteTitle();
            mStream->put("\n").put(kFrameLine).put("\n\n");
        }
        return;
    case kObjectLevel_Field:
    case kObjectLevel_Storage:
        if (mLevel < (mObjectLevel == kObjectLevel_Field ? 2 : 3))
            return;
        mState = kHeaderWritten;
        if (mTitle.length() > 0)
        {
            mStream->put(mObjectLevel == kObjectLevel_Field ? kFieldPrefix : kStoragePrefix);
            WriteTitle();
            mStream->put("\n");
        }
        return;
    }
}

void DiagnoseReporter::WriteFooter()
{
    if (mObjectLevel < kObjectLevel_Database || mObjectLevel > kObjectLevel_Storage || mTitle.length() == 0)
        return;
    mStream->put(" ( ");
    WriteTitle();
    mStream->put(" )\n\n");
}

void DiagnoseReporter::WriteVerdictAndFooter()
{
    mStream->put("\n").put(mResult != 0 ? kSuccess : kFailure);
    WriteFooter();
}

bool DiagnoseIntoTextFile(const smart_ptr<I_Location>& location,
                          const std::function<bool(const smart_ptr<I_OStream>&)>& diagnose)
{
    // With a null stream the diagnosis still runs for its result, and a reporter given that stream
    // writes nothing.
    if (!location)
        return diagnose(smart_ptr<I_OStream>());
    const smart_ptr<I_File> file = CreateTextFile(location);
    const smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
    bool result = false;
    try
    {
        // The text stream object is its own output side.
        result = diagnose(smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(text.get())));
    }
    catch (...)
    {
        file->Close();
        throw;
    }
    file->Close();
    return result;
}

} // namespace qmx
