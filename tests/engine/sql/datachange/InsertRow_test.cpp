// A prepared INSERT run again and again with bound values, as a host loads rows: the
// plan keeps its targets between runs, so each run must still take that run's values
// (texts longer and shorter than the last, empty, NULL, with a zero unit inside, cut
// at the column's length, numbers NULL or of another type, values of another kind
// than the column, dates, date-times), see the fields that the table's interfaces
// add, drop or change between runs, and find its table only under the name the
// statement gives.
#include "engine/sql/datachange/InsertRow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_ValueDate.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "tests/engine/sql/datachange/DiskSqlKit.h"

namespace qmx
{
namespace
{

using test::Bound;
using test::ErrorOf;

constexpr uint32_t kNotNullViolation = 0x23501;
constexpr uint32_t kTableNotFound = 0x70503;

class InsertRowTest : public test::DiskSqlFixture
{
protected:
    void SetUp() override
    {
        DiskSqlFixture::SetUp();
        CreateDatabase("rows.db");
        Run("CREATE TABLE t (id INTEGER, s VARCHAR(6), n INTEGER)");
        mTable = mDatabase->get_Table(String("t"));
    }

    void TearDown() override
    {
        mTable = nullptr;
        DiskSqlFixture::TearDown();
    }

    static smart_ptr<I_Value> Long(int32_t number)
    {
        smart_ptr<I_Value> value(CreateValueLong(true));
        value->put_Long(number);
        return value;
    }
    static smart_ptr<I_Value> Text(const std::u16string& text, int32_t chars = 16)
    {
        smart_ptr<I_Value> value(CreateValueString(true, &chars));
        value->put_String(text.data(), text.data() + text.size());
        return value;
    }
    static smart_ptr<I_Value> NullLong()
    {
        smart_ptr<I_Value> value = Long(1);
        value->put_IsNull(true);
        return value;
    }
    static smart_ptr<I_Value> Double(double number)
    {
        smart_ptr<I_Value> value(CreateValueDouble(true));
        value->put_Double(number);
        return value;
    }
    static smart_ptr<I_Value> NullText()
    {
        smart_ptr<I_Value> value = Text(u"x");
        value->put_IsNull(true);
        return value;
    }

    // Makes the record with that id the table's current one; false when there is none.
    static bool GoTo(I_Table& table, int32_t id)
    {
        for (bool more = table.FirstRecord(); more; more = table.NextRecord())
            if (table.get_Field(String("id"))->get_Value()->get_Long() == id)
                return true;
        return false;
    }

    // The named column of the record with that id: its text, "NULL", or "absent".
    std::u16string Column(int32_t id, const char* name)
    {
        for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord())
        {
            if (mTable->get_Field(String("id"))->get_Value()->get_Long() != id)
                continue;
            const smart_ptr<I_Field> field = mTable->get_Field(String(name));
            if (field->get_IsNull())
                return u"NULL";
            const String text = field->get_Value()->get_String(-1);
            return std::u16string(text.c_str(), static_cast<size_t>(text.length()));
        }
        return u"absent";
    }

