// The ALTER TABLE actions on the table as a whole: ADD of table constraints (also
// what CREATE INDEX becomes), DROP PRIMARY KEY, DROP INDEX (also what DROP INDEX ...
// ON becomes), DROP CONSTRAINT and RENAME.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/schema/Node_AlterAction.h"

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

// Drops the table's primary-key constraint; a table without one is left as it is.
class Node_Alter_DropPrimary : public Node_AlterAction
{
public:
    Node_Alter_DropPrimary() = default;
    ~Node_Alter_DropPrimary() override;

    // Checks nothing; the statement does not call it.
    virtual void SemanticCheck(SqlEnvironment& environment);

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "drop primary key".
    void Dump(I_OStream& stream) override;
};

// The table's constraint of that name goes (a foreign key with its link); a table
// without one throws xConstraintError ERR_CONSTRAINT_BAD_NAME (0x2350B) with the
// table's name and the constraint name.
class Node_Alter_DropConstraint : public Node_AlterAction
{
public:
    explicit Node_Alter_DropConstraint(const String& name);
    ~Node_Alter_DropConstraint() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Drop Constraint", then the name.
    void Dump(I_OStream& stream) override;

    const String mName;
};

// RENAME [AS] name.
class Node_Alter_Rename : public Node_AlterAction
{
public:
    explicit Node_Alter_Rename(const String& name);
    ~Node_Alter_Rename() override;

    // A table or link of that name: xTableError ERR_TABLE_NAME_NOT_UNIQUE (0x70506).
    // A view of that name only hides the table.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Rename", then the new name.
    void Dump(I_OStream& stream) override;

    const String mName;
};

} // namespace zsql
} // namespace qmx
