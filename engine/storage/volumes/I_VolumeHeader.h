// The header of a volume file, and the owner's own header that it carries.
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

// Implemented by the volume's owner. Its bytes start at byte 1024 of the volume file
// and end before byte 4096; the file is positioned at 1024 before either call.
// `swap` is true when the volume's byte order is not the machine's.
class I_VolumeHeaderCustom : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_VolumeHeaderCustom;

    virtual void Read(const smart_ptr<I_File>& file, bool swap) = 0;
    virtual void Write(const smart_ptr<I_File>& file, bool swap) = 0;
};

// The first 20 bytes of a volume file held in memory; the accessors change only the
// memory copy, Write stores it.
class I_VolumeHeader : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_VolumeHeader;

    // Sets the needs-swap flag when the header says big-endian; never clears it.
    virtual bool DetectIfSwap() = 0;
    virtual void Read() = 0;
    virtual void Write() = 0;
    // Raw pointers: the header takes no reference to the owner's header.
    virtual I_VolumeHeaderCustom* get_CustomHeader() const = 0;
    virtual void put_CustomHeader(I_VolumeHeaderCustom* custom) = 0;
    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(uint32_t size) = 0;
    virtual uint32_t get_MapSize() const = 0;
    virtual void put_MapSize(uint32_t count) = 0;
    virtual uint32_t get_FilesInTable() const = 0;
    virtual void put_FilesInTable(uint32_t count) = 0;
    virtual bool get_IsOpenFlag() const = 0;
    virtual void put_IsOpenFlag(bool open) = 0;
    virtual uint32_t get_BeginOfFilesTable() const = 0;
    virtual void put_BeginOfFilesTable(uint32_t segment) = 0;
};

} // namespace qmx
