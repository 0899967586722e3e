// The fixture of the aggregate tests: one table t over RAM files in an open
// database double, with a group column g (Long), a nullable Long x, a Long y that
// is not nullable, a nullable String(20) s and the built-in RecID and OID, x
// optionally indexed. Aggregates are prepared in an environment with t in scope and
// driven as the aggregate-table builder drives them (SetSelection, SetGroup).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/expr/functions/ENode_Func_Oper.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

class AggregateTest : public ExprTest
{
protected:
    using Agr = smart_ptr<zsql::ENode_Func_Agr>;
    using Arg = smart_ptr<I_ENode>;

    struct Row
    {
        int32_t g;
        std::optional<int32_t> x;
        int32_t y;
        const char* s; // null: NULL
    };

    void SetUp() override
    {
        ExprTest::SetUp();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new FakeDatabaseEx();
        mTable = new Table(mDatabase.get(), String(u"t"), 7, kTblPermanent, kStorage_RAM, 1);
        mTable->get_Storage()->Create();
        mG = Add(u"g", kTypeLong, 0);
        mX = Add(u"x", kTypeLong, kFldNullable);
        mY = Add(u"y", kTypeLong, 0);
        smart_ptr<PropertyContainer> length(new PropertyContainer());
        length->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
        mS = FieldEx(mTable->CreateField(String(u"s"), kTypeString, kFldNullable, length));
        mEnvironment.reset(new Environment(smart_ptr<I_DatabaseEx>(mDatabase.get())));
        mEnvironment->mTables->AddItem(
            smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(mTable.get()), String())));
    }

    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    static smart_ptr<I_FieldEx> FieldEx(const smart_ptr<I_Field>& field)
    {
        return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
    }

    smart_ptr<I_FieldEx> Add(const char16_t* name, uint32_t type, uint16_t flags)
    {
        return FieldEx(mTable->CreateField(String(name), type, flags, nullptr));
    }

    void IndexX() { mX->get_Storage()->MakeIndexed(); }

    void DeleteAll()
    {
        const smart_ptr<BitSet> all = mTable->SelectAllRecords();
        if (!all)
            return;
        const smart_ptr<SetIterator> ids = all->get_Iterator();
        for (uint32_t id = ids->FirstItem(); id != 0; id = ids->NextItem())
            mTable->DeleteRecord(id);
    }

    // Appends the rows; gives their record ids in order.
    std::vector<uint32_t> AddRows(std::initializer_list<Row> rows)
    {
        std::vector<uint32_t> ids;
        for (const Row& row : rows)
        {
            mG->get_Value(kPlain)->put_Long(row.g);
            if (row.x)
                mX->get_Value(kPlain)->put_Long(*row.x);
            else
                mX->put_IsNull(true, kPlain);
            mY->get_Value(kPlain)->put_Long(row.y);
            if (row.s)
                mS->get_Value(kPlain)->put_String(String(row.s));
            else
                mS->put_IsNull(true, kPlain);
            ids.push_back(mTable->AddRecord());
        }
        return ids;
    }

    // Rows of x values only (g 1, y 0, s NULL).
    std::vector<uint32_t> AddX(std::initializer_list<std::optional<int32_t>> xs)
    {
        std::vector<uint32_t> ids;
        for (const std::optional<int32_t>& x : xs)
            ids.push_back(AddRows({{1, x, 0, nullptr}}).front());
        return ids;
    }

    static smart_ptr<ArraySet> Selection(const std::vector<uint32_t>& ids)
    {
        smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    static Arg Col(const char* name) { return Arg(new ENode_Field_Desc(std::string(name))); }
    static Arg Int(int64_t value) { return Arg(new ENode_Int(value)); }
    static Arg Null() { return Arg(new ENode_Null()); }
    static Arg Oper(EOperType code, const Arg& left, const Arg& right) { return Arg(make_enode(code, left, right)); }

    static Agr AsAgr(I_ENode* node) { return Agr(dynamic_cast<zsql::ENode_Func_Agr*>(node)); }

    // The node prepared in the environment.
    Agr Prepared(I_ENode* node)
    {
        Agr agr = AsAgr(node);
        EXPECT_TRUE(agr);
        EXPECT_FALSE(agr->Preprocess(mEnvironment.get())) << "an aggregate is never replaced";
        return agr;
    }

    // Group mode over the ids as one group; the result value.
    static smart_ptr<I_Value> OverGroup(zsql::ENode_Func_Agr& agr, const std::vector<uint32_t>& ids)
    {
        agr.SetSelection(Selection(ids));
        agr.SetGroup(1, static_cast<uint32_t>(ids.size()));
        return agr.get_Value();
    }

    // Table mode as the builder drives it: 1 .. the record count.
    smart_ptr<I_Value> OverTable(zsql::ENode_Func_Agr& agr)
    {
        agr.SetGroup(1, mTable->get_RecordCount());
        return agr.get_Value();
    }

    static constexpr EValueAccess kPlain = kValueAccess_Completion;

    smart_ptr<FakeDatabaseEx> mDatabase;
    smart_ptr<Table> mTable;
    smart_ptr<I_FieldEx> mG, mX, mY, mS;
    std::unique_ptr<Environment> mEnvironment;
    int32_t mSavedWarningsMode = 0;
};

} // namespace test
} // namespace qmx
