// WHERE over one stored table from SQL text, the same conditions on an indexed
// column and on an unindexed copy of it, each answer checked against the rows the
// test holds itself; and a prepared condition with a bound value run again with
// other values.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// The cursor options passed to SqlSelect throughout these tests. A pooled statement is meant to
// serve later runs of one text, so the repeated runs differ in bound values and not in options.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
// Type codes as CreateField takes them and as a field's get_Type gives them back. The column test
// spells them out in its expected strings, such as "k:8" and "e:13".
constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kTypeDouble = 13;
// Row 200 is a NULL row, so 199 is the largest value stored. Literals such as 195, 197 and 199 in
// the conditions below depend on this count.
constexpr int32_t kRows = 200;

// Row r (1-based) holds r in both columns, NULL in every tenth row.
bool IsNullRow(int32_t r)
{
    return r % 10 == 0;
}

// Fixture with the table w, whose columns k (indexed) and v (not indexed) start out equal in every
// row. The same condition on either column must therefore select the same rows, and SELECT k can
// report them for both. Tests change w freely, since SetUp builds it again for each one.
class IndexedWhereTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("indexedwhere.db")));
        mDatabase->Create();
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("w"), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        // Only the index flag differs between the two columns; type, nullability and contents
        // match, so a differing answer points at the search path.
        const smart_ptr<I_Field> indexed = table->CreateField(String("k"), kTypeLong, kFldIndexed | kFldNullable, nullptr);
        const smart_ptr<I_Field> plain = table->CreateField(String("v"), kTypeLong, kFldNullable, nullptr);
        for (int32_t r = 1; r <= kRows; ++r)
        {
            // The blank record is filled through Completion access and then added. Rows go in by
            // ascending r, and later tests rely on record ID r holding the value r, as in
            // DeleteRecord(5) or put_RecID(row).
            table->SetBlank(kValueAccess_Completion);
            for (const smart_ptr<I_Field>& field : {indexed, plain})
            {
                // The same r goes into both columns: row 7 becomes (7, 7), row 10 becomes (NULL,
                // NULL).
                const smart_ptr<I_Value> value = field->get_Value(kValueAccess_Completion);
                if (IsNullRow(r))
                    value->put_IsNull(true);
                else
                    value->put_Long(r);
            }
            table->AddRecord();
        }
    }

    // The first column of every row the query gives, in the cursor's order.
    std::vector<int64_t> Rows(const std::string& text, const smart_ptr<zsql::ValueList>& values = nullptr)
    {
        // Left out, the value list is null, which serves texts without parameters. Errors thrown
        // by SqlSelect pass through to the caller, which the renaming test relies on.
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, values);
        std::vector<int64_t> rows;
        if (!cursor)
            return rows;
        // Field positions count from 1. A NULL in the first column is read through get_Long as
        // well, so it takes a place in the result instead of being skipped.
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            rows.push_back(cursor->get_Field(1)->get_Value()->get_Long());
        return rows;
    }

    // Builds the expected rows without SQL by asking the predicate about each row number. NULL
    // rows are dropped before the predicate is asked, because a comparison with NULL is never
    // true; this makes Model unfit for IS NULL conditions. The result ascends, so comparing it
    // with Rows checks the order too.
    static std::vector<int64_t> Model(const std::function<bool(int32_t)>& holds)
    {
        std::vector<int64_t> rows;
        for (int32_t r = 1; r <= kRows; ++r)
            if (!IsNullRow(r) && holds(r))
                rows.push_back(r);
        return rows;
    }

    // Members are destroyed in reverse order of declaration, so mSchema goes before the scratch
    // folder does.
    test::ScratchFolder mFolder{"indexedwhere"};
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(IndexedWhereTest, IndexedAndUnindexedColumnsGiveTheModelsRows)
{
    // Several cases aim at an edge. The value 20 falls on a NULL row, and 17.5 must not be cut to
    // 17. The IN list repeats 3 and names the absent 300, yet gives rows 3 and 4 once each. NOT
    // binds tighter than AND, so the last case gives 1 to 6 and 8.
    const struct
    {
        const char* condition; // "c" stands for the column
        // Gets the row number, which is also the column's value, and is called for non-NULL rows
        // only; that is why IS NOT NULL can simply answer true.
        std::function<bool(int32_t)> holds;
    } cases[] = {
        {"c = 17", [](int32_t r) { return r == 17; }},
        {"c = 20", [](int32_t) { return false; }},
        {"c = 17.5", [](int32_t) { return false; }},
        {"c <> 17", [](int32_t r) { return r != 17; }},
        {"c < 10", [](int32_t r) { return r < 10; }},
        {"c >= 190", [](int32_t r) { return r >= 190; }},
        {"c BETWEEN 5 AND 12", [](int32_t r) { return r >= 5 && r <= 12; }},
        {"c NOT BETWEEN 5 AND 195", [](int32_t r) { return r < 5 || r > 195; }},
        {"c IN (3, 4, 300, 3)", [](int32_t r) { return r == 3 || r == 4; }},
        {"c NOT IN (1, 2)", [](int32_t r) { return r > 2; }},
        {"c IS NOT NULL", [](int32_t) { return true; }},
        {"c = 3 OR c = 5 OR c > 195", [](int32_t r) { return r == 3 || r == 5 || r > 195; }},
        {"c < 3 OR c > 197", [](int32_t r) { return r < 3 || r > 197; }},
        {"c > 5 AND c < 9", [](int32_t r) { return r > 5 && r < 9; }},
        {"NOT c = 7 AND c < 9", [](int32_t r) { return r != 7 && r < 9; }},
    };
    for (const auto& item : cases)
    {
        const std::vector<int64_t> expected = Model(item.holds);
        for (const char* column : {"k", "v"})
        {
            std::string condition = item.condition;
            // Each lower-case c is replaced, so "c < 3 OR c > 197" becomes "k < 3 OR k > 197".
            // Keywords in the conditions must stay in upper case, or their letters would be
            // replaced too.
            for (size_t at = condition.find('c'); at != std::string::npos; at = condition.find('c', at + 1))
                condition[at] = column[0];
            // k is selected even when v is searched; both hold the same number, so one expected
            // list serves both columns.
            EXPECT_EQ(expected, Rows(std::string("SELECT k FROM w WHERE ") + condition)) << condition;
        }
    }
    // The NULL rows need their own check because Model leaves them out. There are 20 of them: 10,
    // 20 and so on up to 200.
    std::vector<int64_t> nulls;
    for (int32_t r = 10; r <= kRows; r += 10)
        nulls.push_back(r);
    // The selected k is itself NULL in these rows and reads as 0, so the expected answer is 20
    // zeros. The search through v below compares the count alone.
    EXPECT_EQ(std::vector<int64_t>(nulls.size(), 0), Rows("SELECT k FROM w WHERE k IS NULL"));
    EXPECT_EQ(nulls.size(), Rows("SELECT k FROM w WHERE v IS NULL").size());
}

