// The fixture of the record-change, index, trigger and maintenance tests of a table:
// tables over RAM files in an open database double, with the warnings off, and
// helpers to register recording triggers and to set field values.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "base/io/I_Property.h"
#include "engine/interfaces/I_FldStorage.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/tables/Table.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

class TableFixture : public ::testing::Test
{
protected:
    static constexpr EValueAccess kPlain = kValueAccess_Completion;
    static constexpr EValueAccess kForUpdate = kValueAccess_ForChange;

    void SetUp() override
    {
        InstallTestServices();
        internal::RegisterStandardValues();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new FakeDatabaseEx();
    }

    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    smart_ptr<Table> MakeTable(const char16_t* name = u"T", uint32_t storageKind = 1,
                               ETableKind kind = kTblPermanent)
    {
        smart_ptr<Table> table(new Table(mDatabase.get(), String(name), 7, kind, kStorage_RAM, storageKind));
        if (table->get_Storage())
            table->get_Storage()->Create();
        return table;
    }

    static smart_ptr<I_FieldEx> FieldEx(const smart_ptr<I_Field>& field)
    {
        return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
    }

    enum EIndexing
    {
        kNoIndex,
        kIndexed,
        kUnique
    };

    // A Long field of the table. Its index is made through its storage: the table has
    // no constraints of its own yet.
    static smart_ptr<I_FieldEx> AddLong(Table& table, const char16_t* name, EIndexing indexing = kNoIndex)
    {
        const smart_ptr<I_FieldEx> field = FieldEx(table.CreateField(String(name), 8, 0, nullptr));
        if (indexing == kIndexed)
            field->get_Storage()->MakeIndexed();
        else if (indexing == kUnique)
            field->get_Storage()->MakeUnique();
        return field;
    }

    static void Set(I_Field& field, int32_t value, EValueAccess access = kPlain)
    {
        field.get_Value(access)->put_Long(value);
    }

    static int64_t ValueOf(const I_Field& field) { return field.get_Value()->get_Long(); }

    // Records with the values given, in order.
    static void AddRecords(Table& table, I_Field& field, std::initializer_list<int32_t> values)
    {
        for (const int32_t value : values)
        {
            Set(field, value);
            table.AddRecord();
        }
    }

    // A trigger registered with the table; the test holds the other reference.
    smart_ptr<RecordingTrigger> Register(Table& table, const char* label, uint32_t time, uint32_t events,
                                         bool forEachRow)
    {
        smart_ptr<RecordingTrigger> trigger(new RecordingTrigger(label, time, events, forEachRow, mLog));
        table.RegisterTrigger(trigger);
        return trigger;
    }

    smart_ptr<FakeDatabaseEx> mDatabase;
    int32_t mSavedWarningsMode = 0;
    CallLog mLog;
};

} // namespace test
} // namespace qmx
