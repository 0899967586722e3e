/*
 * Walks the constraints written after a column and checks what they leave behind: flags, a default
 * value or a method text on the field definition, and entries appended to a constraint list.
 * WalkColumnConstraints parses a text, walks its tree and returns both the field and the list. The
 * tables of flags and constraints compare them through Describe as one line of text, while
 * defaults are compared by their dump and their node class.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Current.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/expr/ENode_Str.h"
#include "tests/engine/sql/grammar/treeparser/ConstraintDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::DescribeConstraints;
using test::WalkColumnConstraints;

using ColumnConstraintWalk = test::ExprTest;

// The flags set on the column "a", as N (not null), W (words), A (autoincrement) and
// C (compressed), then the constraints appended.
std::string Describe(const test::WalkedColumn& walked)
{
    // The letters come in the fixed order N, W, A, C, whatever the order in the text. The first
    // piece is made a std::string so that each + joins strings instead of adding pointers, and
    // each choice is bracketed because + binds tighter than ?:.
    const Node_FieldDef& field = *walked.field;
    std::string flags = std::string(field.mNotNull ? "N" : "") + (field.mWords ? "W" : "") +
                        (field.mAutoincrement ? "A" : "") + (field.mCompressed ? "C" : "");
    // The space after the brace stays when the list is empty, so a lone NOT NULL gives "{N} " with
    // the space at its end.
    return "{" + flags + "} " + DescribeConstraints(*walked.constraints);
}

// A clause may set a flag, append constraints, do both or leave nothing. WORDS INDEXED sets W and
// appends an index, UNIQUE INDEXED appends two constraints, and COLLATE and ON UPDATE
// CURRENT_TIMESTAMP leave no trace. NULL does not take back an earlier NOT NULL, and a name before
// NOT NULL is dropped, as a flag has no place for it. In a reference an unwritten rule shows as 3
// and ON DELETE CASCADE as D2.
TEST_F(ColumnConstraintWalk, FlagsAndOneColumnConstraints)
{
    const struct
    {
        const char* text;
        const char* walked;
    } cases[] = {
        {"NOT NULL", "{N} "},
        {"NULL", "{} "},
        {"NOT NULL NULL", "{N} "},
        {"AUTOINCREMENT", "{A} "},
        {"AUTO_INCREMENT", "{A} "},
        {"IDENTITY", "{A} "},
        {"COMPRESSED", "{C} "},
        {"WORDS INDEXED", "{W} Index '' L0 (a,0)"},
        {"CONSTRAINT pk PRIMARY KEY", "{} Primary 'pk' L1 (a,0)"},
        {"PRIMARY KEY", "{} Primary '' L1 (a,0)"},
        {"CONSTRAINT c NOT NULL", "{N} "},
        {"UNIQUE INDEXED", "{} Unique '' L0 (a,0); Index '' L0 (a,0)"},
        {"REFERENCES t (p) ON DELETE CASCADE", "{} Foreign '' L0 [a] t [p] full U3 D2"},
        {"CONSTRAINT fk REFERENCES t", "{} Foreign 'fk' L0 [a] t [] full U3 D3"},
        {"CHECK (a > 0)", "{} Check '' L0 Cmp5(a,0)"},
        {"CONSTRAINT c CHECK (a > 0)", "{} Check 'c' L0 Cmp5(a,0)"},
        // REFERENCES ends at the next constraint, whose ON UPDATE it would otherwise take.
        {"REFERENCES t NOT NULL UNIQUE", "{N} Foreign '' L0 [a] t [] full U3 D3; Unique '' L0 (a,0)"},
        {"COLLATE en_US", "{} "},
        {"ON UPDATE CURRENT_TIMESTAMP", "{} "},
        {"CONSTRAINT c COLLATE en_US", "{} "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::WalkedColumn walked = WalkColumnConstraints(c.text);
        EXPECT_EQ(c.walked, Describe(walked));
        // None of these clauses may touch the default value or the method text, which Describe
        // does not show.
        EXPECT_FALSE(walked.field->mDefaultValue);
        EXPECT_TRUE(walked.field->mMethodText.isEmpty());
    }
}

// AUTOINCREMENT, AUTO_INCREMENT and IDENTITY are one and the same definition.
TEST_F(ColumnConstraintWalk, AutoincrementSpellingsGiveTheSameDefinition)
{
    for (const char* text : {"AUTOINCREMENT", "AUTO_INCREMENT", "IDENTITY"})
    {
        SCOPED_TRACE(text);
        const test::WalkedColumn walked = WalkColumnConstraints(text);
        const Node_FieldDef& field = *walked.field;
        EXPECT_TRUE(field.mAutoincrement);
        // The other flags must stay off, so that the three spellings differ in nothing that is
        // checked here.
        EXPECT_FALSE(field.mNotNull || field.mWords || field.mCompressed);
    }
}

// The column's own name names the constraints, as the definition holds it.
TEST_F(ColumnConstraintWalk, AppendedConstraintsNameTheColumn)
{
    // The name is given in UTF-8 and shown with one byte for each character: C3 BC becomes FC and
    // C3 9F becomes DF. It appears both in the pairs of UNIQUE and in the referencing columns of
    // the foreign key.
    const test::WalkedColumn walked = WalkColumnConstraints("UNIQUE REFERENCES t", "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ("{} Unique '' L0 (Gr\xFC\xDF,0); Foreign '' L0 [Gr\xFC\xDF] t [] full U3 D3",
              Describe(walked));
}

// A second DEFAULT replaces the first, so "DEFAULT 5 DEFAULT 6" leaves 6. The sign is folded into
// the constant: -5 is one ENode_Int, not a negation of 5.
TEST_F(ColumnConstraintWalk, DefaultValues)
{
    const struct
    {
        const char* text;
        const char* dump;
    } cases[] = {
        {"DEFAULT 5", "ENode_Int( 5 )"},
        {"DEFAULT 5 DEFAULT 6", "ENode_Int( 6 )"},
        {"DEFAULT -5", "ENode_Int( -5 )"},
        {"DEFAULT 'abc'", "abc"},
        {"DEFAULT CURRENT_DATE", "Current_Date"},
        {"DEFAULT CURRENT_TIME(3)", "CurrentTime"},
        {"DEFAULT CURRENT_TIMESTAMP", "Current_Date"},
        {"DEFAULT USER", "User"},
        {"DEFAULT CURRENT_USER", "Current_User"},
        {"DEFAULT SESSION_USER", "Session_User"},
        {"DEFAULT SYSTEM_USER", "System_User"},
        {"DEFAULT NULL", "ENode_Null"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The walked column is a temporary that ends with this statement; the smart pointer copied
        // out of it keeps the node alive for the checks below.
        const smart_ptr<ENode_Const> value = WalkColumnConstraints(c.text).field->mDefaultValue;
        ASSERT_TRUE(value);
        // A dump ends with a line break, which the table leaves out.
        EXPECT_EQ(std::string(c.dump) + "\n", DumpOf(*value));
    }
}

// The keyword defaults are their own node classes, made with expression-node type 0.
TEST_F(ColumnConstraintWalk, DefaultKeywordsMakeTheirNodes)
{
    // The classes are checked because dumps do not tell all of these nodes apart: CURRENT_DATE and
    // CURRENT_TIMESTAMP both dump as "Current_Date".
    const smart_ptr<ENode_Const> date = WalkColumnConstraints("DEFAULT CURRENT_DATE").field->mDefaultValue;
    EXPECT_NE(nullptr, dynamic_cast<ENode_Current_Date*>(date.get()));
    const smart_ptr<ENode_Const> stamp = WalkColumnConstraints("DEFAULT CURRENT_TIMESTAMP(2)").field->mDefaultValue;
    EXPECT_NE(nullptr, dynamic_cast<ENode_Current_TimeStamp*>(stamp.get()));
    const smart_ptr<ENode_Const> user = WalkColumnConstraints("DEFAULT USER").field->mDefaultValue;
    ASSERT_NE(nullptr, dynamic_cast<ENode_User*>(user.get()));
    EXPECT_EQ(I_ENode::kNode_Other, user->get_Type());
    // DEFAULT NULL gives a real ENode_Null, unlike a column without DEFAULT, whose mDefaultValue
    // is empty.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Null*>(WalkColumnConstraints("DEFAULT NULL").field->mDefaultValue.get()));
    const smart_ptr<ENode_Const> negative = WalkColumnConstraints("DEFAULT -5").field->mDefaultValue;
    EXPECT_EQ(-5, negative->llong_val(0));
}

// The quotes go and the text between them is kept unparsed. The last METHOD wins, and the two
// UTF-8 bytes C3 A9 are shown as the single character E9.
TEST_F(ColumnConstraintWalk, MethodTextIsTheStringAsWritten)
{
    const struct
    {
        const char* text;
        const char* method;
    } cases[] = {
        {"METHOD('b * 2')", "b * 2"},
        {"METHOD('b') METHOD('c + 1')", "c + 1"},
        {"CONSTRAINT m METHOD('concat(b, \xC3\xA9)')", "concat(b, \xE9)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::WalkedColumn walked = WalkColumnConstraints(c.text);
        EXPECT_EQ(c.method, test::Narrow(walked.field->mMethodText));
        // METHOD appends nothing to the list, even when a constraint name stands before it.
        EXPECT_EQ(0u, walked.constraints->get_Count());
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
