// The REFERENCES clause and the FOREIGN KEY specification of CREATE TABLE and ALTER
// TABLE as the grammar reads them. Both are in-memory parts of one statement; nothing
// of them is stored as it is laid out here.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/Node.h"
#include "engine/schema/I_Constraint.h"

namespace qmx
{

class ColumnName_List;

namespace zsql
{

class Tbl_Constraint_Reference;

// REFERENCES table [ ( columns ) ] [ MATCH FULL | PARTIAL ] [ ON DELETE ... ] [ ON
// UPDATE ... ]. The rules start as those of a clause that names none: RESTRICT.
class Fld_References_Specification : public Node
{
public:
    Fld_References_Specification();
    ~Fld_References_Specification() override;

    String mTableName;
    // None when the clause names no columns: the referenced table's key is meant.
    smart_ptr<ColumnName_List> mColumns;
    // MATCH FULL, or no MATCH; false for MATCH PARTIAL.
    bool mMatchFull = true;
    EOnUpdate mOnUpdate = kOnUpdate_Restrict;
    EOnDeletion mOnDelete = kOnDelete_Restrict;
};

// A foreign key: the referencing columns of the table being defined and their
// REFERENCES clause. The constraint node made from it becomes its owner.
class Tbl_References_Specification : public Node
{
public:
    explicit Tbl_References_Specification(EConstraintLevel level);
    ~Tbl_References_Specification() override;

    EConstraintLevel get_Level() const { return mLevel; }

    // The constraint that holds this specification; it outlives the specification's
    // use through it, so the back pointer holds no reference (null until set).
    Tbl_Constraint_Reference* get_Owner() const { return mOwner; }
    void put_Owner(Tbl_Constraint_Reference* owner) { mOwner = owner; }

    smart_ptr<ColumnName_List> mReferencingColumns;
    smart_ptr<Fld_References_Specification> mReferences;

private:
    const EConstraintLevel mLevel;
    Tbl_Constraint_Reference* mOwner = nullptr;
};

} // namespace zsql
} // namespace qmx
