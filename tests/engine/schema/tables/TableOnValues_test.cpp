// The read-only table over rows of expressions: its columns come from the first row,
// its rows are evaluated once when it is made, navigation loads them, edits change
// nothing and record locks work on its own lock file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/schema/tables/TableOnValues.h"
#include "engine/storage/locks/RecordLocker.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Rows = TableOnValues::Rows;
using Row = TableOnValues::Row;
using Names = TableOnValues::Names;

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}
smart_ptr<I_ENode> Str(const char16_t* text)
{
    return smart_ptr<I_ENode>(new ENode_Str(String(text)));
}
smart_ptr<I_ENode> Null()
{
    return smart_ptr<I_ENode>(new ENode_Null());
}

// Collects rows of expressions in mRows and builds a table from them on demand. Each Make() reads
// mRows as it stands at that moment, so a test can add a row or change an expression and compare a
// second table with the first.
class TableOnValuesTest : public ::testing::Test
{
protected:
    // The warnings mode is a global, so its value is kept here and put back in TearDown();
    // otherwise the 0 set for these tests would stay in force for whatever runs after them in the
    // same process.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::FakeDatabaseEx();
    }
    void TearDown() override { gWarningsMode = mSavedWarningsMode; }

    void AddRow(std::vector<smart_ptr<I_ENode>> expressions)
    {
        const smart_ptr<Row> row(new Row(4, true));
        for (const smart_ptr<I_ENode>& expression : expressions)
            row->AddItem(expression);
        mRows.AddItem(row);
    }

    // Builds a table without a name of its own; without names its columns are called No_name1,
    // No_name2 and so on. Errors in the rows or names surface here as an xException, which is why
    // the tests wrap this call in CodeOf() when they expect a refusal.
    smart_ptr<TableOnValues> Make(const smart_ptr<Names>& names = nullptr)
    {
        return smart_ptr<TableOnValues>(
            new TableOnValues(smart_ptr<I_Database>(mDatabase.get()), mRows, u"", names));
    }

    // The current row, its values as texts joined by ',' ("NULL" for NULL).
    static std::string Current(const TableOnValues& table)
    {
        std::string text;
        for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        {
            const smart_ptr<I_Value> value = table.get_Field(i)->get_Value();
            text += (i > 1 ? "," : "") + (value->get_IsNull() ? std::string("NULL") : test::Narrow(value->get_String(-1)));
        }
        return text;
    }

    // Gives the code of the xException that run throws, or 0 if it returns normally, so that a
    // missing refusal shows up as 0 in the comparison. An exception of another type is not caught
    // and fails the test.
    static uint32_t CodeOf(const std::function<void()>& run)
    {
        try
        {
            run();
        }
        catch (const xException& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
    Rows mRows{4, true};
    int32_t mSavedWarningsMode = 0;
};

// A table over no rows can be made but has no columns, because there is no first row to take them
// from. BOF is true while EOF stays false, even though there is nothing to read.
TEST_F(TableOnValuesTest, WithoutRowsThereIsNoFieldNoRecordAndNoMove)
{
    const smart_ptr<TableOnValues> table = Make();
    EXPECT_EQ(0u, table->get_FieldCount());
    EXPECT_EQ(0u, table->get_RecordCount());
    EXPECT_EQ(0u, table->get_RecID());
    EXPECT_TRUE(table->get_BOF());
    EXPECT_FALSE(table->get_EOF());
    EXPECT_FALSE(table->FirstRecord());
    EXPECT_FALSE(table->LastRecord());
    EXPECT_FALSE(table->NextRecord());
    EXPECT_FALSE(table->PrevRecord());
    EXPECT_FALSE(table->put_RecID(1));
    EXPECT_EQ(0u, table->SelectAllRecords()->get_Count());
}

// Column 3 begins with NULL and is still expected to be kTypeLLong, the type that the integer in
// column 1 gives. A field found by name must be the same object as the one found by number.
TEST_F(TableOnValuesTest, ColumnsTakeTheFirstRowsTypesAndTheLongestText)
{
    AddRow({Int(1), Str(u"ab"), Null()});
    AddRow({Int(2), Str(u"abcdef"), Int(5)});
    const smart_ptr<TableOnValues> table = Make();
    ASSERT_EQ(3u, table->get_FieldCount());
    struct Column
    {
        const char16_t* name;
        uint32_t type;
    };
    const Column columns[] = {{u"No_name1", kTypeLLong}, {u"No_name2", kTypeString}, {u"No_name3", kTypeLLong}};
    for (uint16_t i = 1; i <= 3; ++i)
    {
        const smart_ptr<I_Field> field = table->get_Field(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(String(columns[i - 1].name), field->get_Name());
        EXPECT_EQ(columns[i - 1].type, field->get_Type());
        EXPECT_TRUE(field->get_Nullable());
        EXPECT_EQ(field, table->get_Field(String(columns[i - 1].name)));
    }
    // The first row is current here and its text has 2 characters, so a length of 6 can only come
    // from looking at the later row beforehand.
    EXPECT_EQ(6u, table->get_Field(2)->get_MaxLength()) << "as long as the second row's text, before it is read";
    EXPECT_EQ(nullptr, table->get_Field(4));
    EXPECT_EQ(nullptr, table->get_Field(String(u"No_name4")));
}

TEST_F(TableOnValuesTest, GivenNamesNameTheColumnsAndTwoOfOneNameAreRefused)
{
    AddRow({Int(1), Int(2)});
    const smart_ptr<Names> names(new Names(2, true));
    names->AddItem(new String(u"x"));
    names->AddItem(new String(u"y"));
    const smart_ptr<TableOnValues> table = Make(names);
    EXPECT_EQ(String(u"x"), table->get_Field(1)->get_Name());
    EXPECT_EQ(String(u"y"), table->get_Field(2)->get_Name());

    const smart_ptr<Names> twice(new Names(2, true));
    twice->AddItem(new String(u"x"));
    // The two names differ only in case, so the refusal shows that column names are compared
    // without regard to it.
    twice->AddItem(new String(u"X"));
    EXPECT_EQ(0x80501u, CodeOf([&] { Make(twice); }));
}

// The table's own name: none unless one is given or set, and a set one is kept.
TEST_F(TableOnValuesTest, TheTableIsNamedOnlyByTheNameItIsGivenOrSet)
{
    AddRow({Int(1)});
    const smart_ptr<TableOnValues> unnamed = Make();
    EXPECT_TRUE(unnamed->get_Name().isEmpty());
    unnamed->put_Name(String(u"later"));
    EXPECT_EQ(String(u"later"), unnamed->get_Name());
    unnamed->put_Name(String(u""));
    EXPECT_TRUE(unnamed->get_Name().isEmpty());

    const smart_ptr<TableOnValues> named(new TableOnValues(smart_ptr<I_Database>(mDatabase.get()), mRows, u"v", nullptr));
    EXPECT_EQ(String(u"v"), named->get_Name());
    // The unnamed table was renamed above. Had it kept a reference to the shared empty string and
    // written into it, that string would now be changed for everyone.
    EXPECT_TRUE(String::sEmpty().isEmpty()) << "renaming a table must not change the shared empty name";
}

// The first row fixes the number of columns. In a longer row the surplus expressions are ignored,
// so {3, 4, 5} reads as 3,4 under two columns; a row with fewer has no value for some column, and
// the constructor throws.
TEST_F(TableOnValuesTest, ARowShorterThanTheFirstIsRefusedAndALongerOneKeepsTheFirstsColumns)
{
    AddRow({Int(1), Int(2)});
    AddRow({Int(3), Int(4), Int(5)});
    const smart_ptr<TableOnValues> table = Make();
    EXPECT_EQ(2u, table->get_FieldCount());
    ASSERT_TRUE(table->LastRecord());
    EXPECT_EQ("3,4", Current(*table));

    AddRow({Int(6)});
    EXPECT_EQ(0x21501u, CodeOf([&] { Make(); }));
    mRows.AddItem(smart_ptr<Row>());
    mRows.RemoveItemAt(3);
    EXPECT_EQ(0x21501u, CodeOf([&] { Make(); })) << "a missing row has no value at all";
}

TEST_F(TableOnValuesTest, NavigationLoadsEachRowAndRefusesMovesOutsideTheRows)
{
    AddRow({Int(1), Str(u"a")});
    AddRow({Int(2), Null()});
    AddRow({Int(3), Str(u"ccc")});
    const smart_ptr<TableOnValues> table = Make();
    EXPECT_EQ(1u, table->get_RecID()) << "a first row is current before any move";
    struct Step
    {
        const char* what;
        std::function<bool()> move;
        bool moved;
        uint32_t recId;
        const char* row;
    };
    // The steps run in order on one table, each from where the one before it ended: the RecIDs go
    // 1, 1, 2, 3, 3, 3, 3, 2, 1. A refused move must leave both the RecID and the loaded values
    // alone. Reordering the steps changes what the later ones should give.
    const Step steps[] = {
        {"First", [&] { return table->FirstRecord(); }, true, 1, "1,a"},
        {"Prev at the first", [&] { return table->PrevRecord(); }, false, 1, "1,a"},
        {"Next", [&] { return table->NextRecord(); }, true, 2, "2,NULL"},
        {"Last", [&] { return table->LastRecord(); }, true, 3, "3,ccc"},
        {"Next at the last", [&] { return table->NextRecord(); }, false, 3, "3,ccc"},
        {"RecID 0", [&] { return table->put_RecID(0); }, false, 3, "3,ccc"},
        {"RecID beyond", [&] { return table->put_RecID(4); }, false, 3, "3,ccc"},
        {"RecID 2", [&] { return table->put_RecID(2); }, true, 2, "2,NULL"},
        {"Prev", [&] { return table->PrevRecord(); }, true, 1, "1,a"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.moved, step.move());
        EXPECT_EQ(step.recId, table->get_RecID());
        EXPECT_EQ(step.row, Current(*table));
        EXPECT_FALSE(table->get_BOF());
        EXPECT_FALSE(table->get_EOF());
    }
    for (const uint32_t recId : {0u, 4u})
        EXPECT_FALSE(table->get_RecordExists(recId)) << recId;
    for (const uint32_t recId : {1u, 3u})
        EXPECT_TRUE(table->get_RecordExists(recId)) << recId;
}

TEST_F(TableOnValuesTest, RowsAreEvaluatedOnceWhenTheTableIsMade)
{
    const smart_ptr<I_ENode> changing = Int(7);
    AddRow({changing});
    AddRow({Int(8)});
    const smart_ptr<TableOnValues> table = Make();
    // The node in mRows is the one changed here, so the old table must answer from values it
    // stored at construction, while the table made at the end must see 70.
    changing->Assign(Int(70));
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ("7", Current(*table));
    table->get_Field(1)->get_Value()->put_Long(99);
    // Moving away and back reloads row 1. Without that the field would still hold the 99 written
    // into it.
    ASSERT_TRUE(table->NextRecord());
    ASSERT_TRUE(table->PrevRecord());
    EXPECT_EQ("7", Current(*table)) << "neither the expression nor the field's value changes the row";
    const smart_ptr<TableOnValues> again = Make();
    ASSERT_TRUE(again->FirstRecord());
    EXPECT_EQ("70", Current(*again)) << "a new table evaluates again";
}

TEST_F(TableOnValuesTest, EditsChangeNothing)
{
    AddRow({Int(1)});
    AddRow({Int(2)});
    const smart_ptr<TableOnValues> table = Make();
    ASSERT_TRUE(table->FirstRecord());
    // Gives UpdateRecord() below something to store: if it wrote the field back, row 1 would read
    // 5 at the end.
    table->get_Field(1)->get_Value()->put_Long(5);
    EXPECT_EQ(0u, table->AddRecord());
    table->UpdateRecord(1);
    table->DeleteRecord(2);
    table->DeleteAllRecords(nullptr);
    table->DropField(table->get_Field(1));
    EXPECT_EQ(nullptr, table->CreateField(String(u"z"), kTypeLong, 0, nullptr));
    EXPECT_EQ(nullptr, table->CreateFieldEx(String(u"z"), kTypeLong, 0, nullptr));
    EXPECT_TRUE(table->Diagnose(smart_ptr<I_OStream>(), static_cast<EVerboseLevel>(0)));
    EXPECT_EQ(2u, table->get_RecordCount());
    EXPECT_EQ(1u, table->get_FieldCount());
    EXPECT_EQ(nullptr, table->get_Storage());
    // Going to row 2 and back loads row 1 again from the stored rows, and shows that row 2
    // survived DeleteRecord(2).
    ASSERT_TRUE(table->put_RecID(2));
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ("1", Current(*table));
    EXPECT_EQ(nullptr, table->Sort(nullptr, table->get_Field(1), true));
}

TEST_F(TableOnValuesTest, SelectionsCoverTheRows)
{
    for (const int64_t value : {1, 2, 3})
        AddRow({Int(value)});
    const smart_ptr<TableOnValues> table = Make();
    EXPECT_EQ(3u, table->SelectAllRecords()->get_Count());
    EXPECT_EQ(0u, table->SelectNoneRecords()->get_Count());
    const smart_ptr<BitSet> second(new BitSet(3));
    // With row 2 selected out of 3, the inverse is rows 1 and 3. A null selection counts as
    // nothing selected, so its inverse is all 3 rows.
    second->Append(2);
    const smart_ptr<BitSet> rest = table->InvertSelection(second);
    EXPECT_EQ(2u, rest->get_Count());
    EXPECT_TRUE(rest->Include(1) && rest->Include(3));
    EXPECT_EQ(3u, table->InvertSelection(nullptr)->get_Count());
}

// The lock calls answer null when the lock was granted and a non-null object when it was refused,
// so a comparison with nullptr checks for success here. The last number passed to LockRecord() and
// UnlockRecord() is the lock's owner.
TEST_F(TableOnValuesTest, RecordLocksLiveInTheTablesOwnLockFile)
{
    constexpr uint8_t kShared = 1;
    constexpr uint8_t kExclusive = 2;
    for (const int64_t value : {1, 2, 3})
        AddRow({Int(value)});
    const smart_ptr<TableOnValues> table = Make();
    EXPECT_EQ(0u, table->get_LockType(1)) << "no lock file is made for the question";
    EXPECT_EQ(nullptr, table->get_Locked_Set(nullptr, kExclusive, 1));

    EXPECT_EQ(nullptr, table->LockRecord(1, kShared, 1));
    EXPECT_EQ(kShared, table->get_LockType(1));
    // CanModifyRecord() takes no owner: even a shared lock makes it answer false until the lock is
    // released.
    EXPECT_FALSE(table->CanModifyRecord(1));
    EXPECT_NE(nullptr, table->LockRecord(1, kExclusive, 2)) << "a shared lock keeps another owner out";
    EXPECT_NE(nullptr, table->LockRecord(4, kShared, 1)) << "no row 4";
    EXPECT_TRUE(table->UnlockRecord(1, 1));
    EXPECT_TRUE(table->CanModifyRecord(1));

    // A null set stands for all rows here, unlike in InvertSelection(), where null means none
    // selected. Row 1 must have been unlocked before, or owner 3 could not get an exclusive lock
    // on it.
    EXPECT_EQ(nullptr, table->LockSet(nullptr, kExclusive, 3, false)) << "every row";
    for (const uint32_t recId : {1u, 2u, 3u})
        EXPECT_EQ(kExclusive, table->get_LockType(recId)) << recId;
    // Asks which rows would be refused to owner 4. All 3 are, since an exclusive lock keeps out
    // even a shared one.
    const smart_ptr<Set> refused = table->get_Locked_Set(nullptr, kShared, 4);
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(3u, refused->get_Count());
    EXPECT_TRUE(table->UnlockSet(nullptr, 3, false));
    EXPECT_EQ(0u, table->get_LockType(2));
}

} // namespace
} // namespace qmx