TEST_F(IndexedWhereTest, AnIndexSearchGivesItsRowsInRecordOrderWhateverTheValuesOrder)
{
    // Record r of d holds 31 - r in both columns: the index holds them the other way round.
    const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("d"), kTblPermanent, kStorage_Default, 1);
    ASSERT_TRUE(table);
    const smart_ptr<I_Field> indexed = table->CreateField(String("k"), kTypeLong, kFldIndexed, nullptr);
    const smart_ptr<I_Field> plain = table->CreateField(String("v"), kTypeLong, 0, nullptr);
    for (int32_t r = 1; r <= 30; ++r)
    {
        table->SetBlank(kValueAccess_Completion);
        // Record 1 gets 30 and record 30 gets 1, so ascending index order is descending record
        // order and the two can be told apart.
        indexed->get_Value(kValueAccess_Completion)->put_Long(31 - r);
        plain->get_Value(kValueAccess_Completion)->put_Long(31 - r);
        table->AddRecord();
    }
    // Records 22 to 26 hold 9 down to 5. An answer in index order would be 5, 6, 7, 8, 9 and fail,
    // on the literal and the bound form alike.
    const std::vector<int64_t> expected{9, 8, 7, 6, 5};
    EXPECT_EQ(expected, Rows("SELECT k FROM d WHERE k BETWEEN 5 AND 9"));
    EXPECT_EQ(expected, Rows("SELECT k FROM d WHERE v BETWEEN 5 AND 9"));
    EXPECT_EQ(expected, Rows("SELECT k FROM d WHERE k BETWEEN ? AND ?", test::Longs(*mDatabase, {5, 9})));
    // Records 1 and 2 hold 30 and 29. This covers a range with one open end.
    EXPECT_EQ((std::vector<int64_t>{30, 29}), Rows("SELECT k FROM d WHERE k >= 29"));
    EXPECT_EQ((std::vector<int64_t>{12}), Rows("SELECT k FROM d WHERE k = ?", test::Longs(*mDatabase, {12})));
    // The values stop at 30, so a search for 31 finds nothing.
    EXPECT_EQ((std::vector<int64_t>{}), Rows("SELECT k FROM d WHERE k = ?", test::Longs(*mDatabase, {31})));
}

