// The constraints a walk appended, written out compactly so that tables of cases can
// compare them:
//   Primary 'c1' L1 (a,0)             UNIQUE, PRIMARY KEY, INDEX: name, level, pairs
//   Check '' L0 Cmp5(a,0)             CHECK: the condition as DescribePredicate writes it
//   Foreign '' L0 [a] t [x] full U3 D2
//       FOREIGN KEY: referencing columns, table, referenced columns, MATCH kind and the
//       ON UPDATE and ON DELETE rules
// Constraints are separated by "; ".
#pragma once

#include <antlr/ASTFactory.hpp>

#include <string>

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/References_Clause.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace test
{

inline std::string DescribeNames(const Name_List* list)
{
    std::string text = "[";
    if (list)
        for (uint32_t i = 1; i <= list->get_Names()->get_Count(); ++i)
            text += (i > 1 ? "," : "") + Narrow(*list->get_Names()->get_ItemAt(i));
    return text + "]";
}

inline std::string DescribeConstraint(const zsql::Tbl_Constraint& constraint)
{
    const std::string head = "'" + Narrow(constraint.get_Name()) + "' L" + std::to_string(constraint.get_Level());
    if (const auto* keys = dynamic_cast<const zsql::Tbl_Constraint_Columns*>(&constraint))
    {
        std::string kind = dynamic_cast<const zsql::Tbl_Constraint_Unique*>(keys)    ? "Unique "
                           : dynamic_cast<const zsql::Tbl_Constraint_Primary*>(keys) ? "Primary "
                                                                                     : "Index ";
        std::string text = kind + head + " ";
        const IndexColumn_List& columns = *keys->get_Columns();
        for (uint32_t i = 1; i <= columns.get_Lengths()->get_Count(); ++i)
            text += "(" + Narrow(*columns.get_Names()->get_ItemAt(i)) + "," +
                    std::to_string(columns.get_Lengths()->get_ItemAt(i)) + ")";
        return text;
    }
    if (const auto* check = dynamic_cast<const zsql::Tbl_Constraint_Check*>(&constraint))
        return "Check " + head + " " + DescribePredicate(check->get_Condition().get());
    const auto& reference = dynamic_cast<const zsql::Tbl_Constraint_Reference&>(constraint);
    const zsql::Tbl_References_Specification& clause = *reference.get_Specification();
    const zsql::Fld_References_Specification& references = *clause.mReferences;
    return "Foreign " + head + " " + DescribeNames(clause.mReferencingColumns.get()) + " " +
           Narrow(references.mTableName) + " " + DescribeNames(references.mColumns.get()) +
           (references.mMatchFull ? " full" : " partial") + " U" + std::to_string(references.mOnUpdate) + " D" +
           std::to_string(references.mOnDelete);
}

inline std::string DescribeConstraints(const zsql::ConstraintList& constraints)
{
    std::string text;
    for (uint32_t i = 1; i <= constraints.get_Count(); ++i)
        text += (i > 1 ? "; " : "") + DescribeConstraint(*constraints.get_ItemAt(i));
    return text;
}

inline smart_ptr<zsql::ConstraintList> NewConstraintList()
{
    return smart_ptr<zsql::ConstraintList>(new zsql::ConstraintList(10, true));
}

// Constraints stand in an element list of CREATE TABLE, where the ')' or ',' after
// them ends them: the texts are parsed with a ')' after them.

// The constraints that the table constraint of the text gives.
inline smart_ptr<zsql::ConstraintList> WalkTableConstraint(const std::string& text)
{
    TextRecognisers recognisers(text + ")");
    recognisers.Parser().table_constraint_definition();
    recognisers.Parser().match(zsql::ZSQLTokenTypes::RPAREN);
    recognisers.Parser().match(antlr::Token::EOF_TYPE);
    const smart_ptr<zsql::ConstraintList> constraints = NewConstraintList();
    recognisers.TreeParser().table_constraint_definition(recognisers.Parser().getAST(), constraints);
    return constraints;
}

// What the column constraints of the text do to the column "a" and the list.
struct WalkedColumn
{
    smart_ptr<zsql::Node_FieldDef> field;
    smart_ptr<zsql::ConstraintList> constraints;
};

inline WalkedColumn WalkColumnConstraints(const std::string& text, const char* column = "a")
{
    TextRecognisers recognisers(text + ")");
    recognisers.Parser().column_constraint_definition();
    recognisers.Parser().match(zsql::ZSQLTokenTypes::RPAREN);
    recognisers.Parser().match(antlr::Token::EOF_TYPE);
    WalkedColumn walked{smart_ptr<zsql::Node_FieldDef>(new zsql::Node_FieldDef()), NewConstraintList()};
    walked.field->mName = toString(column);
    recognisers.TreeParser().column_constraint_definition(recognisers.Parser().getAST(), walked.field,
                                                          walked.constraints);
    return walked;
}

} // namespace test
} // namespace qmx
