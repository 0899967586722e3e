// ORDER BY on an indexed column over a selection that one search of that index made
// (or over the whole table): the rows come in the order the index keeps, which must
// be the sorter's order exactly, equal keys by ascending record and DESC as the
// sorter gives it. Every answer is checked against the rows the test holds itself.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kTypeString = 19;
// A prime: u = r * 37 mod kRows + 1 runs through 1 .. kRows in an order unlike the
// records', over several index pages.
constexpr int32_t kRows = 1009;

// Record r (1-based) of table o: r, a unique u, a repeating n (NULL in every
// eleventh record) and a repeating two-letter s.
struct Row
{
    int32_t r;
    int32_t u;
    int32_t n; // 0 stands for NULL
    std::string s;
};

Row RowOf(int32_t r)
{
    const char a = static_cast<char>('a' + (r * 7) % 26);
    const char b = static_cast<char>('a' + (r * 3) % 26);
    return {r, r * 37 % kRows + 1, r % 11 == 0 ? 0 : 1 + r % 7, std::string{a, b}};
}

class IndexOrderByTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("indexorder.db")));
        mDatabase->Create();
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("o"), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        mTable = table;
        const smart_ptr<PropertyContainer> length(new PropertyContainer());
        length->Add(smart_ptr<I_Property>(new Prop_MaxLen(4)));
        const smart_ptr<I_Field> r = table->CreateField(String("r"), kTypeLong, 0, nullptr);
        const smart_ptr<I_Field> u = table->CreateField(String("u"), kTypeLong, kFldIndexed | kFldUnique, nullptr);
        const smart_ptr<I_Field> n = table->CreateField(String("n"), kTypeLong, kFldIndexed | kFldNullable, nullptr);
        const smart_ptr<I_Field> s = table->CreateField(String("s"), kTypeString, kFldIndexed,
                                                        smart_ptr<const I_PropertyContainer>(length.get()));
        for (int32_t i = 1; i <= kRows; ++i)
        {
            const Row row = RowOf(i);
            table->SetBlank(kValueAccess_Completion);
            r->get_Value(kValueAccess_Completion)->put_Long(row.r);
            u->get_Value(kValueAccess_Completion)->put_Long(row.u);
            if (row.n == 0)
                n->get_Value(kValueAccess_Completion)->put_IsNull(true);
            else
                n->get_Value(kValueAccess_Completion)->put_Long(row.n);
            s->get_Value(kValueAccess_Completion)->put_String(String(row.s.c_str()));
            table->AddRecord();
            mRows.push_back(row);
        }
    }

    // The first column (r) of every row the query gives, in the cursor's order.
    std::vector<int64_t> Rs(const std::string& text, const smart_ptr<zsql::ValueList>& values = nullptr)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, values);
        std::vector<int64_t> rs;
        if (!cursor)
            return rs;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            rs.push_back(cursor->get_Field(1)->get_Value()->get_Long());
        return rs;
    }

    // The r of the rows that hold, sorted by `before` (a strict order), rows that
    // neither precedes in record order.
    std::vector<int64_t> Model(const std::function<bool(const Row&)>& holds,
                               const std::function<bool(const Row&, const Row&)>& before) const
    {
        std::vector<Row> kept;
        for (const Row& row : mRows)
            if (holds(row))
                kept.push_back(row);
        std::stable_sort(kept.begin(), kept.end(), before);
        std::vector<int64_t> rs;
        for (const Row& row : kept)
            rs.push_back(row.r);
        return rs;
    }

    // The sorts that table o ran.
    int64_t Sorts() { return mTable->get_Statistics()->Get(Table_Statistics::kSort); }

    test::ScratchFolder mFolder{"indexorder"};
    smart_ptr<test::MemorySchema> mSchema;
    smart_ptr<I_TableEx> mTable;
    std::vector<Row> mRows;
};

const auto kUp = [](const Row& a, const Row& b) { return a.u < b.u; };
const auto kUDown = [](const Row& a, const Row& b) { return a.u > b.u; };
const auto kNUp = [](const Row& a, const Row& b) { return a.n < b.n; };
const auto kNDown = [](const Row& a, const Row& b) { return a.n > b.n; };
const auto kSUp = [](const Row& a, const Row& b) { return a.s < b.s; };
const auto kInRecordOrder = [](const Row&, const Row&) { return false; };