    smart_ptr<I_Table> mTable;
};

TEST_F(InsertRowTest, EachRunOfAPreparedInsertTakesItsOwnValues)
{
    const char* const insert = "INSERT INTO t (id, s, n) VALUES (?, ?, ?)";
    const std::u16string zeroInside(u"a\0b", 3);
    struct Case
    {
        const char* what;
        smart_ptr<I_Value> s;
        smart_ptr<I_Value> n;
        std::u16string wantS;
        std::u16string wantN;
    };
    const Case cases[] = {
        {"a whole text", Text(u"abcdef"), Long(1), u"abcdef", u"1"},
        {"a shorter text after a longer one", Text(u"ab"), Long(2), u"ab", u"2"},
        {"an empty text", Text(u""), Long(3), u"", u"3"},
        {"a NULL text", NullText(), Long(4), u"NULL", u"4"},
        {"a zero unit inside", Text(zeroInside), Long(5), zeroInside, u"5"},
        {"cut at the column's length", Text(u"abcdefgh"), Long(6), u"abcdef", u"6"},
        {"a number into the text column", Long(77), Long(7), u"77", u"7"},
        {"a text into the number column", Text(u"xy"), Text(u"88"), u"xy", u"88"},
        {"a NULL number", Text(u"n"), NullLong(), u"n", u"NULL"},
        {"a double into the integer column", Text(u"d"), Double(8.9), u"d", u"8"},
        {"a text after the kinds changed", Text(u"q"), Long(9), u"q", u"9"},
    };
    // The host's way: the same value objects, set anew for each row.
    const smart_ptr<I_Value> id = Long(0);
    const smart_ptr<zsql::ValueList> values = Bound({id, cases[0].s, cases[0].n});
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        const int32_t key = static_cast<int32_t>(i + 1);
        id->put_Long(key);
        values->RemoveItemAt(3);
        values->RemoveItemAt(2);
        values->AddItem(c.s);
        values->AddItem(c.n);
        Run(insert, values);
        EXPECT_EQ(c.wantS, Column(key, "s")) << c.what;
        EXPECT_EQ(c.wantN, Column(key, "n")) << c.what;
    }
    // A text value that the next run sets anew in place.
    const smart_ptr<I_Value> text = Text(u"abcdef");
    Run(insert, Bound({Long(20), text, Long(0)}));
    const std::u16string z(u"z");
    text->put_String(z.data(), z.data() + z.size());
    Run(insert, Bound({Long(21), text, Long(0)}));
    EXPECT_EQ(u"abcdef", Column(20, "s"));
    EXPECT_EQ(u"z", Column(21, "s"));
    EXPECT_EQ(13u, mTable->get_RecordCount());
}

// A load into a table with a unique integer key and an indexed text: each row is
// found through both indexes right after its run, while each index still stands on
// the page that the row's add wrote, and a key that is there already is refused
// without adding a record. The texts come in no order, so some of them end a page.
TEST_F(InsertRowTest, EachRowIsFoundThroughItsIndexesRightAfterItsRun)
{
    Run("CREATE TABLE u (k INTEGER UNIQUE INDEXED, s VARCHAR(16) INDEXED)");
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("u"));
    const smart_ptr<I_Field> k = table->get_Field(String("k"));
    const smart_ptr<I_Field> s = table->get_Field(String("s"));
    const char* const insert = "INSERT INTO u (k, s) VALUES (?, ?)";
    const smart_ptr<I_Value> key = Long(0);
    const smart_ptr<I_Value> text = Text(u"");
    const smart_ptr<zsql::ValueList> values = Bound({key, text});
    constexpr ESearch kDefaultSearch = kSearch_Indexed;
    constexpr uint32_t kRows = 3000;
    for (uint32_t row = 1; row <= kRows && !HasFailure(); ++row)
    {
        std::u16string letters(12, u'a');
        for (uint32_t i = 0, bits = row * 2654435761u; i < letters.size(); ++i, bits = bits * 69069u + 1)
            letters[i] = static_cast<char16_t>(u'a' + (bits >> 28));
        key->put_Long(static_cast<int32_t>(row));
        text->put_String(letters.data(), letters.data() + letters.size());
        Run(insert, values);
        EXPECT_EQ(row, k->FindSingleValue(key, nullptr, kDefaultSearch)) << "row " << row;
        EXPECT_EQ(row, s->FindSingleValue(text, nullptr, kDefaultSearch)) << "row " << row;
        if (row % 100 == 0)
        {
            EXPECT_NE(0u, ErrorOf([&] { Run(insert, values); }).code) << "row " << row;
            EXPECT_EQ(row, table->get_RecordCount());
        }
    }
    EXPECT_EQ(kRows, table->get_RecordCount());
}

