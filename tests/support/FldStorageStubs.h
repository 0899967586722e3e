// Every operation of I_FldStorage as an unexpected call, for field-storage doubles to
// derive from; a double overrides only what its tests use.
#pragma once

#include <cstdint>

#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/storage/files/FileOfBits.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// A plain class and not a template, so `override` is checked against I_FldStorage as soon as the
// header is compiled. As in FieldStubs, the bodies with a result contain no return statement and
// depend on UnexpectedCall not coming back. No stub keeps any state or calls another, so a double
// that overrides Open still has to override get_IsOpen if its tests ask for it.
class FldStorageStubs : public I_FldStorage
{
public:
    bool get_Exists() const override { UnexpectedCall("I_FldStorage::get_Exists"); }
    bool get_IsOpen() const override { UnexpectedCall("I_FldStorage::get_IsOpen"); }
    bool get_IsReadOnly() const override { UnexpectedCall("I_FldStorage::get_IsReadOnly"); }
    uint64_t get_Size() const override { UnexpectedCall("I_FldStorage::get_Size"); }
    void Create() override { UnexpectedCall("I_FldStorage::Create"); }
    void Open() override { UnexpectedCall("I_FldStorage::Open"); }
    void Close() override { UnexpectedCall("I_FldStorage::Close"); }
    void Flush() override { UnexpectedCall("I_FldStorage::Flush"); }
    void ThrowOut() override { UnexpectedCall("I_FldStorage::ThrowOut"); }
    smart_ptr<I_FieldEx> get_Field() const override { UnexpectedCall("I_FldStorage::get_Field"); }
    // The field arrives as a plain pointer, while get_Field returns a smart_ptr. A double that
    // stores the pointer holds no reference through it, so the field must outlive that use.
    void put_Field(I_FieldEx*) override { UnexpectedCall("I_FldStorage::put_Field"); }
    // Returned by reference, so an override needs a flags member to refer to; returning a
    // temporary would leave the caller with a dangling reference.
    const uint16_t& get_Flags() const override { UnexpectedCall("I_FldStorage::get_Flags"); }
    void put_Flags(uint16_t) override { UnexpectedCall("I_FldStorage::put_Flags"); }
    void ClearFlags(uint16_t) override { UnexpectedCall("I_FldStorage::ClearFlags"); }
    uint16_t get_Index() const override { UnexpectedCall("I_FldStorage::get_Index"); }
    void OnDropField() override { UnexpectedCall("I_FldStorage::OnDropField"); }
    smart_ptr<I_LogicalFile> get_File() const override { UnexpectedCall("I_FldStorage::get_File"); }
    smart_ptr<I_LogicalFile> get_File2() const override { UnexpectedCall("I_FldStorage::get_File2"); }
    smart_ptr<FileOfBits> get_NullFile() const override { UnexpectedCall("I_FldStorage::get_NullFile"); }
    void MakeNullable() override { UnexpectedCall("I_FldStorage::MakeNullable"); }
    void DropNullable() override { UnexpectedCall("I_FldStorage::DropNullable"); }
    // One method serves both values of the bool, so an override has to decide for each what it
    // returns.
    smart_ptr<I_Index> get_IndexFile(bool) const override { UnexpectedCall("I_FldStorage::get_IndexFile"); }
    void MakeTmpIndexed() override { UnexpectedCall("I_FldStorage::MakeTmpIndexed"); }
    void MakeIndexed() override { UnexpectedCall("I_FldStorage::MakeIndexed"); }
    void DropTmpIndexed() override { UnexpectedCall("I_FldStorage::DropTmpIndexed"); }
    void DropIndexed() override { UnexpectedCall("I_FldStorage::DropIndexed"); }
    void Reindex() override { UnexpectedCall("I_FldStorage::Reindex"); }
    void MakeUnique() override { UnexpectedCall("I_FldStorage::MakeUnique"); }
    void DropUnique() override { UnexpectedCall("I_FldStorage::DropUnique"); }
    void ThrowOutIndexFile() override { UnexpectedCall("I_FldStorage::ThrowOutIndexFile"); }
    void MakeListedIndex() override { UnexpectedCall("I_FldStorage::MakeListedIndex"); }
    // FieldTestTable::put_RecordCount calls this on the storage of each field that has one, so a
    // double used under that table must override it before the test sets a record count.
    void SetRecordCount(uint32_t) override { UnexpectedCall("I_FldStorage::SetRecordCount"); }
};

} // namespace test
} // namespace qmx
