#include "engine/schema/tables/Table.h"

#include <functional>

#include <gtest/gtest.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/HashMap.h"
#include "engine/schema/fields/Convert_Data.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr EValueAccess kAccessPlain = kValueAccess_Completion;

// Tables over RAM files in an open database double, with the warnings off.
class TableTest : public ::testing::Test
{
protected:
    // The services and the standard value types are set up before any table is made, because
    // making fields needs values. The warnings mode is global and is put back in TearDown.
    void SetUp() override
    {
        InstallTestServices();
        internal::RegisterStandardValues();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new FakeDatabaseEx();
    }

    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    // Tables are made in the open database with a chosen ID; a negative one makes the table
    // temporary. Only storage kind 1 has a record storage here, so Create is skipped for the other
    // kinds, where get_Storage gives null.
    smart_ptr<Table> MakeTable(const char16_t* name = u"T", int32_t id = 7, ETableKind kind = kTblPermanent,
                               uint32_t storageKind = 1)
    {
        smart_ptr<Table> table(new Table(mDatabase.get(), String(name), id, kind, kStorage_RAM, storageKind));
        if (storageKind == 1)
            table->get_Storage()->Create();
        return table;
    }

    // Adds records to the storage only. No field value is written and no trigger is run, so tests
    // that need values must write them themselves.
    static void AddRecords(Table& table, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            table.get_Storage()->OnAddRecord(table.get_Storage()->AllocateFreeRecord());
    }

    // Takes over a property made with new, and hands it on in a container of one, as ConvertField
    // expects.
    static smart_ptr<PropertyContainer> Properties(I_Property* property)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(property));
        return properties;
    }

    smart_ptr<FakeDatabaseEx> mDatabase;
    int32_t mSavedWarningsMode = 0;
    // Shared by all stubs of a test, so that calls to different fields stand in one sequence.
    CallLog mLog;
};

// Built-in fields live in the table's record but are left out of get_FieldCount: a new table has 0
// fields and a record of 2. A result table starts with neither.
TEST_F(TableTest, EveryTableButAResultTableHasTheBuiltInFieldsAtItsHead)
{
    struct Case
    {
        ETableKind kind;
        uint16_t internal;
    };
    for (const Case& c : {Case{kTblDefault, 2}, Case{kTblPermanent, 2}, Case{kTblSystem, 2}, Case{kTblResultTable, 0}})
    {
        SCOPED_TRACE(c.kind);
        const smart_ptr<Table> table = MakeTable(u"T", 7, c.kind);
        EXPECT_EQ(0u, table->get_FieldCount());
        EXPECT_EQ(c.internal, table->get_InternalFieldCount());
        EXPECT_EQ(c.internal, table->get_Record()->get_FieldCount());
        // RecID does have ID 1, yet the look-up by ID finds nothing: built-in fields are reached
        // by name only, or through the record.
        EXPECT_FALSE(table->GetFieldByID(1));
        if (c.internal == 0)
            continue;
        const smart_ptr<I_Field> recId = table->get_Field(String(u"recid"));
        const smart_ptr<I_Field> oid = table->get_Field(String(u"OID"));
        ASSERT_TRUE(recId);
        ASSERT_TRUE(oid);
        EXPECT_EQ(28u, recId->get_Type());
        EXPECT_EQ(1u, recId->get_ID());
        EXPECT_EQ(29u, oid->get_Type());
        EXPECT_EQ(2u, oid->get_ID());
        EXPECT_EQ(recId.get(), static_cast<I_Field*>(table->get_Record()->get_Field(1).get()));
        EXPECT_TRUE(recId->get_IsMethod());
        EXPECT_FALSE(recId->get_Nullable());
        EXPECT_EQ(0u, recId->get_Size()) << "no files";
    }
}

