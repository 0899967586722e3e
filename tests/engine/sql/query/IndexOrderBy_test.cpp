// ORDER BY on an indexed column over a selection that one search of that index made
// (or over the whole table): the rows come in the order the index keeps, which must
// be the sorter's order exactly, equal keys by ascending record and DESC as the
// sorter gives it. Every answer is checked against the rows the test holds itself.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ucol.h>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/database/EngineBinding.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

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

// A range search of an index refills the answer of its last one once no result
// holds it any more: results open at the same time keep their own rows, and a wider
// range after a narrower one, or the reverse, answers in full.
TEST_F(IndexOrderByTest, ResultsOpenTogetherKeepTheirOwnIndexAnswers)
{
    const auto all = [](const Row&) { return true; };
    const auto narrow = [](const Row& x) { return x.s >= "c" && x.s <= "k"; };
    const auto firstColumn = [](zsql::I_Cursor& cursor) { return cursor.get_Field(1)->get_Value()->get_Long(); };
    const smart_ptr<zsql::I_Cursor> wide =
        mDatabase->SqlSelect(String("SELECT r FROM o ORDER BY s"), kLocation, kLock, kDirection, nullptr);
    const smart_ptr<zsql::I_Cursor> part = mDatabase->SqlSelect(
        String("SELECT r FROM o WHERE s BETWEEN 'c' AND 'k' ORDER BY s"), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(wide && part);
    const std::vector<int64_t> wideRows = Model(all, kSUp);
    const std::vector<int64_t> partRows = Model(narrow, kSUp);
    std::vector<int64_t> wideRead;
    std::vector<int64_t> partRead;
    // Read by turns, so that each row is read after the other result's last move.
    bool wideMore = wide->FirstRecord();
    bool partMore = part->FirstRecord();
    while (wideMore || partMore)
    {
        if (wideMore)
        {
            wideRead.push_back(firstColumn(*wide));
            wideMore = wide->NextRecord();
        }
        if (partMore)
        {
            partRead.push_back(firstColumn(*part));
            partMore = part->NextRecord();
        }
    }
    EXPECT_EQ(wideRows, wideRead);
    EXPECT_EQ(partRows, partRead);

    // Each search alone, the narrower and the wider by turns.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(partRows, Rs("SELECT r FROM o WHERE s BETWEEN 'c' AND 'k' ORDER BY s")) << round;
        EXPECT_EQ(wideRows, Rs("SELECT r FROM o ORDER BY s")) << round;
    }
}

