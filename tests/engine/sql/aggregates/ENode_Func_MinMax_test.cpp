/*
 * Checks MAX and MIN over groups of records, over the whole table with and without an index, and
 * over constants. Tests build prepared nodes through the factory, run them with OverGroup or
 * OverTable and mostly compare the result as text. NULLs are skipped, and a result is NULL only
 * when no value was found. The last two tests cover the error for arguments that read several
 * fields, and the type and length that a result column takes from its argument.
 */
#include "engine/sql/aggregates/ENode_Func_MinMax.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using XS = std::initializer_list<std::optional<int32_t>>;
constexpr std::nullopt_t NUL = std::nullopt;

class MinMaxTest : public test::AggregateTest
{
protected:
    Agr Max(const Arg& arg) { return Prepared(make_enodeAgr(kAgr_Max, arg, true)); }
    Agr Min(const Arg& arg) { return Prepared(make_enodeAgr(kAgr_Min, arg, true)); }

    // "NULL" or the value's text.
    static std::string Text(const smart_ptr<I_Value>& value)
    {
        // NULL is told by its flag before the text is read, so numbers and strings can be compared
        // in one form.
        return value->get_IsNull() ? "NULL" : test::Narrow(value->get_String(-1));
    }
};

TEST_F(MinMaxTest, TheGroupModeGivesTheExtremeNonNullValue)
{
    const struct
    {
        const char* text;
        bool max;
        XS xs;
        const char* expected;
    } cases[] = {
        {"MAX 5 NULL 7", true, {5, NUL, 7}, "7"},    {"MIN NULL 5 3", false, {NUL, 5, 3}, "3"},
        {"MAX NULL NULL", true, {NUL, NUL}, "NULL"}, {"MAX 2 9 9 4", true, {2, 9, 9, 4}, "9"},
        {"MIN 4 1 1", false, {4, 1, 1}, "1"},        {"MIN -3 8", false, {-3, 8}, "-3"},
    };
    for (const auto& c : cases)
    {
        DeleteAll();
        const std::vector<uint32_t> ids = AddX(c.xs);
        const Agr agr = c.max ? Max(Col("x")) : Min(Col("x"));
        const smart_ptr<I_Value> result = OverGroup(*agr, ids);
        EXPECT_EQ(c.expected, Text(result)) << c.text;
        EXPECT_EQ(kTypeLong, result->get_Type()) << c.text << ": the field's own value class";
        // The node's own NULL mark must agree with the value it returned.
        EXPECT_EQ(result->get_IsNull(), agr->is_null()) << c.text;
    }
}

// With no record at all the result is a NULL of type Double, unlike a group of NULLs, whose result
// keeps the field's type Long.
TEST_F(MinMaxTest, AnEmptySetIsANullDouble)
{
    AddX({1, 2});
    for (const Agr& agr : {Max(Col("x")), Min(Col("x"))})
    {
        const smart_ptr<I_Value> result = OverGroup(*agr, {});
        EXPECT_TRUE(result->get_IsNull());
        EXPECT_EQ(kTypeDouble, result->get_Type());
        EXPECT_EQ(0, agr->long_val(0));
    }
    DeleteAll();
    EXPECT_TRUE(OverTable(*Max(Col("x")))->get_IsNull()) << "an empty table";
}

TEST_F(MinMaxTest, AllNullIsNullWhateverTheFieldHeldBefore)
{
    const std::vector<uint32_t> ids = AddX({NUL, NUL, NUL});
    // Leaves 42 in the field's own value. A run that took its start from there, without having
    // read a value that is not NULL, would return 42.
    mX->get_Value(kPlain)->put_Long(42);
    EXPECT_TRUE(OverGroup(*Max(Col("x")), ids)->get_IsNull());
    EXPECT_TRUE(OverTable(*Max(Col("x")))->get_IsNull());
    // The same rule for an expression, where the NULL comes from evaluating x + 1.
    EXPECT_TRUE(OverTable(*Min(Oper(kOper_Plus, Col("x"), Int(1))))->get_IsNull());
}

TEST_F(MinMaxTest, AConstantIsItsOwnResultWithoutARead)
{
    AddX({1});
    // Record 999 does not exist: any read of it would fail.
    const Agr max = Max(Int(5));
    // The constant is returned although the listed record can't be read.
    EXPECT_EQ(5, OverGroup(*max, {999})->get_LLong());
    EXPECT_EQ(5, max->long_val(0));
    EXPECT_TRUE(OverGroup(*Min(Null()), {999})->get_IsNull());
}

