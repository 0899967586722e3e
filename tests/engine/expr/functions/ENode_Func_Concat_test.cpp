/*
 * Checks the CONCAT node, which joins the texts of its arguments in order, either into a caller's
 * buffer or into a new String. The tests cover how a NULL argument ends the join, how a limited
 * room cuts the text, and how the length type and maximum are derived from the arguments. Columns
 * that count their evaluations show which arguments were read. The last test covers preparation,
 * which checks the argument count and picks up a locale when exactly one argument reads a
 * localizable field.
 */
#include "engine/expr/functions/ENode_Func_Concat.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/object/InterfaceIds.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::Int;
using test::Narrow;
using test::Null;
using test::Str;
using test::TextColumn;
using test::TextOf;

class ConcatTest : public test::ExprTest
{
};

// Goes through the factory as the operator with two operands; ConcatOf below builds the node
// directly and takes a longer list.
smart_ptr<I_ENode> Concat(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    return smart_ptr<I_ENode>(make_enode(kENode_Concat, left, right));
}

smart_ptr<I_ENode> ConcatOf(std::initializer_list<smart_ptr<I_ENode>> texts)
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(10, true));
    for (const smart_ptr<I_ENode>& text : texts)
        args->AddItem(text);
    return smart_ptr<I_ENode>(new ENode_Func_Concat(args));
}

// The String form's text; "<none>" when it gives no String.
std::string StringOf(I_ENode& node, int32_t limit)
{
    const std::unique_ptr<String> text(node.str_val(0, limit));
    return text ? Narrow(*text) : std::string("<none>");
}

// The 10 is the declared maximum length, not the length of the text given.
smart_ptr<TextColumn> Column(const char* text, bool isNullValue = false)
{
    return smart_ptr<TextColumn>(new TextColumn(text, I_ENode::kLength_Fixed, 10, isNullValue));
}

TEST_F(ConcatTest, JoinsTheTextsInOrderInBothForms)
{
    const smart_ptr<I_ENode> node = Concat(Str("ab"), Str("cd"));
    EXPECT_EQ("abcd", TextOf(*node, -1));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ("abcd", StringOf(*node, -1));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(I_ENode::kResult_String, node->get_ResultType());

    EXPECT_EQ("a-bc", StringOf(*ConcatOf({Str("a"), Str("-"), Str("bc")}), -1));
    // Joining empty texts gives an empty text, not a NULL: the String form still returns an
    // object.
    EXPECT_EQ("", TextOf(*Concat(Str(""), Str("")), -1));
    EXPECT_EQ("", StringOf(*Concat(Str(""), Str("")), -1));
    // The number forms read the text.
    EXPECT_EQ(42, Concat(Str("4"), Str("2abc"))->long_val(0));
    // Neither part reads as 4.5 alone, so the number is taken from the joined text and not from
    // the separate arguments.
    EXPECT_EQ(4.5, Concat(Str("4."), Str("5"))->double_val(0));
}

TEST_F(ConcatTest, TheFirstNullArgumentMakesTheValueNullAndTheLaterOnesAreNotRead)
{
    // Both forms are tried because each has its own way to report a NULL: an emptied buffer or no
    // String.
    for (bool bufferForm : {true, false})
    {
        SCOPED_TRACE(bufferForm ? "buffer form" : "String form");
        const smart_ptr<TextColumn> third = Column("x");
        const smart_ptr<I_ENode> node = ConcatOf({Str("ab"), Null(), third});
        if (bufferForm)
        {
            // A NULL value leaves only the zero unit at the buffer's start.
            UChar buffer[20];
            // "ab" comes before the NULL argument, so anything already written has to be given up:
            // the returned end is the buffer's start, with a zero unit there.
            EXPECT_EQ(buffer, node->str_val(0, buffer, 20));
            EXPECT_EQ(0, buffer[0]);
        }
        else
            EXPECT_EQ("<none>", StringOf(*node, -1));
        EXPECT_TRUE(node->is_null());
        // The third argument stays unread, because the NULL before it has already settled the
        // result.
        EXPECT_EQ(0, third->get_Evaluations());
        EXPECT_EQ(0, node->long_val(0));
        EXPECT_TRUE(node->is_null());
    }
}

