// The stored-routine statements as the walk builds them: the definitions with their
// names, OR REPLACE flags, parameters (names, modes, order), return types and
// bodies; DROP PROCEDURE and DROP FUNCTION with IF EXISTS; CALL with its arguments;
// RETURN with and without a value; and the dumps of these nodes.
#include <antlr/ANTLRException.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Function_Def.h"
#include "engine/sql/routines/Node_Procedure_Def.h"
#include "engine/sql/routines/Node_Return.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Narrow;

// The helpers are static and keep nothing between calls, so a case may build several texts and
// hold the returned pointers side by side.
class ProcedureWalkTest : public test::ExprTest
{
protected:
    // The node of the text's only statement.
    template <class Kind> static smart_ptr<Kind> Built(const std::string& text)
    {
        // The text goes through two stages, the parser giving a tree and the tree walk giving the
        // statement array. An ANTLR error from either is reported with its text and turned into a
        // null pointer, which is why callers assert on the result before they use it.
        test::TextRecognisers recognisers(text);
        StatementArrayPtr statements;
        try
        {
            statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        }
        catch (const antlr::ANTLRException& error)
        {
            ADD_FAILURE() << text << ": " << error.toString();
            return nullptr;
        }
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function.
        EXPECT_EQ(1u, statements->get_Count());
        // Arrays count from 1. The cast gives null when the statement is of another class. The new
        // pointer is made from a raw one that the array also owns, so this relies on the reference
        // count living in the node itself.
        return smart_ptr<Kind>(dynamic_cast<Kind*>(statements->get_ItemAt(1).get()));
    }

    // "name:mode" of each declared parameter, in order.
    static std::vector<std::string> Parameters(const Node_Procedure_Def& definition)
    {
        std::vector<std::string> out;
        const smart_ptr<ParameterDefArray>& parameters = definition.get_Body()->get_Definitions();
        // The loop tests the list too, so a body without a definition list gives an empty vector,
        // the same result as an empty list; a case that must tell them apart has to look at
        // get_Definitions() itself.
        for (uint32_t i = 1; parameters && i <= parameters->get_Count(); ++i)
            out.push_back(Narrow(parameters->get_ItemAt(i)->get_Name()) + ":" +
                          std::to_string(parameters->get_ItemAt(i)->get_Mode()));
        return out;
    }

    static std::string DumpText(I_Node& node)
    {
        test::RecordingTextStream stream;
        node.Dump(stream);
        // The level has to be back at zero when the dump ends, so a node that opens a level
        // without closing it fails here even where the text looks right.
        EXPECT_EQ(0, stream.get_Level());
        return stream.get_Text();
    }
};

// A parameter written without a mode has code 0, and IN, OUT and INOUT give 1, 2 and 3, so "a
// LONG" reads "a:0" and "IN b LONG" reads "b:1".
TEST_F(ProcedureWalkTest, DefinitionsCarryNameFlagParametersInOrderAndBody)
{
    const smart_ptr<Node_Procedure_Def> empty = Built<Node_Procedure_Def>("CREATE PROCEDURE p() BEGIN END");
    ASSERT_TRUE(empty);
    // A function definition is a procedure definition too, so the cast inside Built would accept
    // either; this check tells them apart.
    EXPECT_FALSE(dynamic_cast<Node_Function_Def*>(empty.get()));
    EXPECT_EQ("p", empty->get_Name());
    EXPECT_FALSE(empty->get_OrReplace());
    ASSERT_TRUE(empty->get_Body());
    EXPECT_TRUE(empty->get_Body()->get_IsRealBlock());
    EXPECT_EQ(0u, empty->get_Body()->get_ArgumentCount());
    ASSERT_TRUE(empty->get_Body()->get_Definitions()) << "an empty list, not none";

    // Double quotes and backticks both delimit a name that holds a space, and neither kind of
    // quote is kept in the stored name.
    const smart_ptr<Node_Procedure_Def> modes = Built<Node_Procedure_Def>(
        "CREATE OR REPLACE PROCEDURE \"My Proc\" (a LONG, IN b LONG, OUT c VARCHAR(5), INOUT `d e` DOUBLE) "
        "BEGIN SELECT 1; END");
    ASSERT_TRUE(modes);
    EXPECT_EQ("My Proc", modes->get_Name());
    EXPECT_TRUE(modes->get_OrReplace());
    EXPECT_EQ((std::vector<std::string>{"a:0", "b:1", "c:2", "d e:3"}), Parameters(*modes));
    EXPECT_EQ(kTypeVarChar, static_cast<uint32_t>(
                                modes->get_Body()->get_Definitions()->get_ItemAt(3)->get_TypeDef()->mType));
    EXPECT_EQ(1u, modes->get_Body()->get_ArrayOfStatements()->get_Count());

    // Twelve parameters reach two-digit names, so an order by name would show: p10 would then come
    // before p2.
    std::string twelve = "CREATE PROCEDURE lots (";
    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i)
    {
        twelve += (i > 1 ? ", p" : "p") + std::to_string(i) + " LONG";
        expected.push_back("p" + std::to_string(i) + ":0");
    }
    const smart_ptr<Node_Procedure_Def> many = Built<Node_Procedure_Def>(twelve + ") BEGIN END");
    ASSERT_TRUE(many);
    EXPECT_EQ(expected, Parameters(*many));
    EXPECT_EQ(12u, many->get_Body()->get_ArgumentCount());
}