// Positions count user fields from 1, while IDs go on after the built-in 1 and 2: field a is at
// position 1 with ID 3.
TEST_F(TableTest, UserFieldsFollowTheBuiltInOnes)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_Field> a = table->CreateField(String(u"a"), 8, 0, nullptr);
    const smart_ptr<I_Field> b = table->CreateField(String(u"b"), 10, 0, nullptr);
    EXPECT_EQ(2u, table->get_FieldCount());
    EXPECT_EQ(a.get(), table->get_Field(1).get());
    EXPECT_EQ(b.get(), table->get_Field(2).get());
    EXPECT_FALSE(table->get_Field(3));
    EXPECT_EQ(3u, a->get_ID());
    EXPECT_EQ(b.get(), static_cast<I_Field*>(table->GetFieldByID(4).get()));
    // One past the largest ID in use: with 1 to 4 given out, the answer is 5.
    EXPECT_EQ(5u, table->get_MaxFieldID());
    EXPECT_EQ(4, table->get_Statistics()->Get(Table_Statistics::kCreateField)) << "the built-in fields count too";
}

// A result table holds a query's columns, and a query may show two of one name
// (t1.a and t2.a); every other table refuses the second (FieldOperationsRefuseWithTheirErrors).
TEST_F(TableTest, AResultTableTakesAColumnNameItHasAgain)
{
    const smart_ptr<Table> table = MakeTable(u"", -3, kTblResultTable);
    const smart_ptr<I_Field> first = table->CreateField(String(u"a"), 8, 0, nullptr);
    // Names are compared without regard to case, so "A" counts as the same name as "a" and would
    // be refused in another kind of table.
    const smart_ptr<I_Field> second = table->CreateField(String(u"A"), 10, 0, nullptr);
    ASSERT_EQ(2u, table->get_FieldCount());
    EXPECT_EQ(second.get(), table->get_Field(2).get());
    EXPECT_NE(first->get_ID(), second->get_ID());
    EXPECT_EQ(first.get(), table->get_Field(String(u"a")).get()) << "a name finds its first column";
}

// An object ID carries the table's ID in its upper 32 bits and the record's ID in its lower 32.
// For table -5 and record 7 it is -5 * 4294967296 + 7 = -21474836473.
TEST_F(TableTest, PositioningReadsTheRecordAndGivesItsObjectID)
{
    const smart_ptr<Table> table = MakeTable(u"Tmp", -5);
    // In an empty table both ends hold at once.
    EXPECT_TRUE(table->get_BOF());
    EXPECT_TRUE(table->get_EOF());
    AddRecords(*table, 7);

    ASSERT_TRUE(table->put_RecID(7));
    const int64_t oid = table->get_OID();
    EXPECT_EQ(-5, static_cast<int32_t>(oid >> 32));
    EXPECT_EQ(7u, static_cast<uint32_t>(oid));
    EXPECT_EQ("7", Narrow(table->get_Field(String(u"RecID"))->get_Value()->get_String(-1)));
    EXPECT_EQ(std::to_string(oid), Narrow(table->get_Field(String(u"OID"))->get_Value()->get_String(-1)));
    // Record 7 is the last of the seven, so standing on it already counts as the end; record 1
    // likewise counts as the beginning.
    EXPECT_TRUE(table->get_EOF());
    EXPECT_FALSE(table->get_BOF());

    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_TRUE(table->get_BOF());
    // The object ID leads back to its record: the lower half gives 7.
    ASSERT_TRUE(table->put_OID(oid));
    EXPECT_EQ(7u, table->get_RecID());

    table->get_Storage()->OnDeleteRecord(4);
    EXPECT_FALSE(table->put_RecID(4));
    EXPECT_EQ(7u, table->get_RecID()) << "a missing record changes nothing";
    EXPECT_EQ("7", Narrow(table->get_Field(String(u"RecID"))->get_Value()->get_String(-1)));

    // 0 is treated differently from a missing record: the call also gives false, but the position
    // is cleared to 0.
    EXPECT_FALSE(table->put_RecID(0));
    EXPECT_EQ(0u, table->get_RecID());
}

