/*
 * Checks what the walk makes of a FOREIGN KEY constraint: its columns, the REFERENCES clause with
 * match kind and rules, and the link from that clause back to its constraint. Whole constraints
 * are walked from text and compared as one description string, while the ownership tests look at
 * the nodes themselves. The last test runs the referential action rule alone, through the parser
 * and then the tree parser.
 */
#include <string>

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

using ForeignKeyWalk = test::ExprTest;

TEST_F(ForeignKeyWalk, ReferencesClauseGivesTableColumnsMatchAndRules)
{
    // U and D carry the numbers of the update and delete rules, so U2 D1 is CASCADE on update and
    // SET NULL on delete. An unwritten rule is 3, the same as NO ACTION, and an unwritten match is
    // full.
    const struct
    {
        const char* text;
        const char* constraints;
    } cases[] = {
        {"FOREIGN KEY (a) REFERENCES t", "Foreign '' L0 [a] t [] full U3 D3"},
        {"FOREIGN KEY (a, b) REFERENCES t (p, q) MATCH PARTIAL ON UPDATE CASCADE ON DELETE SET NULL",
         "Foreign '' L0 [a,b] t [p,q] partial U2 D1"},
        {"FOREIGN KEY (a) REFERENCES t MATCH FULL", "Foreign '' L0 [a] t [] full U3 D3"},
        // Either order of the two rules gives the same clause.
        {"FOREIGN KEY (a) REFERENCES t ON DELETE CASCADE ON UPDATE SET DEFAULT", "Foreign '' L0 [a] t [] full U4 D2"},
        {"FOREIGN KEY (a) REFERENCES t ON UPDATE SET DEFAULT ON DELETE CASCADE", "Foreign '' L0 [a] t [] full U4 D2"},
        {"FOREIGN KEY (a) REFERENCES t ON DELETE NO ACTION", "Foreign '' L0 [a] t [] full U3 D3"},
        {"FOREIGN KEY (a) REFERENCES t ON DELETE RESTRICT", "Foreign '' L0 [a] t [] full U3 D3"},
        {"FOREIGN KEY (a) REFERENCES t ON UPDATE SET NULL", "Foreign '' L0 [a] t [] full U1 D3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.constraints, DescribeConstraints(*WalkTableConstraint(c.text)));
    }
}

// The constraint node is the owner of its clause; the clause keeps
// the constraint level it was made with.
TEST_F(ForeignKeyWalk, ConstraintOwnsItsSpecification)
{
    const smart_ptr<ConstraintList> constraints = WalkTableConstraint("FOREIGN KEY (a) REFERENCES t");
    // The cast to a reference throws on another constraint type, which ends the test before the
    // clause is read.
    const auto& reference = dynamic_cast<Tbl_Constraint_Reference&>(*constraints->get_ItemAt(1));
    EXPECT_EQ(&reference, reference.get_Specification()->get_Owner());
    EXPECT_EQ(kConstraintLevel_Field, reference.get_Specification()->get_Level());
}

// A clause held after its constraint is gone names no owner.
TEST_F(ForeignKeyWalk, SpecificationOutlivingItsConstraintHasNoOwner)
{
    const smart_ptr<Tbl_References_Specification> clause(
        new Tbl_References_Specification(kConstraintLevel_Field));
    {
        // The inner block ends the constraint's life while `clause` is still held outside. The
        // link back must be cleared then, or it would point at a destroyed node.
        const smart_ptr<Tbl_Constraint> constraint =
            make_tbl_constraint_reference("fk", clause, kConstraintLevel_Field);
        EXPECT_EQ(constraint.get(), clause->get_Owner());
    }
    EXPECT_EQ(nullptr, clause->get_Owner());
}

TEST_F(ForeignKeyWalk, ReferentialActionNumbers)
{
    // RESTRICT and NO ACTION share number 3, so later stages cannot tell them apart.
    const struct
    {
        const char* text;
        int32_t rule;
    } cases[] = {{"SET NULL", 1}, {"CASCADE", 2}, {"RESTRICT", 3}, {"NO ACTION", 3}, {"SET DEFAULT", 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        test::TextRecognisers recognisers(c.text);
        // The parser rule has to run first: getAST returns the tree that it leaves behind.
        recognisers.Parser().referential_action();
        EXPECT_EQ(c.rule, recognisers.TreeParser().referential_action(recognisers.Parser().getAST()));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