TEST_F(IndexedWhereTest, APreparedConditionReadsTheValuesOfEachRun)
{
    // The OR joins a condition on the indexed column with one on the unindexed column, so a search
    // of the index on k alone could not answer it.
    const std::string text = "SELECT k FROM w WHERE k = ? OR v > ?";
    // Each run gives the two bound values, then the rows expected. With 199 the second half adds
    // nothing, as row 200 is NULL; with 198 it adds row 199. In the last run 10 belongs to a NULL
    // row and no value exceeds 200, so the answer is empty.
    for (const auto& run : std::vector<std::pair<std::vector<int32_t>, std::vector<int64_t>>>{
             {{5, 199}, {5}}, {{6, 198}, {6, 199}}, {{10, 200}, {}}})
    {
        const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {run.first[0], run.first[1]});
        EXPECT_EQ(run.second, Rows(text, values)) << run.first[0];
    }
    // A bound NULL compares as NULL: nothing is equal to it, not even the NULL rows.
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(2, true));
    const smart_ptr<I_Value> none(CreateValueLong(true));
    none->put_IsNull(true);
    values->AddItem(none);
    // The second value is 199, above which no row has a value. Any row returned would thus come
    // from matching k with the bound NULL.
    values->AddItem(test::Longs(*mDatabase, {199})->get_ItemAt(1));
    EXPECT_EQ((std::vector<int64_t>{}), Rows(text, values));
    const smart_ptr<zsql::ValueList> single(new zsql::ValueList(1, true));
    single->AddItem(none);
    EXPECT_EQ((std::vector<int64_t>{}), Rows("SELECT k FROM w WHERE k = ?", single));
}

TEST_F(IndexedWhereTest, APooledStatementGivesEachRunItsOwnRowsWhileEarlierCursorsAreRead)
{
    const String text("SELECT k, v FROM w WHERE k = ?");
    // Every call binds a new value list, so runs share the statement text but no value objects.
    const auto run = [&](int32_t key)
    { return mDatabase->SqlSelect(text, kLocation, kLock, kDirection, test::Longs(*mDatabase, {key})); };
    // Moves to the first row before reading, so it can be called on one cursor again. The result
    // -1 means no row, which cannot be mistaken for a key since those are positive.
    const auto keyOf = [](const smart_ptr<zsql::I_Cursor>& cursor)
    { return cursor->FirstRecord() ? cursor->get_Field(1)->get_Value()->get_Long() : -1; };
    // The cursor is a temporary and is released at the end of this statement, before the same text
    // is run again below.
    EXPECT_EQ(4, keyOf(run(4)));
    {
        // Two cursors of one text are open together here. The first is read only after the second
        // has run, so a result shared between them would show 6 in place of 5.
        const smart_ptr<zsql::I_Cursor> held = run(5);
        const smart_ptr<zsql::I_Cursor> next = run(6);
        EXPECT_EQ(5, keyOf(held));
        EXPECT_EQ(6, keyOf(next));
        EXPECT_EQ(1u, held->get_RecordCount());
        // Four more runs come and go while held and next stay open. Key 20 belongs to a NULL row
        // and must give no row, not the row of the run before it.
        for (const int32_t key : {7, 8, 20, 9})
            EXPECT_EQ(IsNullRow(key) ? -1 : key, keyOf(run(key))) << key;
        EXPECT_EQ(5, keyOf(held));
    }
    // The pooled plan holds the table no longer than the pool does.
    try
    {
        // Both cursors went out of scope with the block above, so no cursor of this test is left
        // on w when it is dropped.
        mDatabase->SqlExecute(String("DROP TABLE w"), smart_ptr<zsql::ValueList>());
    }
    catch (const xException& error)
    {
        FAIL() << std::hex << error.get_ErrorCode();
    }
    EXPECT_FALSE(mDatabase->get_Table(String("w")));
}