// An index keeps one entry for the texts its collation holds equal, with the text of
// the record that made the entry: texts that differ in their units (a precomposed and
// a decomposed letter, a completely ignorable character) share it. ORDER BY that
// column gives every row its own record's text, in ICU's order of the column's
// collation, ties by ascending record; so does every form of the query that the
// index orders or the sorter sorts (DESC, LIMIT, WHERE, NULLs, other columns).
class CollatedIndexOrderByTest : public ::testing::Test
{
protected:
    // The engine's own services (ICU's collators) instead of the test doubles, for
    // this suite only.
    void SetUp() override
    {
        InitBackpointers();
        internal::RegisterStandardValues();
        mDatabase = test::NewSqlDatabase();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("collatedorder.db")));
        mDatabase->Create();
    }
    void TearDown() override
    {
        mSchema = nullptr;
        mDatabase = nullptr;
        test::InstallTestServices();
    }

    using Collator = std::unique_ptr<UCollator, void (*)(UCollator*)>;

    // The model's collator: ICU's own, opened for the column's locale, with the
    // column's attributes where they differ from the locale's.
    static Collator CollatorOf(const I_Field& field)
    {
        Collator none(nullptr, ucol_close);
        const auto* settings = static_cast<const I_Localizable*>(field.QueryInterface(IID_I_Localizable));
        if (!settings)
            return none;
        UErrorCode status = U_ZERO_ERROR;
        Collator opened(ucol_open(settings->get_LocaleName(), &status), ucol_close);
        for (int32_t attribute = 0; attribute < kColAttr_Count && U_SUCCESS(status); ++attribute)
        {
            const int32_t wanted = settings->get_CollationAttribute(UColAttribute(attribute));
            if (wanted >= 0)
                ucol_setAttribute(opened.get(), ::UColAttribute(attribute), ::UColAttributeValue(wanted), &status);
        }
        return U_SUCCESS(status) ? std::move(opened) : std::move(none);
    }

    test::ScratchFolder mFolder{"collatedorder"};
    smart_ptr<zsql::SqlDatabase> mDatabase;
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(CollatedIndexOrderByTest, RowsOfTextsTheCollationHoldsEqualShowTheirOwnRecordsText)
{
    const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("c"), kTblPermanent, kStorage_Default, 1);
    ASSERT_TRUE(table);
    const smart_ptr<PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(8)));
    const smart_ptr<I_Field> r = table->CreateField(String("r"), kTypeLong, 0, nullptr);
    const smart_ptr<I_Field> s = table->CreateField(String("s"), kTypeString, kFldIndexed | kFldNullable,
                                                    smart_ptr<const I_PropertyContainer>(length.get()));
    // Record r holds texts[r - 1]; null stands for NULL.
    const std::vector<const char16_t*> texts = {
        u"ab", u"a\u0001b", u"\u00E9", u"e\u0301", nullptr, u"AB", u"ab", u"b", nullptr, u"e\u0301", u"\u00E9",
        u"a\u0001b", u"abc", u"\u00E9a", u"e\u0301a", u"AB"};
    for (size_t i = 0; i < texts.size(); ++i)
    {
        table->SetBlank(kValueAccess_Completion);
        r->get_Value(kValueAccess_Completion)->put_Long(static_cast<int32_t>(i + 1));
        if (texts[i])
            s->get_Value(kValueAccess_Completion)->put_String(String(texts[i]));
        else
            s->get_Value(kValueAccess_Completion)->put_IsNull(true);
        table->AddRecord();
    }

    const Collator opened = CollatorOf(*s);
    ASSERT_TRUE(opened);
    UCollator* collator = opened.get();
    const auto order = [&](const char16_t* a, const char16_t* b) { return ucol_strcoll(collator, a, -1, b, -1); };
    // The fixture's point: distinct texts that the collation holds equal.
    ASSERT_EQ(UCOL_EQUAL, order(u"\u00E9", u"e\u0301"));
    ASSERT_EQ(UCOL_EQUAL, order(u"ab", u"a\u0001b"));

    // The records that hold, by the collation up or down, NULLs below every value
    // (first up, last down), ties by ascending record.
    const auto model = [&](bool up, const std::function<bool(const char16_t*)>& holds)
    {
        std::vector<int32_t> rs;
        for (size_t i = 0; i < texts.size(); ++i)
            if (holds(texts[i]))
                rs.push_back(static_cast<int32_t>(i + 1));
        std::stable_sort(rs.begin(), rs.end(),
                         [&](int32_t a, int32_t b)
                         {
                             const char16_t* x = texts[a - 1];
                             const char16_t* y = texts[b - 1];
                             if (!x || !y)
                                 return up ? !x && y : x && !y;
                             const UCollationResult result = order(x, y);
                             return up ? result == UCOL_LESS : result == UCOL_GREATER;
                         });
        return rs;
    };
    const auto any = [](const char16_t*) { return true; };
    const auto valued = [](const char16_t* text) { return text != nullptr; };
    const auto fromB = [&](const char16_t* text) { return text && order(text, u"b") != UCOL_LESS; };
    const std::vector<int32_t> allValued = model(true, valued);

    const struct
    {
        const char* text;
        std::vector<int32_t> expected; // the records in the order of the rows
        uint16_t rColumn;
        uint16_t sColumn;
    } cases[] = {
        {"SELECT r, s FROM c ORDER BY s", model(true, any), 1, 2},
        {"SELECT r, s FROM c WHERE s IS NOT NULL ORDER BY s", allValued, 1, 2},
        {"SELECT r, s FROM c ORDER BY s DESC", model(false, any), 1, 2},
        {"SELECT s, r FROM c WHERE s >= 'b' ORDER BY s", model(true, fromB), 2, 1},
        {"SELECT s, r FROM c WHERE s >= 'b' ORDER BY s DESC", model(false, fromB), 2, 1},
        {"SELECT r, s FROM c WHERE s IS NOT NULL ORDER BY s LIMIT 5 OFFSET 2",
         std::vector<int32_t>(allValued.begin() + 2, allValued.begin() + 7), 1, 2},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(c.text), kLocation, kLock, kDirection, nullptr);
        ASSERT_TRUE(cursor) << c.text;
        size_t at = 0;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord(), ++at)
        {
            ASSERT_LT(at, c.expected.size()) << c.text;
            const int32_t record = c.expected[at];
            EXPECT_EQ(record, cursor->get_Field(c.rColumn)->get_Value()->get_Long()) << c.text << " row " << at;
            const smart_ptr<I_Value> value = cursor->get_Field(c.sColumn)->get_Value();
            if (!texts[record - 1])
                EXPECT_TRUE(value->get_IsNull()) << c.text << " row " << at;
            else
                EXPECT_EQ(String(texts[record - 1]), value->get_String(-1)) << c.text << " row " << at;
        }
        EXPECT_EQ(c.expected.size(), at) << c.text;
    }
}

