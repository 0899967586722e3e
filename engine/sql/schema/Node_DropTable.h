// DROP TABLE [IF EXISTS] name [CASCADE | RESTRICT]: qmx::zsql::Node_DropTable. The
// checks run when the statement is prepared, before anything changes: under RESTRICT
// a table that owns any link is refused; otherwise the foreign keys that other tables
// hold on the links of values the table owns are collected, and dropped from their
// tables right before the table itself.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/schema/DropBehavior.h"

namespace qmx
{

class I_Constraint;

namespace zsql
{

class Node_DropTable : public SqlNode
{
public:
    Node_DropTable(const String& name, EDropBehavior behavior, bool ifExists);
    ~Node_DropTable() override;

    // A missing table is nothing to do with IF EXISTS and xTableError
    // ERR_TABLE_NOT_FOUND (0x70503) with the name without it. RESTRICT and a link
    // the table owns: xConstraintError ERR_CONSTRAINT_RESTRICT_VIOLATION (0x23001).
    // Empties the plan pool when there is a table.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The collected constraints dropped in order, then the table; the schema-changed
    // query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "DropTable", then the name, "DropBehavior" (always) and "IfExists" when set.
    void Dump(I_OStream& stream) override;

    const String mName;
    const EDropBehavior mDropBehavior;
    // Null until preparation finds a dependent constraint.
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Constraint>>> mDependentConstraints;
    const bool mIfExists;
};

} // namespace zsql
} // namespace qmx
