// Every operation of I_FldBlob as an unexpected call, for BLOB field doubles to
// derive from: `Base` is I_FldBlob or a class over it, and a double overrides only
// what its tests use.
#pragma once

#include <cstdint>

#include "base/object/I_TypedFields.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

template <class Base> class FldBlobStubs : public Base
{
public:
    uint32_t get_SegmentSize() const override { UnexpectedCall("I_FldBlob::get_SegmentSize"); }
    void put_SegmentSize(uint32_t) override { UnexpectedCall("I_FldBlob::put_SegmentSize"); }
    bool get_Compressed() const override { UnexpectedCall("I_FldBlob::get_Compressed"); }
    void put_Compressed(bool) override { UnexpectedCall("I_FldBlob::put_Compressed"); }
    uint32_t get_DataSize() const override { UnexpectedCall("I_FldBlob::get_DataSize"); }
    void put_DataSize(uint32_t) override { UnexpectedCall("I_FldBlob::put_DataSize"); }
    uint32_t get_FirstSegment() const override { UnexpectedCall("I_FldBlob::get_FirstSegment"); }
    void DeleteData() override { UnexpectedCall("I_FldBlob::DeleteData"); }
    uint32_t ReadData(char*, uint32_t) const override { UnexpectedCall("I_FldBlob::ReadData"); }
    void WriteData(const char*, uint32_t) override { UnexpectedCall("I_FldBlob::WriteData"); }
    void ToFile(smart_ptr<I_Disk_Location>) override { UnexpectedCall("I_FldBlob::ToFile"); }
    void FromFile(smart_ptr<I_Disk_Location>) override { UnexpectedCall("I_FldBlob::FromFile"); }
    bool Compact(uint32_t) override { UnexpectedCall("I_FldBlob::Compact"); }
    void Defragment() override { UnexpectedCall("I_FldBlob::Defragment"); }
};

} // namespace test
} // namespace qmx
