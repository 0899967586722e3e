// qmx::zsql::Tbl_Constraint and its kinds: the constraints of a CREATE TABLE or ALTER
// TABLE statement, whether written as table constraints or as column constraints, in
// the form the grammar builds them. Each keeps its name, its level and what it
// covers; they are checked and applied when the statement is prepared and executed.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/schema/I_Constraint.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{

class ENode_Pred;
class IndexColumn_List;

namespace zsql
{

class Tbl_References_Specification;

class Tbl_Constraint : public SqlNode
{
public:
    ~Tbl_Constraint() override;

    // Empty when the statement names none.
    const String& get_Name() const { return mName; }
    EConstraintLevel get_Level() const { return mLevel; }

protected:
    // `name`: the UTF-8 text of the statement, so a name is the same characters
    // whatever the process locale.
    Tbl_Constraint(const std::string& name, EConstraintLevel level);

private:
    const String mName;
    const EConstraintLevel mLevel;
};

// UNIQUE, PRIMARY KEY and INDEX: a constraint over columns, each with a prefix
// length (0 for the whole column).
class Tbl_Constraint_Columns : public Tbl_Constraint
{
public:
    ~Tbl_Constraint_Columns() override;

    const smart_ptr<IndexColumn_List>& get_Columns() const { return mColumns; }

protected:
    Tbl_Constraint_Columns(const std::string& name, const smart_ptr<IndexColumn_List>& columns,
                           EConstraintLevel level);

private:
    const smart_ptr<IndexColumn_List> mColumns;
};

class Tbl_Constraint_Unique final : public Tbl_Constraint_Columns
{
public:
    Tbl_Constraint_Unique(const std::string& name, const smart_ptr<IndexColumn_List>& columns, EConstraintLevel level)
        : Tbl_Constraint_Columns(name, columns, level)
    {
    }
};

class Tbl_Constraint_Primary final : public Tbl_Constraint_Columns
{
public:
    Tbl_Constraint_Primary(const std::string& name, const smart_ptr<IndexColumn_List>& columns, EConstraintLevel level)
        : Tbl_Constraint_Columns(name, columns, level)
    {
    }
};

class Tbl_Constraint_Index final : public Tbl_Constraint_Columns
{
public:
    Tbl_Constraint_Index(const std::string& name, const smart_ptr<IndexColumn_List>& columns, EConstraintLevel level)
        : Tbl_Constraint_Columns(name, columns, level)
    {
    }
};

class Tbl_Constraint_Check final : public Tbl_Constraint
{
public:
    Tbl_Constraint_Check(const std::string& name, const smart_ptr<ENode_Pred>& condition, EConstraintLevel level);
    ~Tbl_Constraint_Check() override;

    const smart_ptr<ENode_Pred>& get_Condition() const { return mCondition; }

private:
    const smart_ptr<ENode_Pred> mCondition;
};

// A foreign key. It becomes the owner of its specification.
class Tbl_Constraint_Reference final : public Tbl_Constraint
{
public:
    Tbl_Constraint_Reference(const std::string& name, const smart_ptr<Tbl_References_Specification>& specification,
                             EConstraintLevel level);
    ~Tbl_Constraint_Reference() override;

    const smart_ptr<Tbl_References_Specification>& get_Specification() const { return mSpecification; }

private:
    const smart_ptr<Tbl_References_Specification> mSpecification;
};

} // namespace zsql
} // namespace qmx
