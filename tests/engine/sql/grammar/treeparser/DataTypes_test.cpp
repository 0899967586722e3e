/*
 * Checks how a written data type becomes an ENode_TypeDef: its type code, length, precision, scale
 * and time zone flag. DefinitionOf parses the text and hands the tree to the tree parser, so a
 * fault in either stage shows in the same tables. The last test splits the two, giving the walk
 * trees made by hand and the parser texts that it must refuse.
 */
#include <string>

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/SemanticException.hpp>

#include <gtest/gtest.h>

#include "engine/expr/ENode_TypeDef.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using T = ZSQLTokenTypes;

using DataTypeWalk = test::ExprTest;

// The definition the walk makes of a written type.
smart_ptr<ENode_TypeDef> DefinitionOf(const std::string& text)
{
    // The parser rule runs first and leaves its tree in getAST, which the walk then reads.
    test::TextRecognisers recognisers(text);
    recognisers.Parser().data_type();
    // The rule stops where the type ends; without this match a text with words left over would be
    // accepted.
    recognisers.Parser().match(antlr::Token::EOF_TYPE);
    return recognisers.TreeParser().data_type(recognisers.Parser().getAST());
}

// Types without a written length get one of their own: 1 for CHAR, 1022 for VARCHAR and STRING,
// 2044 for VARBINARY, 512 for BLOB. The width and ZEROFILL of INT(11) leave no number, while
// UNSIGNED picks another code, 8 becoming 9 for INT. A length too large for the field is held at
// 0x7FFFFFFF, so VARCHAR(99999999999) gives 2147483647.
TEST_F(DataTypeWalk, EveryTypeGivesItsCodeAndNumbers)
{
    const struct
    {
        const char* text;
        int32_t type;
        uint32_t length;
        uint16_t precision;
        uint16_t scale;
        int32_t zone;
    } cases[] = {
        {"CHAR", 19, 1, 0, 0, 0},
        {"CHAR(20)", 19, 20, 0, 0, 0},
        {"CHARACTER VARYING(20)", 20, 20, 0, 0, 0},
        {"VARCHAR", 20, 1022, 0, 0, 0},
        {"STRING", 19, 1022, 0, 0, 0},
        {"VARBINARY", 22, 2044, 0, 0, 0},
        {"BLOB", 23, 512, 0, 0, 0},
        {"PICTURE", 25, 512, 0, 0, 0},
        {"MEDIUMTEXT", 24, 512, 0, 0, 0},
        {"FIXEDBINARY(16)", 21, 16, 0, 0, 0},
        {"INT(11) ZEROFILL", 8, 0, 0, 0, 0},
        {"INT UNSIGNED", 9, 0, 0, 0, 0},
        {"TINYINT UNSIGNED", 3, 0, 0, 0, 0},
        {"BIGINT UNSIGNED", 11, 0, 0, 0, 0},
        {"DECIMAL(10,2)", 15, 0, 10, 2, 0},
        {"DECIMAL", 15, 0, 0, 0, 0},
        {"FLOAT(7)", 12, 0, 7, 0, 0},
        {"DOUBLE PRECISION(10,3)", 13, 0, 10, 3, 0},
        {"TIME", 17, 0, 0, 0, 0},
        {"TIMESTAMP(3) WITH TIME ZONE", 18, 0, 3, 0, 1},
        {"OBJECTPTR", 30, 0, 0, 0, 0},
        // Lengths are kept whole: a dump writes them in decimal and must load back.
        {"VARCHAR(65535)", 20, 65535, 0, 0, 0},
        {"STRING(70000)", 19, 70000, 0, 0, 0},
        {"BLOB(100000)", 23, 100000, 0, 0, 0},
        {"VARCHAR(99999999999)", 20, 0x7FFFFFFF, 0, 0, 0},
        {"FLOAT(65535, 65535)", 12, 0, 65535, 65535, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<ENode_TypeDef> definition = DefinitionOf(c.text);
        ASSERT_NE(nullptr, definition.get());
        EXPECT_EQ(c.type, definition->mType);
        EXPECT_EQ(c.length, definition->mLength);
        EXPECT_EQ(c.precision, definition->mPrecision);
        EXPECT_EQ(c.scale, definition->mScale);
        EXPECT_EQ(c.zone, definition->mTimeZone);
        // These types are told by their code alone, so the type name stays empty.
        EXPECT_TRUE(definition->mTypeName.isEmpty());
    }
}

// Precision and scale are 16-bit: a larger number is refused rather than cut to
// another value, with the number in the message; the front end reports it as a
// parser error like every recognition error.
TEST_F(DataTypeWalk, ParametersAbove65535AreRefusedNamingTheNumber)
{
    // The limit is exact: 65535 is accepted in the table above and 65536 is refused here. The
    // message also says which of the two numbers was too large.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"DECIMAL(70000,2)", "PRECISION 70000 is larger than 65535"},
        {"FLOAT(10,70000)", "SCALE 70000 is larger than 65535"},
        {"TIME(65536)", "PRECISION 65536 is larger than 65535"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            // The definition is dropped, as only the exception matters.
            DefinitionOf(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const antlr::RecognitionException& ex)
        {
            EXPECT_EQ(c.message, ex.getMessage());
        }
    }
}

TEST_F(DataTypeWalk, MalformedTreesAndTextsAreRefused)
{
    // Nodes made by hand, by the factory the parser sets up.
    test::TextRecognisers recognisers("");
    // The factory comes from a parser that parses nothing here; it serves to make nodes of the
    // kind the walk expects.
    antlr::ASTFactory& factory = *recognisers.Parser().getASTFactory();
    ZSQL_TreeParser& walk = recognisers.TreeParser();
    // The walk wants a DATA_TYPE root with a type node under it: the first tree has no child, the
    // second has the wrong root.
    EXPECT_THROW(walk.data_type(factory.create(T::DATA_TYPE, "DATA_TYPE")), antlr::MismatchedTokenException);
    EXPECT_THROW(walk.data_type(factory.create(T::EXPR, "EXPR")), antlr::MismatchedTokenException);
    // The parameter nodes end at the first node of another type.
    const antlr::RefAST tree = factory.create(T::DATA_TYPE, "DATA_TYPE");
    // The type code is carried as the node's own token type, so 19 here is what CHAR gives in the
    // table above.
    tree->addChild(factory.create(19, "TypeValue"));
    tree->addChild(factory.create(T::MAX_LENGTH, "5"));
    // The identifier ends the parameters, so the SCALE node after it is not read: the length is 5
    // but the scale stays 0.
    tree->addChild(factory.create(T::IDENTIFIER, "x"));
    tree->addChild(factory.create(T::SCALE, "3"));
    const smart_ptr<ENode_TypeDef> definition = walk.data_type(tree);
    EXPECT_EQ(5u, definition->mLength);
    EXPECT_EQ(0, definition->mScale);

    for (const char* text : {"CHAR VARYING", "FIXEDBINARY"})
    {
        SCOPED_TRACE(text);
        // Only the parser runs here, and any ending other than a normal return counts as a
        // refusal.
        EXPECT_NE(test::Ending::kReturned, test::ParseWith(&ZSQL_Parser::data_type, text).ending);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