// Only the fields a row leaves out are blanked before it goes in: whatever the
// record buffer held from the last row, from another statement or from the table
// interface, each left-out field gets its default or NULL.
TEST_F(InsertRowTest, TheFieldsARowLeavesOutTakeTheirDefaultWhateverTheBufferHeld)
{
    Run("CREATE TABLE d (id INTEGER, s VARCHAR(6) DEFAULT 'x', n INTEGER)");
    mTable = mDatabase->get_Table(String("d"));
    const char* const whole = "INSERT INTO d VALUES (?, ?, ?)";
    const char* const idOnly = "INSERT INTO d (id) VALUES (?)";
    const char* const withDefault = "INSERT INTO d (id, s, n) VALUES (?, DEFAULT, ?)";
    for (int32_t round = 0; round < 2; ++round)
    {
        const int32_t key = 10 * round;
        Run(whole, Bound({Long(key + 1), Text(u"abc"), Long(5)}));
        Run(idOnly, Bound({Long(key + 2)}));
        Run(whole, Bound({Long(key + 3), Text(u"def"), Long(6)}));
        Run(withDefault, Bound({Long(key + 4), Long(7)}));
        mTable->get_Field(String("s"))->put_Value(Text(u"api"));
        mTable->get_Field(String("n"))->put_Value(Long(8));
        Run(idOnly, Bound({Long(key + 5)}));

        SCOPED_TRACE(round == 0 ? "each text's first run" : "the kept plans");
        EXPECT_EQ(u"abc", Column(key + 1, "s"));
        EXPECT_EQ(u"x", Column(key + 2, "s"));
        EXPECT_EQ(u"NULL", Column(key + 2, "n"));
        EXPECT_EQ(u"def", Column(key + 3, "s"));
        EXPECT_EQ(u"x", Column(key + 4, "s"));
        EXPECT_EQ(u"7", Column(key + 4, "n"));
        EXPECT_EQ(u"x", Column(key + 5, "s"));
        EXPECT_EQ(u"NULL", Column(key + 5, "n"));
    }
    EXPECT_EQ(10u, mTable->get_RecordCount());
}

TEST_F(InsertRowTest, ADateBoundOnEachRunGoesInAsItIs)
{
    Run("CREATE TABLE w (id INTEGER, dt DATE)");
    const smart_ptr<I_Table> w = mDatabase->get_Table(String("w"));
    const smart_ptr<I_Value> id = Long(0);
    const smart_ptr<I_Value> date(CreateValueDate(true));
    const smart_ptr<zsql::ValueList> values = Bound({id, date});
    auto put = [](I_Value& value, int32_t i)
    { static_cast<I_ValueDate*>(value.QueryInterface(IID_I_ValueDate))->put_Date(2020 - i, 1 + i, 2 + i); };
    for (int32_t i = 0; i < 3; ++i)
    {
        id->put_Long(i);
        put(*date, i);
        if (i == 2)
            date->put_IsNull(true);
        Run("INSERT INTO w (id, dt) VALUES (?, ?)", values);
    }
    int32_t seen = 0;
    for (bool more = w->FirstRecord(); more; more = w->NextRecord(), ++seen)
    {
        const int32_t i = w->get_Field(String("id"))->get_Value()->get_Long();
        const smart_ptr<I_Field> dt = w->get_Field(String("dt"));
        if (i == 2)
        {
            EXPECT_TRUE(dt->get_IsNull());
            continue;
        }
        const smart_ptr<I_Value> want(CreateValueDate(true));
        put(*want, i);
        EXPECT_EQ(want->get_Long(), dt->get_Value()->get_Long()) << "record " << i;
    }
    EXPECT_EQ(3, seen);
}

