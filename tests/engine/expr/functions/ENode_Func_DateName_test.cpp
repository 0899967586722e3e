// dayname, monthname, datepart and datename, and the factory of part nodes.
#include "engine/expr/functions/ENode_Func_DateName.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/functions/ENode_Func_DateParts.h"
#include "tests/engine/expr/functions/DateTimeFuncTestKit.h"

namespace qmx
{
namespace
{

using test::Date;
using test::DateTime;
using test::Str;

// Adds nothing to the shared fixture; it groups the tests of names and parts, which ask for the
// same units as words and as numbers.
class DateNameTest : public test::DateTimeFuncTest
{
};

TEST_F(DateNameTest, NamesOfDaysAndMonths)
{
    EXPECT_EQ("Sunday", Text(*Prepared("dayname", {Date(2006, 1, 1)})));
    EXPECT_EQ("Saturday", Text(*Prepared("dayname", {Date(2006, 1, 7)})));
    EXPECT_EQ("July", Text(*Prepared("monthname", {Date(2005, 7, 14)})));
    // Unreadable text is taken as 1 January 1900, so it yields a month name and not NULL.
    EXPECT_EQ("January", Text(*Prepared("monthname", {Str("not a date")})));
    EXPECT_EQ("<null>", Text(*Prepared("monthname", {Str("2005-13-01")}))); // no thirteenth name
    EXPECT_EQ("<null>", Text(*Prepared("dayname", {test::NullDate()})));
    // The week start flag does not shift day names: 1 January 2006 remains a Sunday.
    mDatabase->get_Format().Reserved = 1;
    EXPECT_EQ("Sunday", Text(*Prepared("dayname", {Date(2006, 1, 1)})));

    // Cut to the room: three letters and the position three units on.
    const smart_ptr<ENode_Func> node = Prepared("dayname", {Date(2006, 1, 4)});
    EXPECT_EQ(I_ENode::kResult_String, node->get_ResultType());
    // Zeroed and larger than the room of 3 passed below, so a character written past the room
    // would show in buffer[3]. str_val returns the position after the last character written.
    UChar buffer[8] = {};
    EXPECT_EQ(buffer + 3, node->str_val(0, buffer, 3));
    EXPECT_EQ(u"Wed", std::u16string(buffer, 3));
    EXPECT_EQ(0, buffer[3]);
}

TEST_F(DateNameTest, PartsByUnitWordInNumberAndNameForm)
{
    struct Case
    {
        const char* unit;
        int32_t number;
        const char* name;
    };
    // Only weekday and month have a name form; the other units give their number as text. For 14
    // July 2005 the weekday is 5, counted from Sunday as 1, and the day of the year is 181 + 14 =
    // 195.
    const Case cases[] = {
        {"weekday", 5, "Thursday"}, {"month", 7, "July"}, {"quarter", 3, "3"}, {"minute", 11, "11"},
        {"day", 14, "14"},          {"year", 2005, "2005"}, {"second", 12, "12"}, {"hour", 10, "10"},
        {"dayofyear", 195, "195"},  {"week", 29, "29"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        const smart_ptr<ENode_Func> part = Prepared("datepart", {DateTime(2005, 7, 14, 10, 11, 12), Str(c.unit)});
        EXPECT_EQ(I_ENode::kResult_Int, part->get_ResultType());
        EXPECT_EQ(c.number, part->long_val(0));
        const smart_ptr<ENode_Func> name = Prepared("datename", {DateTime(2005, 7, 14, 10, 11, 12), Str(c.unit)});
        EXPECT_EQ(I_ENode::kResult_String, name->get_ResultType());
        EXPECT_EQ(c.name, Text(*name));
    }
    // The number form reads as 0 for a NULL date, so is_null has to be asked as well; the name
    // form gives NULL directly.
    const smart_ptr<ENode_Func> nullPart = Prepared("datepart", {test::NullDate(), Str("month")});
    EXPECT_EQ(0, nullPart->long_val(0));
    EXPECT_TRUE(nullPart->is_null());
    EXPECT_EQ("<null>", Text(*Prepared("datename", {test::NullDate(), Str("month")})));
}

TEST_F(DateNameTest, UnknownWordsAndNonConstantUnitsAreRefused)
{
    // Holds a valid unit word, so the refusal can only come from its not being constant.
    const smart_ptr<I_ENode> column(new test::TextColumn("month", I_ENode::kLength_Fixed, 5));
    for (const char* name : {"datepart", "datename"})
    {
        for (const smart_ptr<I_ENode>& unit : {Str("Month"), Str("fortnight"), column})
        {
            const Refusal refusal = RefusalOf(name, {Date(2005, 7, 14), unit});
            EXPECT_EQ(0x9050Bu, refusal.code) << name;
            EXPECT_EQ(name, refusal.name);
            EXPECT_EQ("2", refusal.parameter) << name;
        }
        // With a valid unit the integer in place of the date is what fails, and the position
        // reported moves to 1.
        EXPECT_EQ("1", RefusalOf(name, {test::Int(3), Str("month")}).parameter) << name;
    }
}

// The word and the form together pick the class. A unit without names, such as year, gets its
// number node for the name form too. An unknown word, one in the wrong case or an unknown form
// gives an empty pointer, so a caller has to test the result before using it.
TEST_F(DateNameTest, TheFactoryMakesTheNodeOfEachWordAndForm)
{
    const smart_ptr<I_ENode> date = Date(2005, 7, 14);
    EXPECT_TRUE(dynamic_cast<ENode_Func_DayName*>(DateTimeFactory(String("weekday"), kKind_Name, date).get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_WeekDay*>(DateTimeFactory(String("weekday"), kKind_Number, date).get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_MonthName*>(DateTimeFactory(String("month"), kKind_Name, date).get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Month*>(DateTimeFactory(String("month"), kKind_Number, date).get()));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Year*>(DateTimeFactory(String("year"), kKind_Name, date).get()));
    EXPECT_FALSE(DateTimeFactory(String("Year"), kKind_Number, date));
    EXPECT_FALSE(DateTimeFactory(String("month"), static_cast<EKind>(2), date));
    // The node shares the date node.
    const smart_ptr<ENode_Func_DateTime> made = DateTimeFactory(String("day"), kKind_Number, date);
    // Comparing addresses shows that child 1 is the very node passed in, not an equal copy.
    EXPECT_EQ(date.get(), made->get_Child(1).get());
}

} // namespace
} // namespace qmx