TEST_F(IndexOrderByTest, OrderByTheSearchedIndexGivesTheSortersOrder)
{
    const struct
    {
        const char* text;
        std::function<bool(const Row&)> holds;
        std::function<bool(const Row&, const Row&)> before;
        bool sorted; // by the sorter: the index cannot give this order
    } cases[] = {
        {"SELECT r FROM o WHERE u BETWEEN 20 AND 600 ORDER BY u", [](const Row& x) { return x.u >= 20 && x.u <= 600; },
         kUp, false},
        {"SELECT r FROM o WHERE u BETWEEN 20 AND 600 ORDER BY u DESC",
         [](const Row& x) { return x.u >= 20 && x.u <= 600; }, kUDown, false},
        {"SELECT r, u FROM o WHERE u > 900 ORDER BY u", [](const Row& x) { return x.u > 900; }, kUp, false},
        {"SELECT r FROM o WHERE u = 33 ORDER BY u DESC", [](const Row& x) { return x.u == 33; }, kUDown, false},
        {"SELECT r FROM o WHERE u < 300 ORDER BY u DESC, n", [](const Row& x) { return x.u < 300; }, kUDown, false},
        // Repeating keys: equal values by ascending record, also descending.
        {"SELECT r FROM o WHERE n BETWEEN 2 AND 4 ORDER BY n", [](const Row& x) { return x.n >= 2 && x.n <= 4; },
         kNUp, false},
        {"SELECT r FROM o WHERE n BETWEEN 2 AND 4 ORDER BY n DESC",
         [](const Row& x) { return x.n >= 2 && x.n <= 4; }, kNDown, true},
        {"SELECT r FROM o WHERE n = 3 ORDER BY n DESC", [](const Row& x) { return x.n == 3; }, kNDown, true},
        {"SELECT r FROM o WHERE n > 5 ORDER BY n, u DESC", [](const Row& x) { return x.n > 5; },
         [](const Row& a, const Row& b) { return a.n != b.n ? a.n < b.n : a.u > b.u; }, true},
        {"SELECT r FROM o WHERE s BETWEEN 'c' AND 'k' ORDER BY s", [](const Row& x) { return x.s >= "c" && x.s <= "k"; },
         kSUp, false},
        // A prefix search of s: the index's records, in record order unless sorted;
        // a lone "%" or a "_" is no prefix search.
        {"SELECT r FROM o WHERE s LIKE 'c%' ORDER BY s", [](const Row& x) { return x.s[0] == 'c'; }, kSUp, false},
        {"SELECT r FROM o WHERE s LIKE 'c%'", [](const Row& x) { return x.s[0] == 'c'; }, kInRecordOrder, false},
        {"SELECT r FROM o WHERE s LIKE '%' ORDER BY s", [](const Row&) { return true; }, kSUp, true},
        {"SELECT r FROM o WHERE s LIKE 'cm%' ORDER BY u DESC", [](const Row& x) { return x.s == "cm"; }, kUDown,
         true},
        {"SELECT r FROM o WHERE s LIKE 'c_%'", [](const Row& x) { return x.s[0] == 'c'; }, kInRecordOrder, false},
        // Searched on one column, sorted by another.
        {"SELECT r FROM o WHERE u BETWEEN 10 AND 400 ORDER BY n", [](const Row& x) { return x.u >= 10 && x.u <= 400; },
         kNUp, true},
        // The whole table.
        {"SELECT r FROM o ORDER BY u", [](const Row&) { return true; }, kUp, false},
        {"SELECT r FROM o ORDER BY u DESC", [](const Row&) { return true; }, kUDown, false},
        {"SELECT r FROM o ORDER BY s", [](const Row&) { return true; }, kSUp, false},
    };
    for (const auto& c : cases)
    {
        const std::vector<int64_t> expected = Model(c.holds, c.before);
        ASSERT_FALSE(expected.empty()) << c.text;
        const int64_t sorts = Sorts();
        EXPECT_EQ(expected, Rs(c.text)) << c.text;
        EXPECT_EQ(c.sorted ? 1 : 0, Sorts() - sorts) << c.text;
    }
    EXPECT_TRUE(Rs("SELECT r FROM o WHERE s LIKE 'cmxyz%'").empty()) << "longer than the column's values";
    EXPECT_TRUE(Rs("SELECT r FROM o WHERE s LIKE 'cn%'").empty()) << "a prefix no value has";
}