// A date-time is stored as its 64-bit encoding, whatever its parts hold: no part is
// range-checked (day 0, month 13, hour 31 are storable). A prepared INSERT takes it
// by the same-type shortcut, an UPDATE through the general assignment; both keep
// every bit. A nullable value set only through put_LLong is still NULL, and stays so.
TEST_F(InsertRowTest, ADateTimeBoundOnEachRunGoesInAsItsEncoding)
{
    Run("CREATE TABLE w (id INTEGER, dt TIMESTAMP, kept TIMESTAMP)");
    Run("CREATE TABLE strict (dt TIMESTAMP NOT NULL)");
    const smart_ptr<I_Table> w = mDatabase->get_Table(String("w"));
    const struct
    {
        const char* what;
        DateTimeEncoded raw;
    } cases[] = {
        {"the empty date at midnight", 0},
        {"the empty date at 00:00:00.077", 77},
        {"month 8 of year 0, day 0, at midnight", DateTimeEncoded{1} << 40},
        {"a whole date and time", EncodeDateTime(EncodeDate(2020, 1, 2), EncodeTime(3, 4, 5, 77))},
        {"a negative year", EncodeDateTime(EncodeDate(-1, 12, 31), EncodeTime(23, 59, 59, 999))},
        {"month 13, hour 31", EncodeDateTime(EncodeDate(2021, 13, 5), EncodeTime(31, 0, 0, 0))},
        {"every bit set", -1},
        {"the lowest encoding", INT64_MIN},
        {"the highest encoding", INT64_MAX},
    };
    // The host's way: the same value objects, set anew for each row.
    const smart_ptr<I_Value> id = Long(0);
    const smart_ptr<I_Value> plain(CreateValueDateTime(false));
    const smart_ptr<I_Value> nullable(CreateValueDateTime(true));
    int32_t key = 0;
    for (const smart_ptr<I_Value>& dt : {plain, nullable})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (dt == nullable ? ", nullable value" : ", plain value"));
            id->put_Long(++key);
            dt->put_LLong(c.raw);
            dt->put_IsNull(false);
            Run("INSERT INTO w (id, dt) VALUES (?, ?)", Bound({id, dt}));
            Run("UPDATE w SET kept = ? WHERE id = ?", Bound({dt, id}));
            ASSERT_TRUE(GoTo(*w, key));
            for (const char* column : {"dt", "kept"})
            {
                const smart_ptr<I_Field> field = w->get_Field(String(column));
                EXPECT_FALSE(field->get_IsNull()) << column;
                EXPECT_EQ(c.raw, field->get_Value()->get_LLong()) << column;
            }
        }

    const smart_ptr<I_Value> unset(CreateValueDateTime(true));
    unset->put_LLong(77);
    ASSERT_TRUE(unset->get_IsNull());
    id->put_Long(++key);
    Run("INSERT INTO w (id, dt) VALUES (?, ?)", Bound({id, unset}));
    ASSERT_TRUE(GoTo(*w, key));
    EXPECT_TRUE(w->get_Field(String("dt"))->get_IsNull());
    EXPECT_EQ(kNotNullViolation, ErrorOf([&] { Run("INSERT INTO strict (dt) VALUES (?)", Bound({unset})); }).code);
}

TEST_F(InsertRowTest, FieldsChangedThroughTheTableBetweenRunsAreSeen)
{
    const char* const insert = "INSERT INTO t (id, s) VALUES (?, ?)";
    Run(insert, Bound({Long(1), Text(u"a")}));

    const smart_ptr<I_Field> m = mTable->CreateField(String("m"), kTypeLong, 0, nullptr);
    m->put_Nullable(false);
    EXPECT_EQ(kNotNullViolation, ErrorOf([&] { Run(insert, Bound({Long(2), Text(u"b")})); }).code)
        << "a field added without a default leaves the row unfilled";

    m->put_Nullable(true);
    Run(insert, Bound({Long(3), Text(u"c")}));
    EXPECT_EQ(u"NULL", Column(3, "m"));

    const smart_ptr<I_Field> n = mTable->get_Field(String("n"));
    n->put_Nullable(false);
    EXPECT_EQ(kNotNullViolation, ErrorOf([&] { Run(insert, Bound({Long(4), Text(u"d")})); }).code)
        << "an unlisted field made NOT NULL";

    mTable->DropField(n);
    m->put_Nullable(false);
    mTable->DropField(m);
    Run(insert, Bound({Long(5), Text(u"e")}));
    EXPECT_EQ(u"e", Column(5, "s"));
    EXPECT_EQ(3u, mTable->get_RecordCount());
}

