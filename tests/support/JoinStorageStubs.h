// Every operation of I_TableStorage_Join as an unexpected call, for join-storage
// doubles to derive from; a double overrides only what its tests use.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_TableStorage_Join.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{

class JoinStorageStubs : public TableStorageStubs<I_TableStorage_Join>
{
public:
    uint32_t get_ColumnCount() const override { UnexpectedCall("I_TableStorage_Join::get_ColumnCount"); }
    void AddPair(uint32_t, uint32_t) override { UnexpectedCall("I_TableStorage_Join::AddPair"); }
    uint32_t FindIndex(const smart_ptr<TableOrAlias>&) const override
    {
        UnexpectedCall("I_TableStorage_Join::FindIndex");
    }
    void Read(uint32_t*) const override { UnexpectedCall("I_TableStorage_Join::Read"); }
    void Write(const uint32_t*) override { UnexpectedCall("I_TableStorage_Join::Write"); }
    void Update(uint32_t, const uint32_t*) override { UnexpectedCall("I_TableStorage_Join::Update"); }
    uint32_t GetRowColumn(uint32_t, uint32_t) const override { UnexpectedCall("I_TableStorage_Join::GetRowColumn"); }
};

} // namespace test
} // namespace qmx
