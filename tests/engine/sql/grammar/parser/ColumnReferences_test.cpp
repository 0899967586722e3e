/*
 * Follows a column reference from its text through the parser's tree to the field node that the
 * tree parser makes of it. The grammar rule is first run alone, for its tree, its ending and the
 * token it stops at, and the same text is then parsed as a whole expression and walked. Trigger
 * state is set on a small tree parser subclass, which shows when a qualifier turns into the NEW or
 * OLD form.
 */
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include <string>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseWith;
using test::TextRecognisers;
using T = ZSQLTokenTypes;

using ColumnReferenceTest = test::ExprTest;

// A tree parser inside a CREATE TRIGGER whose REFERENCING clause gave these aliases.
class TriggerWalker : public ZSQL_TreeParser
{
public:
    // Sets the inherited trigger state directly, so no CREATE TRIGGER statement has to be parsed
    // before an expression is walked.
    TriggerWalker(bool inTrigger, const char* newAlias, const char* oldAlias)
    {
        mInTrigger = inTrigger;
        mNewAlias = newAlias;
        mOldAlias = oldAlias;
    }
};

// The parts of a field node that the tests compare, held by value so that a table row can spell
// out the expected ones.
struct FieldShape
{
    // The link is the name after the first arrow: a->b->c gives column a and link b.
    std::string qualifier, column, link;
    ETriggerReferencing referencing;
};

FieldShape ShapeOf(const smart_ptr<I_ENode>& node)
{
    const auto* field = dynamic_cast<const ENode_Field_Desc*>(node.get());
    // A node of another class is recorded as a failure, and an empty shape is returned, so the
    // null pointer is not dereferenced and the other cases still run.
    EXPECT_TRUE(field);
    if (!field)
        return {};
    return {field->get_TableQualifier(), field->get_FieldName(), field->get_PointerQualifier(), field->get_Referencing()};
}

void ExpectShape(const FieldShape& expected, const FieldShape& actual)
{
    EXPECT_EQ(expected.qualifier, actual.qualifier);
    EXPECT_EQ(expected.column, actual.column);
    EXPECT_EQ(expected.link, actual.link);
    EXPECT_EQ(expected.referencing, actual.referencing);
}

// The field that the walker makes of the text's one column reference.
FieldShape Walked(const std::string& text, ZSQL_TreeParser* walker = nullptr)
{
    TextRecognisers recognisers(text);
    const antlr::RefAST tree = recognisers.ParseExpression();
    // A walker that is passed in carries trigger state; without one, the tree parser belonging to
    // the recognisers is used.
    ZSQL_TreeParser& treeParser = walker ? *walker : recognisers.TreeParser();
    return ShapeOf(treeParser.expr(tree, nullptr, nullptr));
}

// The tree can hold more than the field: a->b->c keeps all three names and both arrows, while the
// field takes a and b. After a table qualifier the arrow leaves no node, so t.a->b becomes three
// plain names. Quotes or brackets turn the keyword value into an ordinary identifier, with the
// marks stripped.
TEST_F(ColumnReferenceTest, EachWrittenFormBuildsItsTreeAndItsField)
{
    struct Case
    {
        const char* text;
        const char* tree;
        FieldShape field;
    } cases[] = {
        {"a", "12:COLUMN_REFERENCE(95:a)", {"", "a", "", kTriggerRef_None}},
        {"Orders.Total", "12:COLUMN_REFERENCE(95:Orders 95:Total)", {"Orders", "Total", "", kTriggerRef_None}},
        {"new.price", "12:COLUMN_REFERENCE(162:new 95:price)", {"", "price", "", kTriggerRef_New}},
        {"OLD.price", "12:COLUMN_REFERENCE(163:OLD 95:price)", {"", "price", "", kTriggerRef_Old}},
        {"a->b", "12:COLUMN_REFERENCE(95:a 161:-> 95:b)", {"", "a", "b", kTriggerRef_None}},
        {"a->b->c", "12:COLUMN_REFERENCE(95:a 161:-> 95:b 161:-> 95:c)", {"", "a", "b", kTriggerRef_None}},
        {"t.a->b", "12:COLUMN_REFERENCE(95:t 95:a 95:b)", {"t", "a", "b", kTriggerRef_None}},
        {"\"value\"", "12:COLUMN_REFERENCE(95:value)", {"", "value", "", kTriggerRef_None}},
        {"[value]", "12:COLUMN_REFERENCE(95:value)", {"", "value", "", kTriggerRef_None}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // This runs the rule by itself; the walk below parses the text again as an expression, so
        // both entry points are covered.
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::column_reference, c.text);
        EXPECT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        ExpectShape(c.field, Walked(c.text));
    }
    // The same inside a trigger: NEW and OLD do not depend on it.
    TriggerWalker inside(true, "", "");
    ExpectShape({"", "price", "", kTriggerRef_New}, Walked("new.price", &inside));
}