// The other table is entered in the database so that its name is taken, and Orders goes into the
// name map so that the move of its entry can be seen.
TEST_F(TableTest, PutNameChecksTheNameAndMovesTheNameMapEntry)
{
    const smart_ptr<Table> other = MakeTable(u"Other", 8);
    mDatabase->AddTable(smart_ptr<I_Table>(other.get()));
    const smart_ptr<Table> table = MakeTable(u"Orders");
    mDatabase->get_HashOfTables()->Add(String(u"Orders"), static_cast<I_Table*>(table.get()));

    struct Case
    {
        const char16_t* name;
        uint32_t code;
        const char* kind;
        const char* after;
    };
    // The cases run in order on one table. "ORDERS" is the table's own name in other letters: it
    // is accepted, and the stored spelling stays. "other" clashes with Other, again regardless of
    // case. Only the last case really renames.
    const std::vector<Case> cases = {
        {u"1abc", 0x70502, "table", "Orders"},
        {u"", 0x70502, "table", "Orders"},
        {u"ORDERS", 0, "", "Orders"},
        {u"other", 0x70506, "table", "Orders"},
        {u"Sales", 0, "", "Sales"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(String(c.name)));
        const Thrown thrown = ThrownBy([&] { table->put_Name(String(c.name)); });
        EXPECT_EQ(c.code, thrown.code);
        EXPECT_EQ(c.kind, thrown.kind);
        if (c.code != 0)
        {
            EXPECT_EQ(Narrow(String(c.name)), thrown.param);
        }
        EXPECT_EQ(c.after, Narrow(table->get_Name()));
    }
    // The entry is found under the new name in any case and is gone under the old one; leaving the
    // old one would keep the name Orders taken.
    EXPECT_EQ(static_cast<I_Table*>(table.get()), mDatabase->get_HashOfTables()->Find(String(u"sales")));
    EXPECT_EQ(nullptr, mDatabase->get_HashOfTables()->Find(String(u"Orders")));
}

