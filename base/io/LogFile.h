// Log files: text files that a component writes values into one after the
// other, in the text forms of the text stream, with no separator of their own.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Location;
class I_OStream;
class String;

// The verbose level is only stored: writers consult it, the log never does.
class I_LogFile : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_LogFile;

    virtual uint8_t get_VerboseLevel() const = 0;
    virtual void put_VerboseLevel(uint8_t level) = 0;

    virtual I_LogFile& operator<<(char value) = 0;
    virtual I_LogFile& operator<<(uint8_t value) = 0;
    virtual I_LogFile& operator<<(int16_t value) = 0;
    virtual I_LogFile& operator<<(uint16_t value) = 0;
    virtual I_LogFile& operator<<(int32_t value) = 0;
    virtual I_LogFile& operator<<(uint32_t value) = 0;
    virtual I_LogFile& operator<<(int64_t value) = 0;
    virtual I_LogFile& operator<<(uint64_t value) = 0;
    virtual I_LogFile& operator<<(float value) = 0;
    virtual I_LogFile& operator<<(double value) = 0;
    // Zero-terminated 8-bit text.
    virtual I_LogFile& operator<<(const char* text) = 0;
    // Zero-terminated UTF-16 text.
    virtual I_LogFile& operator<<(const UChar* text) = 0;

    virtual void Flush() = 0;
    // Flushes, then closes the file; later writes fail with the file's errors.
    virtual void Close() = 0;
};

// The file exists, emptied and holding only the byte-order mark FF FE, as soon as
// the object does. Destruction neither flushes nor closes.
class LogFile_Imp : public I_LogFile, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Throws the file's xOSFileError when the file cannot be created.
    LogFile_Imp(smart_ptr<I_Location> location, uint8_t level, bool flushEach);
    ~LogFile_Imp() override;

    uint8_t get_VerboseLevel() const override { return mLevel; }
    void put_VerboseLevel(uint8_t level) override { mLevel = level; }

    I_LogFile& operator<<(char value) override;
    I_LogFile& operator<<(uint8_t value) override;
    I_LogFile& operator<<(int16_t value) override;
    I_LogFile& operator<<(uint16_t value) override;
    I_LogFile& operator<<(int32_t value) override;
    I_LogFile& operator<<(uint32_t value) override;
    I_LogFile& operator<<(int64_t value) override;
    I_LogFile& operator<<(uint64_t value) override;
    I_LogFile& operator<<(float value) override;
    I_LogFile& operator<<(double value) override;
    I_LogFile& operator<<(const char* text) override;
    I_LogFile& operator<<(const UChar* text) override;

    void Flush() override;
    void Close() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    void Init(smart_ptr<I_Location> location);
    I_LogFile& AfterPut();

    uint8_t mLevel;
    bool mFlushEach;
    smart_ptr<I_OStream> mOutput;
};

// A log on the path made of `folder` followed directly by `name` (no separator is
// inserted: a folder path ends in '/'). No reference is taken.
I_LogFile* CreateLogFile(const String& folder, const String& name, uint8_t level, bool flushEach);
// A log named `name` in the application location. Throws xOSFileError 2 (no such
// file or folder) when there is no application location.
I_LogFile* CreateLogFile(const String& name, uint8_t level, bool flushEach);

} // namespace qmx