// A cursor the host has let go may serve the statement's next run; after the host
// moved it, prepared a statement in it or gave it another table, the next run still
// answers as a new cursor would, from the first row of its run.
TEST_F(IndexedWhereTest, APooledRunAfterACursorTheHostChangedAndLetGoAnswersAsANewCursor)
{
    const String text("SELECT k, v FROM w WHERE k = ?");
    const auto run = [&](int32_t key)
    { return mDatabase->SqlSelect(text, kLocation, kLock, kDirection, test::Longs(*mDatabase, {key})); };
    // This is w itself, handed to a cursor by the put_Table case.
    const smart_ptr<I_Table> other = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(other);
    using Change = std::function<void(zsql::I_Cursor&)>;
    // Each change is applied to a cursor that already stands on its only row, and checks its own
    // outcome where there is one to check.
    const struct
    {
        const char* name;
        Change change;
    } changes[] = {
        {"read to its end", [](zsql::I_Cursor& c) { EXPECT_FALSE(c.NextRecord()); }},
        {"a failed Prepare", [](zsql::I_Cursor& c) { EXPECT_THROW(c.Prepare(String("SELECT FROM")), xException); }},
        {"a Prepare", [](zsql::I_Cursor& c) { EXPECT_EQ(0, c.Prepare(String("SELECT v FROM w WHERE k = 1"))); }},
        {"put_Table", [&](zsql::I_Cursor& c) { c.put_Table(other); }},
        {"past the end by ODBC moves", [](zsql::I_Cursor& c) { c.NextRecord_ODBC(), c.NextRecord_ODBC(); }},
    };
    // Keys start at 31 and each run takes a new one, so a row left from an earlier run shows up as
    // a wrong key. The five changes use 31 to 39 and then 41, since 40 is a NULL row.
    int32_t key = 30;
    // Leaves the chosen number in key, which the checks below read as the key of the latest run.
    const auto nextKey = [&]
    {
        do
            ++key;
        while (IsNullRow(key));
        return key;
    };
    for (const auto& item : changes)
    {
        {
            // The inner block releases the changed cursor before the next run starts; kept alive,
            // it could not be taken up again by that run.
            const smart_ptr<zsql::I_Cursor> cursor = run(nextKey());
            ASSERT_TRUE(cursor);
            ASSERT_TRUE(cursor->FirstRecord());
            item.change(*cursor);
        }
        const smart_ptr<zsql::I_Cursor> next = run(nextKey());
        ASSERT_TRUE(next);
        EXPECT_EQ(0u, next->get_Error()) << item.name;
        EXPECT_EQ(1u, next->get_RecordCount()) << item.name;
        // The field is read before any move, so the new cursor must show its first row by itself.
        EXPECT_EQ(key, next->get_Field(1)->get_Value()->get_Long()) << item.name;
        // Reading a field does not count as an ODBC move: the first NextRecord_ODBC still lands on
        // row one, and the ordinary NextRecord after it finds no second row.
        EXPECT_TRUE(next->NextRecord_ODBC()) << item.name;
        EXPECT_EQ(key, next->get_Field(2)->get_Value()->get_Long()) << item.name;
        EXPECT_FALSE(next->NextRecord()) << item.name;
        // Running the same cursor again must bring back its row, although the cursor had just been
        // moved past it.
        EXPECT_EQ(0, next->Execute()) << item.name;
        EXPECT_EQ(key, next->get_Field(1)->get_Value()->get_Long()) << item.name;
    }
}

// Renaming a table through its own interface leaves the pool as it is: a pooled
// statement that ran often enough to skip finding its table by name must still
// refuse once no table has that name, and read the table again when it has.
TEST_F(IndexedWhereTest, APooledStatementFindsItsTableByNameAtEachRun)
{
    // The table object is held throughout, so the table can be renamed back while no table answers
    // to the name w.
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(table);
    const std::string text = "SELECT v FROM w WHERE k = ?";
    for (int run = 1; run <= 3; ++run)
        EXPECT_EQ((std::vector<int64_t>{4}), Rows(text, test::Longs(*mDatabase, {4}))) << run;
    table->put_Name(String("w_old"));
    EXPECT_THROW(Rows(text, test::Longs(*mDatabase, {4})), xException);
    table->put_Name(String("w"));
    // After the refusal the text must work again, with a new key so that the rows of the first
    // three runs cannot pass for the answer. The repeats make the statement well used again before
    // the second renaming.
    for (int run = 1; run <= 3; ++run)
        EXPECT_EQ((std::vector<int64_t>{5}), Rows(text, test::Longs(*mDatabase, {5}))) << run;
    table->put_Name(String("w_old"));
    EXPECT_THROW(Rows(text, test::Longs(*mDatabase, {5})), xException);
}