// Each case gets a new table with one plain field a of type 8 and must fail with the given error.
// Afterwards a must still be the very same object at position 1, so a refusal may not leave a
// half-done change.
TEST_F(TableTest, FieldOperationsRefuseWithTheirErrors)
{
    struct Case
    {
        const char* name;
        std::function<void(Table&, const smart_ptr<I_Field>&)> action;
        uint32_t code;
        const char* kind;
        const char* param;
    };
    const std::vector<Case> cases = {
        {"bad name", [](Table& t, const smart_ptr<I_Field>&) { t.CreateField(String(u"1abc"), 8, 0, nullptr); },
         0x80502, "field", "1abc"},
        {"duplicate name", [](Table& t, const smart_ptr<I_Field>&) { t.CreateField(String(u"A"), 8, 0, nullptr); },
         0x80501, "field", "A"},
        {"name of a built-in field",
         [](Table& t, const smart_ptr<I_Field>&) { t.CreateField(String(u"RecID"), 8, 0, nullptr); }, 0x80501,
         "field", "RecID"},
        {"drop RecID", [](Table& t, const smart_ptr<I_Field>&) { t.DropField(t.get_Field(String(u"RecID"))); },
         0x80513, "field", "RecID"},
        {"drop OID", [](Table& t, const smart_ptr<I_Field>&) { t.DropField(t.get_Field(String(u"OID"))); }, 0x80513,
         "field", "OID"},
        {"drop a field a method reads",
         [this](Table& t, const smart_ptr<I_Field>& a) {
             // The stub method says that it reads a. Dropping a would leave the method with a
             // field that no longer exists, so the error names a, not the method.
             smart_ptr<StubField> method(new StubField("m", 8, mLog));
             smart_ptr<StubMethod> expression(new StubMethod());
             expression->reads.insert(a.get());
             method->isMethod = true;
             method->method = expression;
             t.AddMethodField(method);
             t.DropField(a);
         },
         0x8050C, "field", "a"},
        {"method text for a plain field",
         [](Table& t, const smart_ptr<I_Field>& a) {
             // The property for a method's text makes sense only for a method field, and a is a
             // plain one.
             t.ConvertField(a, 10, 0, Properties(new Prop_MethodSql(String(u"a + 1"))));
         },
         0x8050D, "field", "a"},
        {"convert a field of a foreign key",
         [](Table& t, const smart_ptr<I_Field>& a) {
             t.AppendConstraint(smart_ptr<I_Constraint>(new StubConstraint("FK_a", kConstraint_ForeignKey, a.get())));
             t.ConvertField(a, 10, 0, Properties(new Prop_MaxLen(0)));
         },
         0x23001, "constraint", ""},
        {"drop a field of the primary key",
         [](Table& t, const smart_ptr<I_Field>& a) {
             // The index constraint is added first and does not stand in the way; the primary key
             // behind it is what causes the refusal.
             t.AppendConstraint(smart_ptr<I_Constraint>(new StubConstraint("I_a", kConstraint_Index, a.get())));
             t.AppendConstraint(smart_ptr<I_Constraint>(new StubConstraint("PK_a", kConstraint_PrimaryKey, a.get())));
             t.DropField(a);
         },
         0x23508, "constraint", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since several actions add constraints or fields.
        const smart_ptr<Table> table = MakeTable();
        const smart_ptr<I_Field> a = table->CreateField(String(u"a"), 8, 0, nullptr);
        const Thrown thrown = ThrownBy([&] { c.action(*table, a); });
        EXPECT_EQ(c.code, thrown.code);
        EXPECT_EQ(c.kind, thrown.kind);
        EXPECT_EQ(c.param, thrown.param);
        EXPECT_EQ(a.get(), table->get_Field(1).get()) << "the field stays";
    }
}

// A dropped field takes along the constraints that use it and no others. Records outlive a drop as
// long as one user field remains.
TEST_F(TableTest, DroppingAFieldDropsItsConstraintsAndTheLastFieldEmptiesTheTable)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_Field> a = table->CreateField(String(u"a"), 8, 0, nullptr);
    const smart_ptr<I_Field> b = table->CreateField(String(u"b"), 8, 0, nullptr);
    table->AppendConstraint(smart_ptr<I_Constraint>(new StubConstraint("I_a", kConstraint_Index, a.get())));
    table->AppendConstraint(smart_ptr<I_Constraint>(new StubConstraint("U_b", kConstraint_Unique, b.get())));
    AddRecords(*table, 3);

    table->DropField(b);
    EXPECT_EQ(1u, table->get_FieldCount());
    EXPECT_EQ(1u, table->get_ConstraintCount());
    EXPECT_EQ(3u, table->get_RecordCount());

    // With no user field left the records have nothing to hold, so both the live and the physical
    // count go from 3 to 0.
    table->DropField(a);
    EXPECT_EQ(0u, table->get_FieldCount());
    EXPECT_EQ(0u, table->get_ConstraintCount());
    EXPECT_EQ(0u, table->get_RecordCount());
    EXPECT_EQ(0u, table->get_PhysicalRecordCount());
    EXPECT_EQ(2, table->get_Statistics()->Get(Table_Statistics::kDropField));
}

// 28 and 29 are the types of RecID and OID. Asking for them gives back the same field object
// without an error, and a null field gives null.
TEST_F(TableTest, ConvertingToABuiltInTypeOrANullFieldChangesNothing)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_Field> a = table->CreateField(String(u"a"), 8, 0, nullptr);
    EXPECT_EQ(a.get(), table->ConvertField(a, 28, 0, nullptr).get());
    EXPECT_EQ(a.get(), table->ConvertField(a, 29, 0, nullptr).get());
    EXPECT_FALSE(table->ConvertField(smart_ptr<I_Field>(), 10, 0, nullptr));
    EXPECT_EQ(a.get(), table->get_Field(1).get());
}