TEST_F(ProcedureWalkTest, FunctionsTakeAReturnTypeAndTheirBodiesReturn)
{
    const smart_ptr<Node_Function_Def> function =
        Built<Node_Function_Def>("CREATE FUNCTION Half (a DOUBLE) RETURNS DOUBLE BEGIN RETURN a / 2; RETURN; END");
    ASSERT_TRUE(function);
    EXPECT_EQ("Half", function->get_Name());
    // The registry name is the name in lower case, while get_Name() keeps the spelling of the
    // text.
    EXPECT_EQ("half", Narrow(function->get_RegistryName()));
    EXPECT_EQ(kTypeDouble, static_cast<uint32_t>(function->get_ResultType()->mType));
    EXPECT_EQ((std::vector<std::string>{"a:0"}), Parameters(*function));
    const smart_ptr<SqlStatementArray>& statements = function->get_Body()->get_ArrayOfStatements();
    ASSERT_EQ(2u, statements->get_Count());
    // Both forms of RETURN give the same node class; the bare one is known by its null value.
    const auto* withValue = dynamic_cast<Node_Return*>(statements->get_ItemAt(1).get());
    const auto* bare = dynamic_cast<Node_Return*>(statements->get_ItemAt(2).get());
    ASSERT_TRUE(withValue && bare);
    EXPECT_TRUE(withValue->get_Value());
    EXPECT_FALSE(bare->get_Value());
    // The dump helper takes a non-const node, so the const of the pointer has to be cast away.
    EXPECT_EQ("Function: Return\n", DumpText(*const_cast<Node_Return*>(bare)));
    EXPECT_TRUE(Built<Node_Function_Def>("CREATE OR REPLACE FUNCTION f () RETURNS LONG BEGIN RETURN 1; END")
                    ->get_OrReplace());
}

TEST_F(ProcedureWalkTest, DropAndCallStatementsKeepTheirKeywordFlagAndArguments)
{
    const struct
    {
        const char* text;
        bool function;
        bool ifExists;
        const char* dump;
    } drops[] = {
        {"DROP PROCEDURE p", false, false, "ProcedureDrop\n  p\n"},
        {"DROP PROCEDURE IF EXISTS p", false, true, "ProcedureDrop\n  p\n  IfExists = 1\n"},
        {"DROP FUNCTION F", true, false, "FunctionDrop\n  F\n"},
        {"DROP FUNCTION IF EXISTS f", true, true, "FunctionDrop\n  f\n  IfExists = 1\n"},
    };
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.text);
        // The node of DROP FUNCTION derives from that of DROP PROCEDURE, so this cast takes all
        // four texts and the next check tells the keyword from the class.
        const smart_ptr<Node_ProcedureDropDef> node = Built<Node_ProcedureDropDef>(drop.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(drop.function, dynamic_cast<Node_FunctionDropDef*>(node.get()) != nullptr);
        EXPECT_EQ(drop.ifExists, node->get_IfExists());
        // The name is dumped as written, "F" staying in upper case, and the IfExists line appears
        // only when the flag is set.
        EXPECT_EQ(drop.dump, DumpText(*node));
    }

    const smart_ptr<Node_CallProcedureDef> call = Built<Node_CallProcedureDef>("CALL p(1, a + 2, 'x')");
    ASSERT_TRUE(call);
    EXPECT_EQ("p", call->get_Name());
    ASSERT_EQ(3u, call->get_Arguments()->get_Count());
    EXPECT_EQ(I_ENode::kResult_String, call->get_Arguments()->get_ItemAt(3)->get_ResultType());
    const smart_ptr<Node_CallProcedureDef> none = Built<Node_CallProcedureDef>("CALL p()");
    // Empty parentheses give an empty argument array, not a null one, so a reader can count
    // without a null test.
    ASSERT_TRUE(none && none->get_Arguments());
    EXPECT_EQ(0u, none->get_Arguments()->get_Count());
    EXPECT_EQ("CallProcedure\n  p\n", DumpText(*none));
    // A find result of 0 means that the dump begins with this text; what follows the block's first
    // line is left open.
    EXPECT_EQ(0u, DumpText(*Built<Node_Procedure_Def>("CREATE PROCEDURE p() BEGIN END"))
                      .find("ProcedureCreate\n  p\n  0\n  Begin .. END Block\n"));
}

} // namespace
} // namespace zsql
} // namespace qmx