// A table renamed through its own interface so that another takes its name: the
// statement kept for the text reads the table that bears the name now.
TEST_F(IndexedWhereTest, APooledStatementReadsTheTableThatBearsItsNameNow)
{
    const smart_ptr<I_TableEx> other = mDatabase->CreateTableEx(String("u"), kTblPermanent, kStorage_Default, 1);
    ASSERT_TRUE(other);
    const smart_ptr<I_Field> key = other->CreateField(String("k"), kTypeLong, kFldIndexed | kFldNullable, nullptr);
    const smart_ptr<I_Field> value = other->CreateField(String("v"), kTypeLong, kFldNullable, nullptr);
    other->SetBlank(kValueAccess_Completion);
    key->get_Value(kValueAccess_Completion)->put_Long(4);
    // The key 4 exists in both tables but with different values, 4 in w and 1004 here, so the
    // value returned tells which table was read.
    value->get_Value(kValueAccess_Completion)->put_Long(1004);
    other->AddRecord();
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(table);
    const std::string text = "SELECT v FROM w WHERE k = ?";
    for (int run = 1; run <= 2; ++run)
        EXPECT_EQ((std::vector<int64_t>{4}), Rows(text, test::Longs(*mDatabase, {4}))) << run;
    // The name w must be given up before the other table can take it; the way back below keeps the
    // same order.
    table->put_Name(String("w_old"));
    other->put_Name(String("w"));
    for (int run = 1; run <= 2; ++run)
        EXPECT_EQ((std::vector<int64_t>{1004}), Rows(text, test::Longs(*mDatabase, {4}))) << run;
    other->put_Name(String("u"));
    table->put_Name(String("w"));
    EXPECT_EQ((std::vector<int64_t>{4}), Rows(text, test::Longs(*mDatabase, {4})));
}

// A host that prepares once sets the same value objects again for each run, as
// the plan kept between runs reads them; a NULL, or a list of other value objects,
// must be planned as on a first run.
TEST_F(IndexedWhereTest, AConditionRunAgainWithTheSameValueObjectsAnswersEachRunsValues)
{
    // Stands for a bound NULL; no row holds -1. Both eq and ne are false for it, because under
    // SQL's rules neither a comparison with NULL nor its negation is true.
    constexpr int32_t kNull = -1;
    const auto eq = [](int32_t r, int32_t x) { return x != kNull && r == x; };
    const auto ne = [](int32_t r, int32_t x) { return x != kNull && r != x; };
    const struct
    {
        const char* text;
        // Takes the row number and the two bound values in the order of the question marks.
        std::function<bool(int32_t, int32_t, int32_t)> holds;
    } cases[] = {
        {"SELECT k FROM w WHERE k = ? AND v <> ?", [&](int32_t r, int32_t a, int32_t b) { return eq(r, a) && ne(r, b); }},
        {"SELECT k FROM w WHERE NOT (k = ?) AND v = ?", [&](int32_t r, int32_t a, int32_t b) { return ne(r, a) && eq(r, b); }},
        {"SELECT k FROM w WHERE k <> ? AND k = ?", [&](int32_t r, int32_t a, int32_t b) { return ne(r, a) && eq(r, b); }},
        {"SELECT k FROM w WHERE k = ? OR v = ?", [&](int32_t r, int32_t a, int32_t b) { return eq(r, a) || eq(r, b); }},
        {"SELECT k FROM w WHERE k >= ? AND k <= ?", [&](int32_t r, int32_t a, int32_t b)
         { return a != kNull && b != kNull && r >= a && r <= b; }},
    };
    // The order matters, since all pairs go through one value list. Equal pairs make "k = ? AND v
    // <> ?" empty just after a run that had a row, and NULL enters and leaves each position. For
    // the range text, 19 and 23 give 19, 21, 22, 23, because row 20 is NULL.
    const std::vector<std::pair<int32_t, int32_t>> runs{{5, 6}, {5, 5}, {17, 17}, {kNull, 17}, {17, 18},
                                                        {18, kNull}, {19, 19}, {19, 23}};
    const auto put = [&](const smart_ptr<zsql::ValueList>& values, int32_t a, int32_t b)
    {
        // Writes into the objects already in the list instead of replacing them. A value set to
        // NULL by one run must be non-NULL again after put_Long in the next.
        for (const auto& [at, x] : {std::make_pair(1u, a), std::make_pair(2u, b)})
        {
            if (x == kNull)
                values->get_ItemAt(at)->put_IsNull(true);
            else
                values->get_ItemAt(at)->put_Long(x);
        }
    };
    const auto newValues = [&]
    {
        const smart_ptr<zsql::ValueList> values(new zsql::ValueList(2, true));
        values->AddItem(smart_ptr<I_Value>(CreateValueLong(true)));
        values->AddItem(smart_ptr<I_Value>(CreateValueLong(true)));
        return values;
    };
    for (const auto& item : cases)
    {
        // One list lives through all runs of a text, so the same value objects come back each time
        // with new contents.
        const smart_ptr<zsql::ValueList> kept = newValues();
        for (const auto& [a, b] : runs)
        {
            put(kept, a, b);
            EXPECT_EQ(Model([&](int32_t r) { return item.holds(r, a, b); }), Rows(item.text, kept))
                << item.text << " with " << a << ", " << b;
        }
        // Other objects holding other values after a run with the kept ones.
        const smart_ptr<zsql::ValueList> other = newValues();
        put(other, 7, 8);
        EXPECT_EQ(Model([&](int32_t r) { return item.holds(r, 7, 8); }), Rows(item.text, other)) << item.text;
        // Going back to the first list after a run with another one must give row values for 9,
        // neither those for 7 and 8 nor those of the list's last run.
        put(kept, 9, 9);
        EXPECT_EQ(Model([&](int32_t r) { return item.holds(r, 9, 9); }), Rows(item.text, kept)) << item.text;
    }
}