// A result of thousands of rows in another order than the records' is read from a
// copy of its columns' values: every row still shows its own record's text (NULLs,
// collation-equal texts, repeats), and a change of the column while the cursor is
// open shows in the rows read after it. The strings a host keeps from the rows it
// read keep their texts while the cursor moves on and the column changes.
TEST_F(CollatedIndexOrderByTest, LongResultsShowEachRecordsTextAndChangesMadeWhileTheCursorIsOpen)
{
    const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("big"), kTblPermanent, kStorage_Default, 1);
    ASSERT_TRUE(table);
    const smart_ptr<PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(8)));
    const smart_ptr<const I_PropertyContainer> properties(length.get());
    const smart_ptr<I_Field> r = table->CreateField(String("r"), kTypeLong, 0, nullptr);
    const smart_ptr<I_Field> s = table->CreateField(String("s"), kTypeString, kFldIndexed | kFldNullable, properties);
    const smart_ptr<I_Field> t = table->CreateField(String("t"), kTypeString, kFldIndexed, properties);
    const std::vector<std::u16string> variants = {u"ab",  u"a\u0001b", u"\u00E9",   u"e\u0301", u"AB", u"b",
                                                  u"abc", u"\u00E9a",  u"e\u0301a", u"zz",      u"m"};
    constexpr int32_t kBig = 6000;
    // Record r holds ss[r - 1] (empty for NULL) and ts[r - 1]: a variant and a digit,
    // in an order far from the records'.
    std::vector<std::u16string> ss;
    std::vector<std::u16string> ts;
    for (int32_t i = 1; i <= kBig; ++i)
    {
        ss.push_back(i % 13 == 0 ? std::u16string() : variants[(i * 7) % variants.size()] + char16_t(u'0' + i * 31 % 10));
        ts.push_back(variants[(i * 5) % variants.size()] + char16_t(u'0' + i * 17 % 10));
        table->SetBlank(kValueAccess_Completion);
        r->get_Value(kValueAccess_Completion)->put_Long(i);
        if (ss.back().empty())
            s->get_Value(kValueAccess_Completion)->put_IsNull(true);
        else
            s->get_Value(kValueAccess_Completion)->put_String(String(ss.back().c_str()));
        t->get_Value(kValueAccess_Completion)->put_String(String(ts.back().c_str()));
        table->AddRecord();
    }
    const Collator opened = CollatorOf(*s);
    ASSERT_TRUE(opened);
    UCollator* collator = opened.get();
    // The records from `first` on by the column's texts up or down, NULLs below every
    // value, ties by ascending record.
    const auto model = [&](const std::vector<std::u16string>& texts, bool up, int32_t first)
    {
        std::vector<int32_t> rs;
        for (int32_t i = first; i <= kBig; ++i)
            rs.push_back(i);
        std::stable_sort(rs.begin(), rs.end(),
                         [&](int32_t a, int32_t b)
                         {
                             const std::u16string& x = texts[a - 1];
                             const std::u16string& y = texts[b - 1];
                             if (x.empty() || y.empty())
                                 return up ? x.empty() && !y.empty() : !x.empty() && y.empty();
                             const UCollationResult result = ucol_strcoll(collator, x.c_str(), -1, y.c_str(), -1);
                             return up ? result == UCOL_LESS : result == UCOL_GREATER;
                         });
        return rs;
    };
    // Each text read, kept as the very string get_String answered (a copy would be a
    // string of its own), with the text it had then.
    std::vector<std::pair<std::unique_ptr<String>, std::u16string>> kept;
    const auto checkKept = [&](const std::string& text)
    {
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(String(kept[i].second.c_str()), *kept[i].first) << text << " kept string " << i;
        kept.clear();
    };
    // Reads the cursor's rows from `at` on into `rows`, up to `end` rows in all, each
    // checked against the record the model puts there and its text in `texts`.
    const auto readRows = [&](zsql::I_Cursor& cursor, bool more, const std::vector<int32_t>& expected,
                              const std::vector<std::u16string>& texts, size_t end, size_t& at,
                              const std::string& text)
    {
        for (; more && at < end; ++at)
        {
            if (at >= expected.size())
            {
                ADD_FAILURE() << text << ": more rows than " << expected.size();
                return false;
            }
            const int32_t record = expected[at];
            EXPECT_EQ(record, cursor.get_Field(1)->get_Value()->get_Long()) << text << " row " << at;
            const smart_ptr<I_Value> value = cursor.get_Field(2)->get_Value();
            if (texts[record - 1].empty())
                EXPECT_TRUE(value->get_IsNull()) << text << " row " << at;
            else
            {
                kept.emplace_back(new String(value->get_String(-1)), texts[record - 1]);
                EXPECT_EQ(String(texts[record - 1].c_str()), *kept.back().first) << text << " row " << at;
            }
            more = cursor.NextRecord();
        }
        return more;
    };
    const std::vector<int32_t> byT = model(ts, true, 1);
    const struct
    {
        const char* text;
        std::vector<int32_t> expected;
        const std::vector<std::u16string>& texts;
    } cases[] = {
        {"SELECT r, s FROM big ORDER BY s", model(ss, true, 1), ss},
        {"SELECT r, s FROM big ORDER BY s DESC", model(ss, false, 1), ss},
        {"SELECT r, t FROM big ORDER BY t", byT, ts},
        {"SELECT r, t FROM big WHERE r >= 1500 ORDER BY t DESC", model(ts, false, 1500), ts},
        {"SELECT r, t FROM big ORDER BY t LIMIT 5000 OFFSET 300",
         std::vector<int32_t>(byT.begin() + 300, byT.begin() + 5300), ts},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(c.text), kLocation, kLock, kDirection, nullptr);
        ASSERT_TRUE(cursor) << c.text;
        size_t at = 0;
        EXPECT_FALSE(readRows(*cursor, cursor->FirstRecord(), c.expected, c.texts, SIZE_MAX, at, c.text));
        EXPECT_EQ(c.expected.size(), at) << c.text;
        checkKept(c.text);
    }

    // Changes while the cursor is open: a statement over many records ahead, then one
    // record ahead, then one behind and one ahead through the table itself.
    const std::string text = "SELECT r, t FROM big ORDER BY t";
    const smart_ptr<zsql::I_Cursor> cursor =
        mDatabase->SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(cursor);
    size_t at = 0;
    bool more = readRows(*cursor, cursor->FirstRecord(), byT, ts, 1000, at, text);
    mDatabase->SqlExecute(String("UPDATE big SET t = 'q' WHERE r > 3000"), smart_ptr<zsql::ValueList>());
    for (int32_t i = 3001; i <= kBig; ++i)
        ts[i - 1] = u"q";
    more = readRows(*cursor, more, byT, ts, 2000, at, text);
    const int32_t ahead = byT[2500];
    mDatabase->SqlExecute(String(("UPDATE big SET t = 'w' WHERE r = " + std::to_string(ahead)).c_str()),
                          smart_ptr<zsql::ValueList>());
    ts[ahead - 1] = u"w";
    more = readRows(*cursor, more, byT, ts, 3000, at, text);
    for (const int32_t changed : {byT[10], byT[4000]})
    {
        ASSERT_TRUE(table->put_RecID(uint32_t(changed)));
        t->get_Value(kValueAccess_ForChange)->put_String(String("v"));
        table->UpdateRecord(uint32_t(changed));
        ts[changed - 1] = u"v";
    }
    EXPECT_FALSE(readRows(*cursor, more, byT, ts, SIZE_MAX, at, text));
    EXPECT_EQ(byT.size(), at);
    checkKept(text);
}

} // namespace
} // namespace qmx