// Conversion replaces the field object but keeps what others know it by: name, ID and position.
// The three stored values are carried over, and a method that reads the field is compiled again,
// as it would otherwise hold on to the old object.
TEST_F(TableTest, ConvertingKeepsNameIDPositionAndValuesAndRecompilesDependentMethods)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_Field> a = table->CreateField(String(u"a"), 8, 0, nullptr);
    const smart_ptr<I_Field> b = table->CreateField(String(u"b"), 8, 0, nullptr);
    AddRecords(*table, 3);
    // AddRecords does not reach the field's files. Both the table's and the field's storage are
    // told of three records before values are written to them one by one.
    table->get_Storage()->put_RecordCount(3);
    const smart_ptr<I_FieldEx> aEx(static_cast<I_FieldEx*>(a->QueryInterface(IID_I_FieldEx)));
    aEx->get_Storage()->SetRecordCount(3);
    for (uint32_t recId = 1; recId <= 3; ++recId)
    {
        // Values 100, 200 and 300, so a value moved to the wrong record would be noticed.
        a->get_Value(kAccessPlain)->put_Long(static_cast<int32_t>(recId * 100));
        aEx->WriteValue(recId);
    }
    smart_ptr<StubField> method(new StubField("m", 8, mLog));
    smart_ptr<StubMethod> expression(new StubMethod());
    expression->reads.insert(a.get());
    method->isMethod = true;
    method->method = expression;
    table->AddMethodField(method);

    smart_ptr<I_Field> converted;
    // Caught rather than left to escape, so that a failure shows its error code in the next line.
    const Thrown thrown = ThrownBy([&] { converted = table->ConvertField(a, 10, 0, Properties(new Prop_MaxLen(0))); });
    ASSERT_EQ(0u, thrown.code);
    ASSERT_TRUE(converted);
    EXPECT_NE(a.get(), converted.get());
    EXPECT_EQ(10u, converted->get_Type());
    EXPECT_EQ("a", Narrow(converted->get_Name()));
    EXPECT_EQ(3u, converted->get_ID());
    EXPECT_EQ(converted.get(), table->get_Field(1).get());
    EXPECT_EQ(converted.get(), table->get_Field(String(u"A")).get());
    EXPECT_EQ(b.get(), table->get_Field(2).get());
    // Exactly one compile: the method is neither left with the old field nor compiled for each
    // record.
    EXPECT_EQ(1, expression->compiles);
    for (uint32_t recId = 1; recId <= 3; ++recId)
    {
        // The new field is read by positioning the table, which shows that the table's record now
        // loads the new object.
        ASSERT_TRUE(table->put_RecID(recId));
        EXPECT_EQ(std::to_string(recId * 100), Narrow(converted->get_Value()->get_String(-1)));
    }
}

// FinishConvert_Create is called directly with two stubs, so that its steps can be read from the
// log. Values of type 30 are not carried over; every record gets a blank value, which reads as 0
// for type 8.
TEST_F(TableTest, ConvertingFromAnObjectPtrFillsZerosAndDropsTheOldFiles)
{
    // The filling with zeros depends on this global switch, so the test makes sure of it first.
    ASSERT_TRUE(gOnChangeTypeZeroedObjectPtr);
    const smart_ptr<Table> table = MakeTable();
    AddRecords(*table, 2);
    smart_ptr<StubField> oldField(new StubField("p", 30, mLog));
    smart_ptr<StubField> newField(new StubField("p", 8, mLog));
    oldField->storage = new RecordingFldStorage(mLog, table->get_Storage().get());
    newField->storage = new RecordingFldStorage(mLog, table->get_Storage().get());
    newField->table = table.get();

    table->FinishConvert_Create(newField, oldField);
    // The order matters: the new files are made first, then each of the two records is blanked and
    // written, and the old files go last, when nothing needs them.
    EXPECT_EQ((CallLog{"Create +", "SetBlank 0 p", "WriteValue 1 p", "SetBlank 0 p", "WriteValue 2 p",
                        "OnDropField +"}), mLog);
    ASSERT_EQ(2u, newField->get_Written().size());
    EXPECT_EQ("0", Narrow(newField->get_Written()[0]));
    EXPECT_EQ("0", Narrow(newField->get_Written()[1]));
    EXPECT_TRUE(mDatabase->get_DroppedLinks().empty()) << "a field that is no link drops none";
}

