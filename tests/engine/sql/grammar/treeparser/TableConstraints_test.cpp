/*
 * Parses the text of one table constraint, walks the tree into a ConstraintList and checks the
 * nodes that the walk adds. A row of the first table pairs SQL text with the one-line description
 * that DescribeConstraints makes of the resulting list; the other tests read a node directly or
 * drive the recognisers by hand. Driven by hand, the parser rule has to run first, because its
 * getAST() is the tree that the tree parser's rule of the same name takes.
 */
#include <string>

#include <antlr/NoViableAltException.hpp>

#include <gtest/gtest.h>

#include "tests/engine/sql/grammar/treeparser/ConstraintDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::DescribeConstraints;
using test::WalkTableConstraint;

using TableConstraintWalk = test::ExprTest;

TEST_F(TableConstraintWalk, EachConstraintGivesItsNodeNameLevelAndColumns)
{
    const struct
    {
        const char* text;
        // Kind, quoted name, level after L, then each column with its prefix length, 0 where none
        // is written. A foreign key gives its own columns and the referenced ones in brackets,
        // around the table.
        const char* constraints;
    } cases[] = {
        {"CONSTRAINT c1 PRIMARY KEY (a)", "Primary 'c1' L1 (a,0)"},
        {"PRIMARY KEY (a, b)", "Primary '' L1 (a,0)(b,0)"},
        // An index name after UNIQUE replaces the CONSTRAINT name.
        {"CONSTRAINT c1 UNIQUE u1 (a)", "Unique 'u1' L0 (a,0)"},
        {"CONSTRAINT c1 UNIQUE (a)", "Unique 'c1' L0 (a,0)"},
        {"UNIQUE (a)", "Unique '' L0 (a,0)"},
        {"KEY k (a(10), b)", "Index 'k' L0 (a,10)(b,0)"},
        {"INDEX k (a(10), b)", "Index 'k' L0 (a,10)(b,0)"},
        {"CONSTRAINT c INDEX (a)", "Index 'c' L0 (a,0)"},
        {"INDEX (a(0))", "Index '' L0 (a,0)"},
        {"INDEX (a)", "Index '' L0 (a,0)"},
        // Prefix lengths read as signed 32-bit numbers that saturate.
        {"INDEX (a(2147483647))", "Index '' L0 (a,2147483647)"},
        {"INDEX (a(2147483648))", "Index '' L0 (a,2147483647)"},
        {"INDEX (a(4294967295))", "Index '' L0 (a,2147483647)"},
        {"INDEX (a(99999999999999999999))", "Index '' L0 (a,2147483647)"},
        {"CHECK (a > 0)", "Check '' L0 Cmp5(a,0)"},
        {"CONSTRAINT positive CHECK (a > 0 AND b > 0)", "Check 'positive' L0 And(Cmp5(a,0),Cmp5(b,0))"},
        {"FOREIGN KEY (a) REFERENCES t", "Foreign '' L0 [a] t [] full U3 D3"},
        {"CONSTRAINT fk FOREIGN KEY (a) REFERENCES t", "Foreign 'fk' L0 [a] t [] full U3 D3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The list returned by the walk is a temporary that lives until the whole comparison is
        // done, so the reference into it stays valid.
        EXPECT_EQ(c.constraints, DescribeConstraints(*WalkTableConstraint(c.text)));
    }
}

// Names and columns are the UTF-8 text of the statement, whatever the process locale.
TEST_F(TableConstraintWalk, NamesAreDecodedFromUtf8)
{
    // The bytes C3 A9 are U+00E9 and C3 A4 are U+00E4. The quote after each pair also ends the hex
    // escape, which would swallow a following hex digit.
    const smart_ptr<ConstraintList> constraints = WalkTableConstraint("CONSTRAINT \"cl\xC3\xA9\" UNIQUE (\"\xC3\xA4\")");
    ASSERT_EQ(1u, constraints->get_Count());
    const auto& unique = dynamic_cast<const Tbl_Constraint_Unique&>(*constraints->get_ItemAt(1));
    // Three characters from four bytes: a byte-by-byte reading would give length 4.
    ASSERT_EQ(3, unique.get_Name().length());
    EXPECT_EQ(0xE9, unique.get_Name().c_str()[2]);
    const String& column = *unique.get_Columns()->get_Names()->get_ItemAt(1);
    ASSERT_EQ(1, column.length());
    EXPECT_EQ(0xE4, column.c_str()[0]);
}

// Each walk appends after what the list already holds.
TEST_F(TableConstraintWalk, ConstraintsAppendInWrittenOrder)
{
    // All three walks get this one list, while each text has recognisers of its own.
    const smart_ptr<ConstraintList> constraints = test::NewConstraintList();
    for (const char* text : {"PRIMARY KEY (a)", "UNIQUE (b)", "CHECK (a > 0)"})
    {
        test::TextRecognisers recognisers(text);
        recognisers.Parser().table_constraint_definition();
        recognisers.TreeParser().table_constraint_definition(recognisers.Parser().getAST(), constraints);
    }
    EXPECT_EQ("Primary '' L1 (a,0); Unique '' L0 (b,0); Check '' L0 Cmp5(a,0)", DescribeConstraints(*constraints));
}

TEST_F(TableConstraintWalk, DropBehaviorIsCascadeOrRestrict)
{
    const struct
    {
        const char* text;
        EDropBehavior behavior;
    } cases[] = {{"CASCADE", kDrop_Cascade}, {"restrict", kDrop_Restrict}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        test::TextRecognisers recognisers(c.text);
        recognisers.Parser().drop_behavior();
        EXPECT_EQ(c.behavior, recognisers.TreeParser().drop_behavior(recognisers.Parser().getAST()));
    }
    // The numeric values are pinned as well as the names.
    EXPECT_EQ(0, kDrop_Cascade);
    EXPECT_EQ(1, kDrop_Restrict);

    // Any other node, such as the "action" leaf of NO ACTION, is refused.
    test::TextRecognisers recognisers("NO ACTION");
    recognisers.Parser().referential_action();
    EXPECT_THROW(recognisers.TreeParser().drop_behavior(recognisers.Parser().getAST()), antlr::NoViableAltException);
}

} // namespace
} // namespace zsql
} // namespace qmx