// An identity column holds its record's id, which the table gives: a value an
// INSERT gives it is not used, but while a dump loads it is the id the record
// gets, in a VALUES row (literal or bound) and in a query's rows alike; NULL or 0
// leave it to the table, which fills the holes first. An id that a record holds is
// refused, naming the column, and adds nothing.
TEST_F(InsertRowTest, AValueForTheIdentityColumnIsTheRecordsIdWhileADumpLoads)
{
    Run("CREATE TABLE ids (seq ULONG IDENTITY, s VARCHAR(6))");
    const smart_ptr<I_Table> ids = mDatabase->get_Table(String("ids"));
    const auto contents = [](I_Table& table)
    {
        std::string text;
        for (bool more = table.FirstRecord(); more; more = table.NextRecord())
            text += std::to_string(table.get_RecID()) + "=" +
                    std::to_string(table.get_Field(String("seq"))->get_Value()->get_ULong()) + ":" +
                    test::Utf8(table.get_Field(String("s"))->get_Value()->get_String(-1)) + " ";
        return text;
    };
    Run("INSERT INTO ids (seq, s) VALUES (5, 'given')");
    EXPECT_EQ("1=1:given ", contents(*ids)) << "outside a load the value is not used";
    Run("DELETE FROM ids");

    struct Loading
    {
        Loading() { zsql::gInsertKeepsGivenIdentity = true; }
        ~Loading() { zsql::gInsertKeepsGivenIdentity = false; }
    } loading;
    smart_ptr<I_Value> seven(CreateValueULong(true));
    seven->put_ULong(7);
    Run("INSERT INTO ids (seq, s) VALUES (4, 'four')");
    Run("INSERT INTO ids (s, seq) VALUES (?, ?)", Bound({Text(u"seven"), seven}));
    Run("INSERT INTO ids (s) VALUES ('one')");
    Run("INSERT INTO ids (seq, s) VALUES (NULL, 'two')");
    Run("INSERT INTO ids (seq, s) VALUES (0, 'three')");
    EXPECT_EQ("1=1:one 2=2:two 3=3:three 4=4:four 7=7:seven ", contents(*ids));
    EXPECT_EQ(7u, ids->get_PhysicalRecordCount());

    try
    {
        Run("INSERT INTO ids (seq, s) VALUES (7, 'again')");
        ADD_FAILURE() << "a taken id was given again";
    }
    catch (const xConstraintError& e)
    {
        EXPECT_EQ(0x23503u, e.get_ErrorCode());
        EXPECT_EQ("ids", test::Utf8(e.get_Param(1)));
        EXPECT_EQ("seq", test::Utf8(e.get_Param(2)));
        EXPECT_EQ("7", test::Utf8(e.get_Param(3)));
    }
    EXPECT_EQ(5u, ids->get_RecordCount());

    Run("CREATE TABLE later (seq ULONG IDENTITY, s VARCHAR(6))");
    Run("INSERT INTO later (seq, s) SELECT seq, s FROM ids WHERE seq > 2");
    EXPECT_EQ("3=3:three 4=4:four 7=7:seven ", contents(*mDatabase->get_Table(String("later"))));
}

TEST_F(InsertRowTest, TheTableIsFoundOnlyUnderTheStatementsName)
{
    const char* const insert = "INSERT INTO t (id) VALUES (?)";
    Run(insert, Bound({Long(1)}));
    mTable->put_Name(String("u"));
    EXPECT_EQ(kTableNotFound, ErrorOf([&] { Run(insert, Bound({Long(2)})); }).code);
    mTable->put_Name(String("T"));
    Run(insert, Bound({Long(3)}));
    EXPECT_EQ(2u, mTable->get_RecordCount());
}

} // namespace
} // namespace qmx
