// The date and time base and the part functions: reading every kind of argument,
// the calendar parts, week settings, refusals and the text forms by result type.
#include "engine/expr/functions/ENode_Func_DateParts.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/engine/expr/functions/DateTimeFuncTestKit.h"

namespace qmx
{
namespace
{

using test::Date;
using test::DateTime;
using test::Int;
using test::NullDate;
using test::Str;
using test::Time;

class DatePartsTest : public test::DateTimeFuncTest
{
};

TEST_F(DatePartsTest, EachPartOfEachKindOfArgument)
{
    struct Case
    {
        const char* name;
        smart_ptr<I_ENode> argument;
        int32_t value;
    };
    const Case cases[] = {
        {"year", Str("2005-07-14"), 2005},
        {"month", Str("2005-07-14"), 7},
        {"DAY", Str("2005-07-14"), 14},
        {"dayofmonth", Date(2005, 7, 14), 14},
        {"year", Str("abc"), 1900}, // unreadable text: 1 January 1900, not NULL
        {"month", Str("abc"), 1},
        {"year", Time(10, 0, 0), 1900},
        {"year", Date(0, 3, 4), 1900}, // a zero year reads as 1900-01-01
        {"month", Date(0, 3, 4), 1},
        {"month", Str("2005-13-01"), 13}, // taken as given, no range check
        {"quarter", Str("2005-13-01"), 5},
        {"quarter", Date(2005, 1, 5), 1},
        {"quarter", Date(2005, 3, 5), 1},
        {"quarter", Date(2005, 4, 5), 2},
        {"quarter", Date(2005, 12, 5), 4},
        {"hour", DateTime(2005, 3, 1, 17, 45, 10), 17},
        {"minute", DateTime(2005, 3, 1, 17, 45, 10), 45},
        {"second", DateTime(2005, 3, 1, 17, 45, 10), 10},
        {"year", DateTime(2005, 3, 1, 17, 45, 10), 2005},
        {"hour", Date(2005, 3, 1), 0},
        {"hour", Str("12:30:00"), 12},
        {"minute", Str("2005-03-01 12:30:00"), 30},
        {"weekday", Date(2006, 1, 1), 1},
        {"dayofweek", Date(2006, 1, 7), 7},
        {"dayofyear", Date(2004, 12, 31), 366},
        {"dayofyear", Date(2005, 12, 31), 365},
        {"dayofyear", Date(2005, 2, 30), 61}, // lenient: 2 March
        {"week", Date(2006, 1, 1), 1},
        {"week", Date(2006, 12, 31), 1}, // the Sunday that begins the week of 1 January 2007
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<ENode_Func> node = Prepared(c.name, {c.argument});
        EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
        EXPECT_EQ(c.value, node->long_val(0));
        EXPECT_FALSE(node->is_null());
        EXPECT_EQ(c.value, node->llong_val(0));
        EXPECT_EQ(std::to_string(c.value), Text(*node));
        EXPECT_EQ(24, node->max_length(0));
    }
}

TEST_F(DatePartsTest, ANullArgumentGivesNull)
{
    for (const char* name : {"year", "month", "quarter", "weekday", "dayofyear", "week", "hour", "second"})
    {
        const smart_ptr<ENode_Func> node = Prepared(name, {NullDate()});
        EXPECT_EQ(0, node->long_val(0)) << name;
        EXPECT_TRUE(node->is_null()) << name;
        EXPECT_EQ("<null>", Text(*node)) << name;
        UChar buffer[30];
        EXPECT_EQ(nullptr, node->str_val(0, buffer, 30)) << name;
    }
}

TEST_F(DatePartsTest, TheWeekStartFlagMovesWeeksButNotTheWeekDay)
{
    // 2006-01-01 is a Sunday, 2006-01-02 a Monday.
    EXPECT_EQ(1, Prepared("week", {Date(2006, 1, 7)})->long_val(0));
    EXPECT_EQ(2, Prepared("week", {Date(2006, 1, 8)})->long_val(0));
    EXPECT_EQ(2, Prepared("week", {Date(2006, 1, 2), Int(1)})->long_val(0)); // weeks from Monday
    EXPECT_EQ(1, Prepared("week", {Date(2006, 1, 1), Int(1)})->long_val(0));
    // Week 1 must hold four days: 2006-01-01 then lies in the last week of 2005.
    EXPECT_EQ(52, Prepared("week", {Date(2006, 1, 1), Int(1), Int(4)})->long_val(0));

    mDatabase->get_Format().Reserved = 1;
    EXPECT_EQ(1, Prepared("weekday", {Date(2006, 1, 1)})->long_val(0));
    EXPECT_EQ(7, Prepared("weekday", {Date(2006, 1, 7)})->long_val(0));
    EXPECT_EQ(2, Prepared("week", {Date(2006, 1, 2)})->long_val(0));
}

TEST_F(DatePartsTest, RefusalsAtPreparation)
{
    struct Case
    {
        const char* name;
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        uint32_t code;
        const char* display, *parameter;
    };
    const Case cases[] = {
        {"year", {Int(2005)}, 0x9050B, "year", "1"},
        {"hour", {test::Dbl(1.5)}, 0x9050B, "hour", "1"},
        {"week", {Date(2006, 1, 1), Int(7)}, 0x9050B, "week", "7"},
        {"week", {Date(2006, 1, 1), Int(-1)}, 0x9050B, "week", "-1"},
        {"month", {}, 0x9050C, "month", "1"},
        {"week", {Date(2006, 1, 1), Int(1), Int(1), Int(1)}, 0x9050D, "week", "3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.parameter);
        const Refusal refusal = RefusalOf(c.name, c.arguments);
        EXPECT_EQ(c.code, refusal.code);
        EXPECT_EQ(c.display, refusal.name);
        EXPECT_EQ(c.parameter, refusal.parameter);
    }
    // Fields by their type: a String field is read as text, a VarChar one refused,
    // a Date field read as a date.
    std::vector<smart_ptr<I_FieldEx>> fields; // the columns do not hold their fields
    const auto column = [&fields](uint32_t type, const char* text) {
        const smart_ptr<test::TextColumn> node(new test::TextColumn(text, I_ENode::kLength_Fixed, 24));
        fields.emplace_back(new test::FakeFieldEx(String("f"), type, nullptr));
        node->put_Field(fields.back().get());
        return node;
    };
    const smart_ptr<test::TextColumn> stringField = column(19, "2005-07-14");
    EXPECT_EQ(2005, Prepared("year", {stringField})->long_val(0));
    const smart_ptr<test::TextColumn> varCharField = column(20, "2005-07-14");
    EXPECT_EQ("1", RefusalOf("year", {varCharField}).parameter);
    EXPECT_EQ(0x9050Bu, RefusalOf("year", {varCharField}).code);

    // A database without a format cannot prepare a date node.
    mDatabase->set_HasFormat(false);
    EXPECT_EQ(0x99513u, RefusalOf("year", {Date(2006, 1, 1)}).code);
    ENode_Func_Year withoutDatabase(Date(2006, 1, 1));
    EXPECT_THROW(withoutDatabase.Preprocess(nullptr), xInternalError);
}

TEST_F(DatePartsTest, TheTextOfADateValuedNodeFollowsTheFormatAndIsCutToTheRoom)
{
    // GetDate answers a date: its text is the format's, cut to the room given.
    const smart_ptr<ENode_Func> node = Prepared("getdate", {Date(2005, 7, 14)});
    EXPECT_EQ("2005-07-14", Text(*node));
    UChar buffer[12] = {};
    const UChar* end = node->str_val(0, buffer, 5);
    EXPECT_EQ(buffer + 5, end);
    EXPECT_EQ(u"2005-", std::u16string(buffer, 5));
    EXPECT_EQ(0, buffer[5]) << "nothing written past the room";

    mDatabase->get_Format().DateFormat = kDMY;
    mDatabase->get_Format().DateSep = u'.';
    // The database's own format object: a change shows in the next evaluation.
    EXPECT_EQ("14.07.2005", Text(*node));
    EXPECT_EQ("2005", Text(*Prepared("year", {Str("14.07.2005")})));
}

TEST_F(DatePartsTest, APreparedTwiceCalendarNodeStillAnswers)
{
    const smart_ptr<ENode_Func> node = test::MakeByName("dayofyear", {Date(2005, 2, 1)});
    node->Preprocess(mEnvironment.get());
    node->Preprocess(mEnvironment.get());
    EXPECT_EQ(32, node->long_val(0));
}

} // namespace
} // namespace qmx
