// Every operation of I_TableStorage as an unexpected call, for table-storage doubles
// to derive from: `Base` is I_TableStorage or one of its extensions, and a double
// overrides only what its tests use.
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "base/sets/BitSet.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/storage/locks/Lock_File.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Turns a table-storage interface into a base class whose operations do nothing but report their
// own name through UnexpectedCall. A call to an operation the double has not overridden ends up in
// one of these bodies, so the report names the operation the tested code was not expected to use.
// The class holds no state and calls nothing of `Base`, so the operations need no order.
// Operations that an extension of I_TableStorage adds are not covered here and stay for the double
// to define.
template <class Base>
class TableStorageStubs : public Base
{
public:
    // The bodies with a result type have no return statement, so they depend on UnexpectedCall not
    // coming back to its caller. If it returned, flowing off the end here would be undefined
    // behaviour.
    bool get_Exists() const override { UnexpectedCall("I_TableStorage::get_Exists"); }
    bool get_IsOpen() const override { UnexpectedCall("I_TableStorage::get_IsOpen"); }
    bool get_IsReadOnly() const override { UnexpectedCall("I_TableStorage::get_IsReadOnly"); }
    uint64_t get_Size() const override { UnexpectedCall("I_TableStorage::get_Size"); }
    void Create() override { UnexpectedCall("I_TableStorage::Create"); }
    void Open() override { UnexpectedCall("I_TableStorage::Open"); }
    void Close() override { UnexpectedCall("I_TableStorage::Close"); }
    void Flush() override { UnexpectedCall("I_TableStorage::Flush"); }
    void ThrowOut() override { UnexpectedCall("I_TableStorage::ThrowOut"); }
    uint32_t get_RecordCount() const override { UnexpectedCall("I_TableStorage::get_RecordCount"); }
    void put_RecordCount(uint32_t) override { UnexpectedCall("I_TableStorage::put_RecordCount"); }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("I_TableStorage::get_PhysicalRecordCount"); }
    bool get_IsSystem() const override { UnexpectedCall("I_TableStorage::get_IsSystem"); }
    ETableKind get_TableKind() const override { UnexpectedCall("I_TableStorage::get_TableKind"); }
    EStorageType get_StorageType() const override { UnexpectedCall("I_TableStorage::get_StorageType"); }
    smart_ptr<I_TableEx> get_Table() const override { UnexpectedCall("I_TableStorage::get_Table"); }
    smart_ptr<Lock_File> get_LockFile(bool) override { UnexpectedCall("I_TableStorage::get_LockFile"); }
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind, uint16_t, EStorageType, bool, bool) override
    {
        // The text is written by hand and names I_TableStorage even when `Base` is an extension of
        // it, so it has to be changed together with the method's name.
        UnexpectedCall("I_TableStorage::MakeNewFile");
    }
    void OnAddRecord(uint32_t) override { UnexpectedCall("I_TableStorage::OnAddRecord"); }
    uint32_t OnDeleteRecord(uint32_t) override { UnexpectedCall("I_TableStorage::OnDeleteRecord"); }
    uint32_t First() override { UnexpectedCall("I_TableStorage::First"); }
    uint32_t Last() override { UnexpectedCall("I_TableStorage::Last"); }
    uint32_t Next() override { UnexpectedCall("I_TableStorage::Next"); }
    uint32_t Prev() override { UnexpectedCall("I_TableStorage::Prev"); }
    uint32_t GoTo(uint32_t) override { UnexpectedCall("I_TableStorage::GoTo"); }
    // This one is const, while the method of the same name in TableStubs is not. A double has to
    // repeat the const, or its method is a different function and this body still answers.
    bool get_RecordExists(uint32_t) const override { UnexpectedCall("I_TableStorage::get_RecordExists"); }
    uint32_t AllocateFreeRecord() override { UnexpectedCall("I_TableStorage::AllocateFreeRecord"); }
    bool AllocateRecord(uint32_t) override { UnexpectedCall("I_TableStorage::AllocateRecord"); }
    smart_ptr<BitSet> SelectAllRecords() const override { UnexpectedCall("I_TableStorage::SelectAllRecords"); }
    void ReduceSelection(uint32_t, uint32_t) override { UnexpectedCall("I_TableStorage::ReduceSelection"); }
    void RemoveNotDistinctRecords(smart_ptr<BitSet>) override
    {
        UnexpectedCall("I_TableStorage::RemoveNotDistinctRecords");
    }
};

} // namespace test
} // namespace qmx