// A prepared look-up run again with the same value objects keeps its plan; the
// rows and the indexes may change between runs, through the table's own interface
// (which leaves the pool as it is) or through SQL, and each run answers from the
// table as it is then. The look-ups go through the indexed k and the unindexed v;
// the test holds every row's (k, v).
TEST_F(IndexedWhereTest, AKeptLookUpAnswersFromTheTableAsItIsAtEachRun)
{
    using Row = std::pair<int64_t, int64_t>;
    // A multiset compares rows with their number but without their order, which changes as records
    // are added and deleted. NULL rows are left out because no look-up by value can find them.
    std::multiset<Row> model;
    for (int32_t r = 1; r <= kRows; ++r)
        if (!IsNullRow(r))
            model.emplace(r, r);
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(table);
    const smart_ptr<I_Field> k = table->get_Field(String("k"));
    // Changes table and model together; an entry that touches the table in any other way has to
    // update the model itself.
    const auto add = [&](int32_t key, int32_t value)
    {
        table->SetBlank(kValueAccess_Completion);
        k->get_Value(kValueAccess_Completion)->put_Long(key);
        table->get_Field(String("v"))->get_Value(kValueAccess_Completion)->put_Long(value);
        table->AddRecord();
        model.emplace(key, value);
    };
    const auto sql = [&](const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); };
    // The changes build on one another and must stay in this order: the index dropped last is the
    // one created just before. After the INSERT, v = 18 finds (18, 18) and (301, 18); the record
    // added with CREATE INDEX makes it three, and deleting record 18 leaves two.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"nothing", [] {}},
        {"AddRecord", [&] { add(300, 300), add(17, 1017); }},
        {"SQL INSERT", [&] { sql("INSERT INTO w (k, v) VALUES (301, 18)"), model.emplace(301, 18); }},
        {"DeleteRecord", [&] { table->DeleteRecord(5), model.erase(Row(5, 5)); }},
        {"SQL DELETE", [&] { sql("DELETE FROM w WHERE k = 6"), model.erase(Row(6, 6)); }},
        {"SQL UPDATE", [&] { sql("UPDATE w SET k = 700 WHERE v = 7"), model.erase(Row(7, 7)), model.emplace(700, 7); }},
        {"k loses its index, a record added", [&] { k->put_Indexed(false), add(8, 808); }},
        {"k indexed again, a record added", [&] { k->put_Indexed(true), add(9, 909); }},
        {"CREATE INDEX on v", [&] { sql("CREATE INDEX iv ON w (v)"), add(11, 18); }},
        {"DROP INDEX on v", [&] { sql("DROP INDEX iv ON w"), table->DeleteRecord(18), model.erase(Row(18, 18)); }},
    };
    // The 0 is only a start value, overwritten before each run. The same object serves both texts.
    const smart_ptr<zsql::ValueList> kept = test::Longs(*mDatabase, {0});
    for (const auto& item : changes)
    {
        try
        {
            item.change();
        }
        catch (const xException& error)
        {
            // FAIL leaves the test at once, as the later changes and the model assume that this
            // one succeeded.
            FAIL() << item.name << std::hex << error.get_ErrorCode();
        }
        for (const bool byK : {true, false})
        {
            const String text(byK ? "SELECT k, v FROM w WHERE k = ?" : "SELECT k, v FROM w WHERE v = ?");
            // Includes keys whose rows vanish or move. After the UPDATE, k = 7 finds nothing, k =
            // 700 finds (700, 7), and v = 7 finds that same row.
            for (const int32_t key : {5, 6, 7, 8, 9, 11, 17, 18, 300, 301, 700})
            {
                kept->get_ItemAt(1)->put_Long(key);
                const smart_ptr<zsql::I_Cursor> cursor = mDatabase->SqlSelect(text, kLocation, kLock, kDirection, kept);
                ASSERT_TRUE(cursor);
                std::multiset<Row> found;
                for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
                    found.emplace(cursor->get_Field(1)->get_Value()->get_Long(),
                                  cursor->get_Field(2)->get_Value()->get_Long());
                // The model is scanned in full for each look-up, so the expected rows depend on no
                // index.
                std::multiset<Row> expected;
                for (const Row& row : model)
                    if ((byK ? row.first : row.second) == key)
                        expected.insert(row);
                EXPECT_EQ(expected, found) << "after " << item.name << ": " << (byK ? "k = " : "v = ") << key;
            }
        }
    }
}

