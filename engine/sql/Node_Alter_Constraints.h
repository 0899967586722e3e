// The ALTER TABLE actions on a table's constraints and indexes: ADD of table
// constraints (also what CREATE INDEX becomes) and DROP INDEX (also what DROP INDEX
// ... ON becomes).
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/Node_AlterAction.h"

namespace qmx
{
namespace zsql
{

class Tbl_Constraint;

class Node_Alter_AddConstraints : public Node_AlterAction
{
public:
    explicit Node_Alter_AddConstraints(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints);
    ~Node_Alter_AddConstraints() override;

    // Each constraint with every check against the existing table.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Each constraint created in order (those made before a failing one stay), then
    // the schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "AddConstraints", then each constraint.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>> mConstraints;
};

// Drops the table's index of that name: its INDEX constraint and, for a unique
// index, the UNIQUE constraint of the same name. A table without either throws
// xIndexError ERR_INDEX_NOT_FOUND (0x83507) with the name.
class Node_Alter_DropIndex : public Node_AlterAction
{
public:
    explicit Node_Alter_DropIndex(const String& name);
    ~Node_Alter_DropIndex() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Drop Index", then the name.
    void Dump(I_OStream& stream) override;

    const String mName;
};

} // namespace zsql
} // namespace qmx