TEST_F(MinMaxTest, TheTableModeGivesTheSameAnswersWithAndWithoutAnIndex)
{
    const std::vector<uint32_t> ids = AddX({NUL, 7, -2, NUL, 11, 3, 11, NUL});
    // Deletes the first of the two 11s; the other one keeps the maximum at 11.
    mTable->DeleteRecord(ids[4]);
    for (const bool indexed : {false, true})
    {
        // The index is added for the second pass only and the records stay the same, so both
        // passes must give equal answers.
        if (indexed)
            IndexX();
        ASSERT_EQ(indexed, mX->get_Indexed());
        const std::string mode = indexed ? "indexed" : "not indexed";
        EXPECT_EQ("11", Text(OverTable(*Max(Col("x"))))) << mode;
        EXPECT_EQ("-2", Text(OverTable(*Min(Col("x"))))) << mode;
        // The argument is now an expression over the field, so the extremes are those of the
        // doubled values: 2 * 11 = 22 and 2 * -2 = -4.
        EXPECT_EQ("22", Text(OverTable(*Max(Oper(kOper_Mult, Col("x"), Int(2)))))) << mode;
        EXPECT_EQ("-4", Text(OverTable(*Min(Oper(kOper_Mult, Col("x"), Int(2)))))) << mode;
    }
}

TEST_F(MinMaxTest, StringsCompareAsStrings)
{
    const std::vector<uint32_t> ids =
        AddRows({{1, 1, 0, "pear"}, {1, 2, 0, nullptr}, {1, 3, 0, "apple"}, {1, 4, 0, "plum"}, {1, 5, 0, "fig"}});
    // "plum" is above "pear" because l comes after e in the second letter. The row with a NULL
    // string is passed over.
    EXPECT_EQ("plum", Text(OverGroup(*Max(Col("s")), ids)));
    EXPECT_EQ("apple", Text(OverGroup(*Min(Col("s")), ids)));
    EXPECT_EQ("plum", Text(OverTable(*Max(Col("s")))));

    const Agr max = Max(Col("s"));
    OverTable(*max);
    UChar buffer[8];
    // The cached result has four letters and the limit is 3, so the copy stops at "plu". The
    // length is taken from the returned end, not from a terminator.
    const UChar* end = max->str_val(0, buffer, 3);
    EXPECT_EQ(3, end - buffer) << "the limit holds";
    EXPECT_EQ(std::u16string(u"plu"), std::u16string(buffer, static_cast<size_t>(end - buffer)));
}

TEST_F(MinMaxTest, TheTableModeNeedsATableToWalk)
{
    AddRows({{1, 1, 2, "a"}});
    // x + y reads two fields, so no single table is bound.
    const Agr max = Max(Oper(kOper_Plus, Col("x"), Col("y")));
    try
    {
        OverTable(*max);
        ADD_FAILURE() << "no error";
    }
    catch (const xFeatureError& e)
    {
        EXPECT_EQ(0xA000u, e.get_ErrorCode());
        EXPECT_EQ("Aggregate function expression depends on different tables", test::Narrow(e.get_Param(1)));
    }
    // The failed table run leaves the node usable: for record 1, x + y is 1 + 2 = 3.
    EXPECT_EQ(3, OverGroup(*max, {1})->get_LLong()) << "the group mode reads the records it is given";
}

TEST_F(MinMaxTest, TheResultColumnTakesTheArgumentsType)
{
    const struct
    {
        const char* text;
        Arg argument;
        uint32_t type;
        int32_t length; // -1: not compared
    } cases[] = {
        {"String(20)", Col("s"), kTypeString, 20},
        {"Long", Col("x"), kTypeLong, -1},
        {"RecID", Col("RecID"), kTypeULong, -1},
        {"OID", Col("OID"), kTypeLLong, -1},
        {"x * 2", Oper(kOper_Mult, Col("x"), Int(2)), kTypeLLong, -1},
    };
    for (const auto& c : cases)
    {
        for (const ENode_Agr kind : {kAgr_Max, kAgr_Min})
        {
            const Agr agr = Prepared(make_enodeAgr(kind, c.argument, true));
            uint16_t flags = 0;
            // Starts at a value that is no length, so a call that leaves it unset can't pass as
            // 20.
            int32_t length = -7;
            EXPECT_EQ(c.type, agr->DefineFieldParameters(flags, length)) << c.text;
            EXPECT_EQ(1u, flags) << c.text;
            if (c.length >= 0)
            {
                EXPECT_EQ(c.length, length) << c.text;
            }
        }
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
