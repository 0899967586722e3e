// qmx::ZC_Gen_FldBlob: the stub of I_FldBlob (BLOB, Text and Picture fields).
//
//   method            command     request     answer after 79
//   get_SegmentSize   0x50D2D3BC  -           u32      default 0
//   put_SegmentSize   0x0C3B315E  u32         -        throws
//   get_Compressed    0xEDB7C341  -           bool     default false
//   put_Compressed    0x496C0077  bool        -        throws
//   get_DataSize      0x4D4D3F19  -           u32      throws
//   put_DataSize      0x1EE92118  u32         -        throws
//   get_FirstSegment  0xD1928DA5  -           u32      default 0
//   DeleteData        0x0F6520E8  -           -        throws
//   ReadData          local                   0, the buffer untouched
//   WriteData         local                   nothing
//   ToFile            0xDE68D261  -           file -> a new file at the location  throws
//   FromFile          0x5D6A8E5F  -           file, read and dropped   throws
//   Compact           0x865C44AD  u32 steps   bool     throws
//   Defragment        0x8E405287  -           -        throws
//   Dump              local                   nothing
//
// FromFile sends no file: the local file at the location is neither read nor
// written. The final BLOB, Text and Picture proxies replace ToFile, FromFile,
// ReadData, WriteData and Dump with copies between the current value and the file.
#pragma once

#include "base/io/I_Stream.h"
#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_FldBlob : public I_FldBlob, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetSegmentSize;
        static const StubMethod kPutSegmentSize;
        static const StubMethod kGetCompressed;
        static const StubMethod kPutCompressed;
        static const StubMethod kGetDataSize;
        static const StubMethod kPutDataSize;
        static const StubMethod kGetFirstSegment;
        static const StubMethod kDeleteData;
        static const StubMethod kReadData;
        static const StubMethod kWriteData;
        static const StubMethod kToFile;
        static const StubMethod kFromFile;
        static const StubMethod kCompact;
        static const StubMethod kDefragment;
        static const StubMethod kDump;
    };

    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override;
    bool get_Compressed() const override;
    void put_Compressed(bool compressed) override;
    uint32_t get_DataSize() const override;
    void put_DataSize(uint32_t size) override;
    uint32_t get_FirstSegment() const override;
    void DeleteData() override;
    uint32_t ReadData(char* buffer, uint32_t size) const override;
    void WriteData(const char* data, uint32_t size) override;
    void ToFile(smart_ptr<I_Disk_Location> location) override;
    void FromFile(smart_ptr<I_Disk_Location> location) override;
    bool Compact(uint32_t steps) override;
    void Defragment() override;
    virtual void Dump(I_OStream& stream);
};

} // namespace qmx