TEST_F(IndexOrderByTest, LimitsAndBoundValuesApplyToTheIndexOrder)
{
    const auto inRange = [](int32_t low, int32_t high) { return [=](const Row& x) { return x.u >= low && x.u <= high; }; };
    std::vector<int64_t> expected = Model(inRange(100, 200), kUp);
    EXPECT_EQ(std::vector<int64_t>(expected.begin() + 3, expected.begin() + 8),
              Rs("SELECT r FROM o WHERE u BETWEEN 100 AND 200 ORDER BY u LIMIT 5 OFFSET 3"));
    // A prepared statement runs its plan again with other bounds.
    const std::string text = "SELECT r FROM o WHERE u BETWEEN ? AND ? ORDER BY u";
    for (const auto& bounds : std::vector<std::pair<int32_t, int32_t>>{{5, 70}, {500, 520}, {1000, 1100}, {7, 7}})
        EXPECT_EQ(Model(inRange(bounds.first, bounds.second), kUp),
                  Rs(text, test::Longs(*mDatabase, {bounds.first, bounds.second})))
            << bounds.first;
}

TEST_F(IndexOrderByTest, EachRunReadsTheIndexAsItIsThenAndRecordsWithoutAValueStay)
{
    EXPECT_EQ(Model([](const Row&) { return true; }, kUp), Rs("SELECT r FROM o ORDER BY u"));
    mDatabase->SqlExecute(String("DELETE FROM o WHERE u < 10"), smart_ptr<zsql::ValueList>());
    // The new record may take a freed RecID: its keys tie with no other record's.
    mDatabase->SqlExecute(String("INSERT INTO o (r, u, n, s) VALUES (2000, 0, 8, 'zz')"), smart_ptr<zsql::ValueList>());
    mRows.erase(std::remove_if(mRows.begin(), mRows.end(), [](const Row& x) { return x.u < 10; }), mRows.end());
    mRows.push_back({2000, 0, 8, "zz"});
    EXPECT_EQ(Model([](const Row&) { return true; }, kUp), Rs("SELECT r FROM o ORDER BY u"));
    EXPECT_EQ(Model([](const Row& x) { return x.u <= 30; }, kUDown), Rs("SELECT r FROM o WHERE u <= 30 ORDER BY u DESC"));

    // n is NULL in some records, which its index does not hold: every record still
    // comes, the others in the order of n.
    const std::vector<int64_t> all = Rs("SELECT r FROM o ORDER BY n");
    ASSERT_EQ(mRows.size(), all.size());
    std::vector<int64_t> valued;
    for (const int64_t r : all)
        if (std::find_if(mRows.begin(), mRows.end(), [&](const Row& x) { return x.r == r && x.n != 0; }) != mRows.end())
            valued.push_back(r);
    EXPECT_EQ(Model([](const Row& x) { return x.n != 0; }, kNUp), valued);
}

// The reads of a result in index order announce the records ahead to the fields
// (prefetches): moving forward, back and to a position reads exactly the rows of
// those positions, also after an update moved rows between runs.
TEST_F(IndexOrderByTest, MovesThroughTheIndexOrderReadTheRowsOfTheirPositions)
{
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        {
            std::vector<Row> sorted = mRows;
            std::stable_sort(sorted.begin(), sorted.end(), kSUp);
            const smart_ptr<zsql::I_Cursor> cursor =
                mDatabase->SqlSelect(String("SELECT r, s FROM o ORDER BY s"), kLocation, kLock, kDirection, nullptr);
            ASSERT_TRUE(cursor);
            size_t at = 0; // the index into `sorted` of the current row
            const auto expectCurrent = [&]
            {
                ASSERT_LT(at, sorted.size());
                EXPECT_EQ(sorted[at].r, cursor->get_Field(1)->get_Value()->get_Long()) << at;
                EXPECT_EQ(String(sorted[at].s.c_str()), cursor->get_Field(2)->get_Value()->get_String(-1)) << at;
            };
            ASSERT_TRUE(cursor->FirstRecord());
            expectCurrent();
            while (++at < 60)
            {
                ASSERT_TRUE(cursor->NextRecord()) << at;
                expectCurrent();
            }
            at = 59;
            for (int back = 0; back < 13; ++back)
            {
                --at;
                ASSERT_TRUE(cursor->PrevRecord()) << at;
                expectCurrent();
            }
            ASSERT_TRUE(cursor->put_RecID(500));
            at = 499;
            expectCurrent();
            while (++at < sorted.size())
            {
                ASSERT_TRUE(cursor->NextRecord()) << at;
                expectCurrent();
            }
            EXPECT_FALSE(cursor->NextRecord());
        }

        mDatabase->SqlExecute(String("UPDATE o SET s = 'zy' WHERE u < 300"), smart_ptr<zsql::ValueList>());
        for (Row& row : mRows)
            if (row.u < 300)
                row.s = "zy";
    }
}

} // namespace
} // namespace qmx