// A pooled statement whose table gains, loses or converts a column through the
// table's own interface (no SQL, so nothing else empties the pool) answers with the
// columns of now, each "name:type".
TEST_F(IndexedWhereTest, APooledStatementAnswersWithTheColumnsOfItsTableNow)
{
    const String text("SELECT * FROM w WHERE k = ?");
    const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {4});
    const auto columns = [&]
    {
        const smart_ptr<zsql::I_Cursor> cursor = mDatabase->SqlSelect(text, kLocation, kLock, kDirection, values);
        std::vector<std::string> names;
        // Row 4 has to be found, otherwise the list stays empty and the comparison fails; the
        // columns are thus checked together with a working look-up.
        if (cursor && cursor->FirstRecord())
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                names.push_back(test::Narrow(cursor->get_Field(i)->get_Name()) + ":" +
                                std::to_string(cursor->get_Field(i)->get_Type()));
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{"k:8", "v:8"}), columns());
    // The second run repeats the text with nothing changed, so the statement has been used more
    // than once before the first column is added.
    EXPECT_EQ((std::vector<std::string>{"k:8", "v:8"}), columns());
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(table->CreateField(String("e"), kTypeLong, kFldNullable, nullptr));
    EXPECT_EQ((std::vector<std::string>{"k:8", "v:8", "e:8"}), columns());
    // Dropping the middle column moves e from third to second place, so positions as well as names
    // must be up to date.
    table->DropField(table->get_Field(String("v")));
    EXPECT_EQ((std::vector<std::string>{"k:8", "e:8"}), columns());
    // Name and place stay the same here and only the type goes from 8 to 13, which a check of
    // names alone would miss.
    ASSERT_TRUE(table->ConvertField(table->get_Field(String("e")), kTypeDouble, kFldNullable, nullptr));
    EXPECT_EQ((std::vector<std::string>{"k:8", "e:13"}), columns());
}

