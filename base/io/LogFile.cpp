/*
 * Turns values written with `<<` into text in a file on disk. Each operator hands its value to the
 * text stream held in mOutput and ends in AfterPut, which flushes when asked to and returns the
 * log so that calls can be chained. Init opens that stream during construction, so a finished
 * object can be written to at once. The two CreateLogFile functions differ in how they find the
 * file's location.
 */
#include "base/io/LogFile.h"

#include <cerrno>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"

namespace qmx
{

LogFile_Imp::LogFile_Imp(smart_ptr<I_Location> location, uint8_t level, bool flushEach)
    : mLevel(level), mFlushEach(flushEach)
{
    Init(location);
}

LogFile_Imp::~LogFile_Imp() = default;

const INTERFACE_ITEM* LogFile_Imp::GetInterfaceTable() const
{
    // The offsets depend on the class layout and not on the object, so the table built on the
    // first call serves later objects too. The {0, 0} entry ends it.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Unknown, OffsetOf<I_LogFile>(this)}, {IID_I_LogFile, OffsetOf<I_LogFile>(this)}, {0, 0}};
    return table;
}

void LogFile_Imp::Init(smart_ptr<I_Location> location)
{
    // A location of another kind gives null here, and that null is what CreateTextStream receives.
    smart_ptr<I_Disk_Location> disk(dynamic_cast<I_Disk_Location*>(location.get()));
    // The text stream object is its own output side; holding it here takes its
    // first reference, so a failure below cannot leak it.
    smart_ptr<I_IStream> stream(CreateTextStream(smart_ptr<I_Location>(disk.get())));
    // The output side is the same object seen through another interface. mOutput must hold it
    // before `stream` goes out of scope and drops its own reference.
    mOutput = dynamic_cast<I_OStream*>(stream.get());
}

I_LogFile& LogFile_Imp::AfterPut()
{
    // The flush follows each operator, not each statement: with the flag set, `log << "a" << 5`
    // flushes twice.
    if (mFlushEach)
        mOutput->Flush();
    return *this;
}

I_LogFile& LogFile_Imp::operator<<(char value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(uint8_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(int16_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(uint16_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(int32_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(uint32_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(int64_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(uint64_t value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(float value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(double value)
{
    mOutput->put(value);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(const char* text)
{
    // The length -1 means that the text runs up to its terminating zero.
    mOutput->put(text, -1);
    return AfterPut();
}

I_LogFile& LogFile_Imp::operator<<(const UChar* text)
{
    mOutput->put(text, -1);
    return AfterPut();
}

void LogFile_Imp::Flush()
{
    mOutput->Flush();
}

void LogFile_Imp::Close()
{
    Flush();
    // mOutput is kept after closing, so a later write still reaches a stream object and not a null
    // pointer.
    mOutput->Close();
}

I_LogFile* CreateLogFile(const String& folder, const String& name, uint8_t level, bool flushEach)
{
    String path(folder);
    // Plain joining: "logs/" and "a.txt" give "logs/a.txt", while "logs" would give "logsa.txt".
    path += name;
    smart_ptr<I_Location> location(static_cast<I_Location*>(CreateDiskLocation(path.c_str())));
    return new LogFile_Imp(location, level, flushEach);
}

I_LogFile* CreateLogFile(const String& name, uint8_t level, bool flushEach)
{
    smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
    // Without a working folder there is nowhere to put the log.
    if (!app)
        throw xOSFileError(static_cast<uint32_t>(ENOENT));
    return new LogFile_Imp(app->get_ChildLocation(name), level, flushEach);
}

} // namespace qmx