// A mismatch means that one particular token was required, as the dot after NEW. No viable
// alternative means that the rule had to choose between continuations and the token fitted none,
// as with the question mark after a.
TEST_F(ColumnReferenceTest, WhatCannotContinueOrFollowAReferenceIsASyntaxError)
{
    // A path after NEW.a is left to the enclosing rule.
    const test::RuleOutcome trigger = ParseWith(&ZSQL_Parser::column_reference, "NEW.a->b");
    EXPECT_EQ(Ending::kReturned, trigger.ending);
    EXPECT_EQ("12:COLUMN_REFERENCE(162:NEW 95:a)", trigger.tree);
    // The rule has consumed NEW.a and stops in front of the arrow, which it leaves unread.
    EXPECT_EQ(T::ARROW, trigger.tokenType);

    struct Case
    {
        const char* text;
        Ending ending;
        int tokenType;
    } cases[] = {
        {"a ?", Ending::kNoViableAlt, T::QUESTION},
        {"NEW->a", Ending::kMismatched, T::ARROW},
        {"a.", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"value", Ending::kNoViableAlt, T::LITERAL_value},
        {"a->", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::RuleOutcome outcome = ParseWith(&ZSQL_Parser::column_reference, c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
    // AS may follow a reference, so the rule returns here, whereas the question mark in the table
    // above is refused.
    EXPECT_EQ(Ending::kReturned, ParseWith(&ZSQL_Parser::column_reference, "a AS").ending);
    for (const char* text : {"t.a.b", "NEW.a->b"})
    {
        SCOPED_TRACE(text);
        TextRecognisers recognisers(text);
        // Parsed as whole expressions, both texts fail, even though the rule alone accepts the
        // start of NEW.a->b. The common base class is expected, so either kind of recognition
        // error passes.
        EXPECT_THROW(recognisers.ParseExpression(), antlr::RecognitionException);
    }
}

// Aliases are matched without regard to case, so N.price finds the alias n. When both aliases are
// r the result is NEW, so that alias takes precedence. A qualifier that matches neither, or any
// qualifier outside a trigger, stays a table qualifier. A reference with an arrow also keeps its
// qualifier: N.price->l gives N, price and l.
TEST_F(ColumnReferenceTest, InsideATriggerAQualifierThatIsAnAliasMakesTheNewOrOldForm)
{
    struct Case
    {
        bool inTrigger;
        const char* newAlias;
        const char* oldAlias;
        const char* text;
        FieldShape field;
    } cases[] = {
        {true, "n", "", "N.price", {"", "price", "", kTriggerRef_New}},
        {true, "", "o", "o.price", {"", "price", "", kTriggerRef_Old}},
        {true, "r", "r", "R.c", {"", "c", "", kTriggerRef_New}},
        {true, "n", "o", "z.c", {"z", "c", "", kTriggerRef_None}},
        {false, "n", "", "N.price", {"N", "price", "", kTriggerRef_None}},
        {true, "n", "", "N.price->l", {"N", "price", "l", kTriggerRef_None}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The flag and the aliases are set only at construction, so each case gets its own walker.
        TriggerWalker walker(c.inTrigger, c.newAlias, c.oldAlias);
        ExpectShape(c.field, Walked(c.text, &walker));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