// A pooled statement's cursor over its kept result shows its first record from
// the first use, whichever entry that is, although the result's fields still hold
// the last run's record; and a record changed between the run and that use through
// the table's interface or through SQL is read as it is then.
TEST_F(IndexedWhereTest, APooledCursorShowsItsFirstRecordAtItsFirstUse)
{
    const String text("SELECT k, v FROM w WHERE k >= ? AND k <= ?");
    // Binds a range of three consecutive keys, so the cursor has a first, a middle and a last row
    // to tell apart.
    const auto run = [&](int32_t first)
    { return mDatabase->SqlSelect(text, kLocation, kLock, kDirection, test::Longs(*mDatabase, {first, first + 2})); };
    const auto key = [](zsql::I_Cursor& cursor) { return cursor.get_Field(1)->get_Value()->get_Long(); };
    using Use = std::function<int64_t(zsql::I_Cursor&)>;
    // Each use is the first call on a new cursor, which must act as if standing on its first row.
    // NextRecord therefore reaches the second row and PrevRecord fails, while NextRecord_ODBC
    // still gives the first. For get_RecID the record ID equals the key, as SetUp added the rows
    // in order.
    const struct
    {
        const char* name;
        Use use;
        int32_t offset; // from the first key of the run; -1: the use answers false
    } uses[] = {
        {"get_Field", [&](zsql::I_Cursor& c) { return key(c); }, 0},
        {"get_Field by name", [&](zsql::I_Cursor& c) { return c.get_Field(String("k"))->get_Value()->get_Long(); }, 0},
        {"get_Table", [&](zsql::I_Cursor& c) { return c.get_Table()->get_Field(1)->get_Value()->get_Long(); }, 0},
        {"get_RecID", [&](zsql::I_Cursor& c) { return int64_t(c.get_RecID()); }, 0},
        {"FirstRecord", [&](zsql::I_Cursor& c) { return c.FirstRecord() ? key(c) : -1; }, 0},
        {"NextRecord", [&](zsql::I_Cursor& c) { return c.NextRecord() ? key(c) : -1; }, 1},
        {"LastRecord", [&](zsql::I_Cursor& c) { return c.LastRecord() ? key(c) : -1; }, 2},
        {"PrevRecord", [&](zsql::I_Cursor& c) { return c.PrevRecord() ? key(c) : -1; }, -1},
        {"put_Position", [&](zsql::I_Cursor& c) { return c.put_Position(2) ? key(c) : -1; }, 1},
        {"NextRecord_ODBC", [&](zsql::I_Cursor& c) { return c.NextRecord_ODBC() ? key(c) : -1; }, 0},
        {"get_RecordCount, then get_Field", [&](zsql::I_Cursor& c) { return c.get_RecordCount() == 3 ? key(c) : -1; }, 0},
    };
    int32_t first = 21;
    // In the second round even the first use in the list meets a text that has been run many
    // times.
    for (int round = 1; round <= 2; ++round)
    {
        for (const auto& item : uses)
        {
            // Steps past the three keys of the run before, so a record left in the fields cannot
            // match. A range touching a NULL row moves on once more: 30 to 32 becomes 33 to 35.
            // One such step is enough, since multiples of ten lie ten apart.
            first += 3;
            if (IsNullRow(first) || IsNullRow(first + 1) || IsNullRow(first + 2))
                first += 3;
            const smart_ptr<zsql::I_Cursor> cursor = run(first);
            ASSERT_TRUE(cursor);
            EXPECT_EQ(item.offset < 0 ? -1 : first + item.offset, item.use(*cursor)) << item.name;
        }
    }

    const smart_ptr<I_Table> table = mDatabase->get_Table(String("w"));
    ASSERT_TRUE(table);
    const smart_ptr<I_Field> v = table->get_Field(String("v"));
    const auto value = [](zsql::I_Cursor& cursor) { return cursor.get_Field(2)->get_Value()->get_Long(); };
    const struct
    {
        const char* name;
        std::function<void(int32_t)> change;
    } changes[] = {
        {"the table's interface",
         [&](int32_t row)
         {
             // The key doubles as the record ID. The table object is moved to that record before
             // its value is changed.
             ASSERT_TRUE(table->put_RecID(uint32_t(row)));
             // Kept previous values: the update writes what changed.
             v->get_Value(kValueAccess_ForChange)->put_Long(1000 + row);
             table->UpdateRecord(uint32_t(row));
         }},
        {"SQL", [&](int32_t row)
         {
             mDatabase->SqlExecute(String("UPDATE w SET v = ? WHERE k = ?"), test::Longs(*mDatabase, {1000 + row, row}));
         }},
    };
    for (const auto& change : changes)
    {
        // Reads the changed record both after an explicit move to it and with get_Field as the
        // very first use.
        for (const bool moveFirst : {true, false})
        {
            first += 4;
            if (IsNullRow(first) || IsNullRow(first + 1) || IsNullRow(first + 2))
                first += 3;
            const smart_ptr<zsql::I_Cursor> cursor = run(first);
            ASSERT_TRUE(cursor);
            // The change falls between the run and the first use of its result. With first at 121,
            // v goes from 121 to 1121, and the cursor must show 1121.
            change.change(first);
            if (moveFirst)
            {
                EXPECT_TRUE(cursor->FirstRecord()) << change.name;
            }
            EXPECT_EQ(1000 + first, value(*cursor)) << change.name << (moveFirst ? ", FirstRecord first" : "");
            EXPECT_TRUE(cursor->NextRecord());
            // The neighbouring row was not changed and must still show its old value, so the
            // update reached one record only.
            EXPECT_EQ(first + 1, value(*cursor)) << change.name;
        }
    }
}

TEST_F(IndexedWhereTest, AScalarSubqueryReadsTheTableOfEachRun)
{
    // The outer bound value lies below the maximum in both runs, so only the subquery decides the
    // answer: 199 at first, as row 200 is NULL, and 300 once that row is inserted. A maximum kept
    // from the first run would give 199 again.
    const std::string text = "SELECT k FROM w WHERE k > ? AND k = (SELECT MAX(v) FROM w)";
    EXPECT_EQ((std::vector<int64_t>{199}), Rows(text, test::Longs(*mDatabase, {0})));
    mDatabase->SqlExecute(String("INSERT INTO w (k, v) VALUES (300, 300)"), smart_ptr<zsql::ValueList>());
    EXPECT_EQ((std::vector<int64_t>{300}), Rows(text, test::Longs(*mDatabase, {1})));
}

} // namespace
} // namespace qmx
