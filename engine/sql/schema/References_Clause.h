// The REFERENCES clause and the FOREIGN KEY clause of CREATE TABLE and ALTER
// TABLE as the grammar reads them. Both are in-memory parts of one statement; nothing
// of them is stored as it is laid out here.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ColumnName_List;
class I_TableEx;

namespace zsql
{

class Tbl_Constraint_Reference;

// REFERENCES table [ ( columns ) ] [ MATCH FULL | PARTIAL ] [ ON DELETE ... ] [ ON
// UPDATE ... ]. The rules start as those of a clause that names none: RESTRICT.
class Fld_References_Specification : public SqlNode
{
public:
    Fld_References_Specification();
    ~Fld_References_Specification() override;

    // Only the schema-changed query flag; the foreign key is made by its owner.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // Nothing without a table; else "References", then one level deeper the table,
    // the columns and the non-zero "Match", "OnUpdate" and "OnDelete".
    void Dump(I_OStream& stream) override;

    String mTableName;
    // None when the clause names no columns: the referenced table's key is meant.
    smart_ptr<ColumnName_List> mColumns;
    // MATCH FULL, or no MATCH; false for MATCH PARTIAL. Stored and dumped only.
    bool mMatchFull = true;
    EOnUpdate mOnUpdate = kOnUpdate_Restrict;
    EOnDeletion mOnDelete = kOnDelete_Restrict;
};

// A foreign key: the referencing columns of the table being defined and their
// REFERENCES clause. The constraint node made from it becomes its owner.
class Tbl_References_Specification : public SqlNode
{
public:
    explicit Tbl_References_Specification(EConstraintLevel level);
    ~Tbl_References_Specification() override;

    EConstraintLevel get_Level() const { return mLevel; }
    void put_Level(EConstraintLevel level) { mLevel = level; }

    // The constraint that holds this clause; it outlives the clause's
    // use through it, so the back pointer holds no reference (null until set).
    Tbl_Constraint_Reference* get_Owner() const { return mOwner; }
    void put_Owner(Tbl_Constraint_Reference* owner) { mOwner = owner; }

    void PreprocessSql(SqlEnvironment& environment) override { DoPreprocessSql(environment, false); }
    void PreprocessSql_ForAlter(SqlEnvironment& environment) { DoPreprocessSql(environment, true); }
    // MakeConstraint, then the schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // On the owner's target table: an ObjectPtr column gets the referenced table as
    // its target, the deletion rule and the constraint's name as its link name; any
    // other column a foreign key to the referenced column (the table itself when it
    // refers to itself).
    void MakeConstraint(SqlEnvironment& environment);
    // "Foreign_Key", then one level deeper the referencing columns and the clause.
    void Dump(I_OStream& stream) override;

    smart_ptr<ColumnName_List> mReferencingColumns;
    smart_ptr<Fld_References_Specification> mReferences;

private:
    // `forAlter`: the referencing column comes with the same ALTER TABLE action.
    void DoPreprocessSql(SqlEnvironment& environment, bool forAlter);

    EConstraintLevel mLevel;
    Tbl_Constraint_Reference* mOwner = nullptr;
    // Found by preparation; none while the table refers to itself in its own CREATE.
    smart_ptr<I_TableEx> mReferencedTable;
};

} // namespace zsql
} // namespace qmx