TEST_F(ConcatTest, NoArgumentIsWrittenOnceTheRoomIsUsedUpButANullOneStillCounts)
{
    // The buffer's room includes the closing zero unit, so 4 gives "abc", while the String form's
    // limit counts characters, so 3 gives "abc" and 4 gives "abcd". In both forms -1 means no
    // limit.
    struct Case
    {
        int32_t room;
        bool bufferForm;
        const char* text;
    } cases[] = {
        {4, true, "abc"},     {5, true, "abcd"}, {6, true, "abcde"}, {1, true, ""},      {0, true, ""},
        {-1, true, "abcdef"}, {3, false, "abc"}, {4, false, "abcd"}, {0, false, ""}, {-1, false, "abcdef"},
    };
    for (const Case& c : cases)
    {
        for (const bool thirdIsNull : {false, true})
        {
            SCOPED_TRACE(std::string(c.bufferForm ? "buffer " : "String ") + std::to_string(c.room) +
                         (thirdIsNull ? ", NULL third" : ""));
            // The third column comes last, so in the tight rows the room is used up before its
            // turn.
            const smart_ptr<TextColumn> third = Column("ef", thirdIsNull);
            const smart_ptr<I_ENode> node = ConcatOf({Column("ab"), Column("cd"), third});
            if (c.bufferForm)
            {
                UChar buffer[20] = {u'#', u'#'};
                const UChar* end = node->str_val(0, buffer, c.room);
                // With a NULL third argument the text written so far does not count, and the end
                // returned is the buffer's start, just as when there is no room at all.
                if (thirdIsNull || c.room == 0)
                    EXPECT_EQ(buffer, end);
                else
                    EXPECT_EQ(c.text, Narrow(String(buffer, static_cast<int32_t>(end - buffer))));
            }
            else
                EXPECT_EQ(thirdIsNull ? "<none>" : c.text, StringOf(*node, c.room));
            EXPECT_EQ(thirdIsNull, node->is_null());
            // Read once even if nothing of it fits. Skipping it to save work would miss its NULL
            // and return a cut text where the value is NULL.
            EXPECT_EQ(1, third->get_Evaluations());
        }
    }
}

TEST_F(ConcatTest, ATightRoomIsNeverOverrunWhateverZeroUnitConventionTheArgumentsKeep)
{
    // Text constants put their zero unit after as many characters as the room
    // allows; the join still ends inside the caller's room.
    for (int32_t room = 1; room <= 8; ++room)
    {
        SCOPED_TRACE(room);
        const smart_ptr<I_ENode> node = ConcatOf({Str("ab"), Str("cd"), Str("ef")});
        // One unit of the room goes to the closing zero, which leaves room - 1 characters: room 4
        // gives "abc", and 7 or 8 give all six. TextOf is called with the same room.
        EXPECT_EQ(std::string("abcdef").substr(0, static_cast<size_t>(room - 1)), TextOf(*node, room));
    }
}

