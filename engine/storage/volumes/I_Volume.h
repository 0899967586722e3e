// A volume: one file (on disk or in memory) divided into a 4096-byte header area
// and segments of one size, holding many embedded files. Every physical read, write,
// length change and deletion of an embedded file is an operation of its volume.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_File;
class I_File_Embedded;
class I_Location;
class I_OStream;
class I_SegmentMap;
class I_VolumeHeader;
class String;

class I_Volume;

// Called for each stored embedded file with the volume and the opened file.
using EmbeddedFileFunction = void (*)(const smart_ptr<I_Volume>& volume, const smart_ptr<I_File>& file);

class I_Volume : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_Volume;

    // Whether segments are zero-filled when they are allocated or vacated.
    enum EZeroInfo : uint32_t
    {
        kZeroByFlag = 0, // as ZeroAllocated / ZeroDeleted say
        kZeroAlways = 1,
        kZeroNever = 2
    };

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(const smart_ptr<I_Location>& location) = 0;

    virtual uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(uint32_t size) = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual bool get_NeedSwap() const = 0;
    virtual uint32_t get_SegmentCount() const = 0;

    virtual smart_ptr<I_SegmentMap> get_SegmentMap() const = 0;

    virtual bool get_ZeroAllocated() const = 0;
    virtual void put_ZeroAllocated(bool zero) = 0;
    virtual bool get_ZeroDeleted() const = 0;
    virtual void put_ZeroDeleted(bool zero) = 0;

    virtual smart_ptr<I_VolumeHeader> get_Header() const = 0;

    virtual uint32_t get_FileCount() const = 0;
    // 1-based position in the list of live embedded files; 1 is the files table.
    virtual smart_ptr<I_File_Embedded> get_File(uint32_t index) const = 0;

    virtual uint16_t get_VolumeKind() const = 0;

    virtual uint32_t get_MacCreator() const = 0;
    virtual uint32_t get_MacType() const = 0;
    virtual void put_MacCreator(uint32_t value) = 0;
    virtual void put_MacType(uint32_t value) = 0;

    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual bool Diagnose(String* report, uint32_t* first, uint32_t* second) = 0;
    virtual bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) = 0;
    virtual void Repair() = 0;

    virtual smart_ptr<I_File> MakeEmbeddedFile(uint64_t numericName) = 0;

    virtual void CreateFile(I_File_Embedded* file) = 0;
    virtual void ThrowOutFile(I_File_Embedded* file, EZeroInfo zeroing) = 0;
    virtual void SetFileLength(I_File_Embedded* file, uint64_t length, EZeroInfo zeroingForAllocation,
                               EZeroInfo zeroingForRelease) = 0;
    virtual uint32_t ReadFile(I_File_Embedded* file, char* buffer, uint64_t position, uint32_t count) = 0;
    virtual uint32_t WriteFile(I_File_Embedded* file, const char* buffer, uint64_t position, uint32_t count) = 0;
    virtual void FlushFile(I_File_Embedded* file) = 0;

    virtual void ForEachEmbeddedFile(EmbeddedFileFunction function) = 0;
    virtual void DumpEmbeddedFiles(const smart_ptr<I_OStream>& stream) = 0;
};

} // namespace qmx