// Field IDs have 16 bits. Once they are used up GetNextFieldID gives 0 and goes on giving it, with
// no wrap-around to IDs already in use.
TEST_F(TableTest, NoFieldIsMadeOnceTheFieldIDsAreUsedUp)
{
    const smart_ptr<Table> table = MakeTable();
    // Each call uses up an ID, so the loop ends when none is left.
    while (table->GetNextFieldID() != 0)
    {
    }
    EXPECT_EQ(0u, table->GetNextFieldID());
    const Thrown thrown = ThrownBy([&] { table->CreateField(String(u"late"), 8, 0, nullptr); });
    EXPECT_EQ(0x80508u, thrown.code);
    EXPECT_EQ("field", thrown.kind);
    // The refusal comes before the field is added, so the table is left without a half-made one.
    EXPECT_EQ(0u, table->get_FieldCount());
    EXPECT_EQ(0xFFFFu, table->get_MaxFieldID());
}

TEST_F(TableTest, AFailedLookupIsLoggedWhileWarningsAreOn)
{
    // A warnings log opened here is this process's own.
    const ScratchFolder folder("zk_table_lookups_");
    const smart_ptr<Table> table = MakeTable();
    struct Case
    {
        std::function<bool(const Table&)> lookup;
        const char* line;
    };
    // Each look-up gives true when it finds nothing. The line shows what was asked for: a
    // position, a name or an ID.
    const std::vector<Case> cases = {
        {[](const Table& t) { return !t.get_Field(uint16_t(0)); }, "Get Field : No field with index 0\n"},
        {[](const Table& t) { return !t.get_FieldEx(uint16_t(3)); }, "Get Field : No field with index 3\n"},
        {[](const Table& t) { return !t.get_Field(String(u"nope")); }, "Get Field : No field with name nope\n"},
        {[](const Table& t) { return !t.GetFieldByID(1); }, "Get Field : No field with ID 1\n"},
    };
    // Every look-up runs twice. With the mode at 0 the counter must stand still; with 1 it must
    // rise by exactly one and the line must be in the log.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        gWarningsMode = 0;
        const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        EXPECT_TRUE(c.lookup(*table));
        EXPECT_EQ(before, gKernelStatistics.Get(Kernel_Statistics::kWarnings)) << "silent with warnings off";
        gWarningsMode = 1;
        EXPECT_TRUE(c.lookup(*table));
        EXPECT_EQ(before + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
        EXPECT_NE(std::string::npos, WarningsLogText().find(c.line));
    }
}

// The two stubs are put straight into the record behind the built-in fields, as user fields. The
// field copy has RecID's type 28, so AssignRecID writes the record ID into it; other has type 8
// and stays null.
TEST_F(TableTest, SetBlankAndAssignRecIDReachOnlyTheUserFields)
{
    const smart_ptr<Table> table = MakeTable();
    smart_ptr<StubField> copy(new StubField("copy", 28, mLog));
    smart_ptr<StubField> other(new StubField("other", 8, mLog));
    table->get_Record()->AddField(copy);
    table->get_Record()->AddField(other);
    table->SetBlank(kAccessPlain);
    EXPECT_EQ((CallLog{"SetBlank 0 copy", "SetBlank 0 other"}), mLog);
    table->AssignRecID(5);
    EXPECT_EQ("5", Narrow(copy->get_Value()->get_String(-1)));
    EXPECT_TRUE(other->get_Value()->get_IsNull());
}

// The first field throws when told of the database's end. The error may neither get out nor keep
// the second field from being told, and the table must let go of its database and storage all the
// same.
TEST_F(TableTest, OnDatabaseDestroyLeavesTheTableWithoutDatabaseAndStorage)
{
    const smart_ptr<Table> table = MakeTable();
    smart_ptr<StubField> first(new StubField("first", 8, mLog));
    smart_ptr<StubField> second(new StubField("second", 8, mLog));
    first->throwOnDatabaseDestroy = true;
    table->get_Record()->AddField(first);
    table->get_Record()->AddField(second);
    table->OnDatabaseDestroy();
    EXPECT_EQ((CallLog{"OnDatabaseDestroy 0 first", "OnDatabaseDestroy 0 second"}), mLog);
    EXPECT_FALSE(table->get_DatabaseEx());
    EXPECT_FALSE(table->get_Storage());
    EXPECT_EQ(0u, table->get_RecordCount());
    // With the storage gone, positioning answers false and does not reach for a null pointer.
    EXPECT_FALSE(table->put_RecID(1));
}