TEST_F(ConcatTest, TheLengthIsVariableWhenAnyArgumentsIsAndTheMaximumIsTheSum)
{
    // Two fixed lengths, 3 and 4, stay fixed and add up to 7.
    const smart_ptr<I_ENode> fixed =
        Concat(smart_ptr<I_ENode>(new TextColumn("", I_ENode::kLength_Fixed, 3)),
               smart_ptr<I_ENode>(new TextColumn("", I_ENode::kLength_Fixed, 4)));
    EXPECT_EQ(I_ENode::kLength_Fixed, fixed->GetLengthType());
    EXPECT_EQ(7, fixed->max_length(0));

    // One variable argument is enough to make the whole length variable, but the maximum is still
    // the sum, 3 + 4.
    const smart_ptr<I_ENode> variable =
        Concat(smart_ptr<I_ENode>(new TextColumn("", I_ENode::kLength_Fixed, 3)),
               smart_ptr<I_ENode>(new TextColumn("", I_ENode::kLength_Variable, 4)));
    EXPECT_EQ(I_ENode::kLength_Variable, variable->GetLengthType());
    EXPECT_EQ(7, variable->max_length(5));

    // A maximum of -1 means no bound and has to carry over to the result. Simply adding it to the
    // 2 of "ab" would give 1.
    const smart_ptr<I_ENode> unbounded =
        Concat(smart_ptr<I_ENode>(new TextColumn("", I_ENode::kLength_Variable, -1)), Str("ab"));
    EXPECT_EQ(-1, unbounded->max_length(0));
}

TEST_F(ConcatTest, PreparationChecksTheCountAndTakesTheLocaleOfTheOneLocalizableField)
{
    // Built without arguments, which the constructor allows; the minimum of 1 is enforced in
    // Preprocess.
    ENode_Func_Concat empty;
    EXPECT_STREQ("CONCAT", empty.get_NodeName());
    EXPECT_EQ(1u, empty.get_MinArgs());
    EXPECT_EQ(ENode_Func::kNoMaxArgs, empty.get_MaxArgs());
    try
    {
        empty.Preprocess(nullptr);
        FAIL() << "prepared without arguments";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
        EXPECT_EQ("CONCAT", Narrow(error.get_Param(1)));
        EXPECT_EQ("1", Narrow(error.get_Param(2)));
    }

    // A field whose localizable part has its own locale.
    class LocalizedField : public test::FakeFieldEx
    {
    public:
        LocalizedField() : FakeFieldEx(String("s"), kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1)))
        {
        }
        void* QueryInterface(uint32_t id) const override
        {
            // Hands out the field's own localizable part for that one interface and leaves other
            // requests to the base class.
            return id == IID_I_Localizable ? static_cast<I_Localizable*>(&mLocalizable) : FakeFieldEx::QueryInterface(id);
        }
        // Mutable because the const QueryInterface returns a non-const pointer to it.
        mutable test::TestLocalizable mLocalizable;
    };
    LocalizedField first, second;
    // Makes a column argument that reports the given field as its source, which is how preparation
    // finds the localizable part.
    const auto reading = [](I_Field* field)
    {
        smart_ptr<TextColumn> column = Column("x");
        column->put_Field(field);
        return column;
    };
    const auto localeAfterPreparation = [](const smart_ptr<I_ENode>& node)
    {
        node->Preprocess(nullptr);
        // The static cast is valid only for concat nodes, so this helper must not be given other
        // kinds of node.
        return static_cast<ENode_Func_String*>(node.get())->get_Locale();
    };

    I_Locale* const firstLocale = first.mLocalizable.get_Locale();
    // Without this check a null locale would make the comparisons below unable to tell "found"
    // from "none".
    ASSERT_TRUE(firstLocale);
    // The constants on either side have no field and do not disturb the choice.
    EXPECT_EQ(firstLocale, localeAfterPreparation(ConcatOf({Str("a"), reading(&first), Str("b")})));
    EXPECT_EQ(nullptr, localeAfterPreparation(ConcatOf({reading(&first), reading(&second)})));
    // The same field read twice also gives no locale: arguments are counted, not distinct fields,
    // even though both would lead to the same locale.
    EXPECT_EQ(nullptr, localeAfterPreparation(ConcatOf({reading(&first), reading(&first)})));
    EXPECT_EQ(nullptr, localeAfterPreparation(Concat(Str("a"), Str("b"))));
    // A field without a localizable part counts for nothing.
    test::FakeFieldEx plain(String("p"), kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1)));
    EXPECT_EQ(firstLocale, localeAfterPreparation(ConcatOf({reading(&plain), reading(&first)})));
}

} // namespace
} // namespace qmx