// Storage kind 5 has a record but no storage, and kind 9 has neither. Questions are answered as
// for an empty table; changes to the fields need a record and are refused with an error.
TEST_F(TableTest, ATableWithoutRecordStorageAnswersEmpty)
{
    const smart_ptr<Table> join = MakeTable(u"J", -9, kTblResultTable, 5);
    EXPECT_FALSE(join->get_Storage());
    ASSERT_NE(nullptr, join->get_Record());
    EXPECT_EQ(0u, join->get_RecordCount());
    EXPECT_EQ(0u, join->get_PhysicalRecordCount());
    EXPECT_EQ(0u, join->get_Size());
    EXPECT_FALSE(join->get_RecordExists(1));
    EXPECT_FALSE(join->get_IsSystem());
    EXPECT_FALSE(join->put_RecID(1));
    EXPECT_TRUE(join->get_BOF());
    EXPECT_TRUE(join->get_EOF());

    const smart_ptr<Table> unknown = MakeTable(u"U", 9, kTblPermanent, 9);
    EXPECT_EQ(nullptr, unknown->get_Record());
    EXPECT_EQ(0u, unknown->get_FieldCount());
    EXPECT_FALSE(unknown->get_Field(String(u"RecID")));
    const smart_ptr<Table> other = MakeTable();
    const smart_ptr<I_Field> a = other->CreateField(String(u"a"), 8, 0, nullptr);
    // Without a record there is no place for a field. ConvertField and DropField are handed a
    // field of another table, which must not be touched by the failed call.
    EXPECT_EQ(0x99000u, ThrownBy([&] { unknown->CreateField(String(u"a"), 8, 0, nullptr); }).code);
    EXPECT_EQ(0x99000u, ThrownBy([&] { unknown->ConvertField(a, 10, 0, nullptr); }).code);
    EXPECT_EQ(0x99000u, ThrownBy([&] { unknown->DropField(a); }).code);
    EXPECT_EQ(a.get(), other->get_Field(1).get()) << "the other table's field is untouched";
}

TEST_F(TableTest, SmallAccessorsKeepTheirFixedAnswers)
{
    // The kind passed is permanent, yet the table is temporary: the negative ID decides.
    const smart_ptr<Table> table = MakeTable(u"T", -1);
    EXPECT_TRUE(table->get_IsTemporary());
    EXPECT_FALSE(table->get_IsStatic()) << "made while the database is open";
    // The setter is accepted and has no effect on the answer.
    table->put_MaxRecordCount(12);
    EXPECT_EQ(0xFFFFFFFFu, table->get_MaxRecordCount());
    // Uses are counted, and the count does not go below zero. The first false leaves it at 0, two
    // times true make 2 and one false makes 1, so the table is in use. Had it fallen to -1, the
    // end would be 0 and the last expectation would fail.
    table->put_InUse(false);
    EXPECT_FALSE(table->get_InUse());
    table->put_InUse(true);
    table->put_InUse(true);
    table->put_InUse(false);
    EXPECT_TRUE(table->get_InUse());
    EXPECT_EQ("table 'T'", Narrow(table->DescribeSelf()));
    // The interface pointer must lead back to the same object when cast down again.
    EXPECT_EQ(table.get(), static_cast<Table*>(static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx))));

    // Whether a table is static is settled by the state of the database when the table is made, so
    // the database is closed before this one.
    mDatabase->set_Open(false);
    EXPECT_TRUE(MakeTable(u"S", 3)->get_IsStatic()) << "made while the database is closed";
}

} // namespace
} // namespace test
} // namespace qmx
