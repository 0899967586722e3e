// qmx::zsql::Tbl_Constraint and its kinds: the constraints of a CREATE TABLE or ALTER
// TABLE statement, whether written as table constraints or as column constraints, in
// the form the grammar builds them. Each keeps its name, its level and what it
// covers; they are checked and applied when the statement is prepared and executed.
#pragma once

#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Pred;
class I_Field;
class I_Property;
class I_PropertyContainer;
class I_TableEx;
class IndexColumn_List;

namespace zsql
{

class SqlEnvironment;
class Tbl_References_Specification;

// Every plan of the database's plan pool destroyed, when there is a pool: a schema
// statement being prepared leaves no plan that was made against the old schema.
void InvalidatePlanPool(SqlEnvironment& environment);

// The table's fields named by the list, in its order (get_FieldEx); a name without a
// field throws xFieldError ERR_FIELD_NOT_FOUND (0x8050B).
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> MakeFieldsArray(const I_TableEx& table,
                                                                 const IndexColumn_List& columns);

class Tbl_Constraint : public SqlNode
{
public:
    ~Tbl_Constraint() override;

    // Empty when the statement names none.
    const String& get_Name() const { return mName; }
    EConstraintLevel get_Level() const { return mLevel; }

    // The target table, set by the owning statement; not owned (null until set).
    I_TableEx* get_Table() const { return mTable; }
    void put_Table(I_TableEx* table) { mTable = table; }
    // The name of the table being created, by which a foreign key recognises a
    // reference to it.
    const String& get_TableName() const { return mTableName; }
    void put_TableName(const String& name) { mTableName = name; }

    // "Table_Constraint", then one level deeper the name and the kind's DumpOn.
    void Dump(I_OStream& stream) override;
    // The kind's line, then one level deeper its member.
    virtual void DumpOn(I_OStream& stream) = 0;
    // The checks for a constraint whose columns the same ALTER TABLE action adds:
    // those that need the fields are left out.
    virtual void PreprocessSql_ForAlter(SqlEnvironment& environment) = 0;

    // A name already used by a constraint of the target table throws
    // xConstraintError ERR_CONSTRAINT_NAME_NOT_UNIQUE (0x2350A); without a name or a
    // table nothing is checked.
    void IsConstraintNameUnique() const;

protected:
    // `name`: the UTF-8 text of the statement, so a name is the same characters
    // whatever the process locale.
    Tbl_Constraint(const std::string& name, EConstraintLevel level);

    // CreateConstraint on the target table with the kind and the properties, then
    // AddConstraint, then the schema-changed query flag.
    void CreateOnTable(SqlEnvironment& environment, EConstraintKind kind,
                       const smart_ptr<I_PropertyContainer>& properties);

private:
    I_TableEx* mTable = nullptr;
    const String mName;
    const EConstraintLevel mLevel;
    String mTableName;
};

// UNIQUE, PRIMARY KEY and INDEX: a constraint over columns, each with a prefix
// length (0 for the whole column).
class Tbl_Constraint_Columns : public Tbl_Constraint
{
public:
    ~Tbl_Constraint_Columns() override;

    const smart_ptr<IndexColumn_List>& get_Columns() const { return mColumns; }

    void PreprocessSql(SqlEnvironment& environment) override { DoPreprocessSql(environment, false); }
    void PreprocessSql_ForAlter(SqlEnvironment& environment) override { DoPreprocessSql(environment, true); }
    // Creates the engine constraint over the listed field.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void DumpOn(I_OStream& stream) override;

protected:
    Tbl_Constraint_Columns(const std::string& name, const smart_ptr<IndexColumn_List>& columns,
                           EConstraintLevel level);

    // One column only (xFeatureError ERR_FEATURE_NOT_SUPPORTED 0xA000, "Multiple field
    // based constraint"), then, not for ALTER and with a table, the kind's check and
    // the name check; empties the plan pool.
    void DoPreprocessSql(SqlEnvironment& environment, bool forAlter);
    // The kind's own check against the existing table.
    virtual void CheckOnTable(const I_TableEx& table) const = 0;
    virtual EConstraintKind get_Kind() const = 0;
    // The creation property over the fields.
    virtual smart_ptr<I_Property> MakeProperty(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const = 0;
    virtual const char* get_DumpLabel() const = 0;
    const String& get_ColumnName() const;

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

private:
    void CheckOnTable(const I_TableEx& table) const override;
    EConstraintKind get_Kind() const override;
    smart_ptr<I_Property> MakeProperty(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const override;
    const char* get_DumpLabel() const override;
};

class Tbl_Constraint_Primary final : public Tbl_Constraint_Columns
{
public:
    Tbl_Constraint_Primary(const std::string& name, const smart_ptr<IndexColumn_List>& columns, EConstraintLevel level)
        : Tbl_Constraint_Columns(name, columns, level)
    {
    }

private:
    void CheckOnTable(const I_TableEx& table) const override;
    EConstraintKind get_Kind() const override;
    smart_ptr<I_Property> MakeProperty(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const override;
    const char* get_DumpLabel() const override;
};

class Tbl_Constraint_Index final : public Tbl_Constraint_Columns
{
public:
    Tbl_Constraint_Index(const std::string& name, const smart_ptr<IndexColumn_List>& columns, EConstraintLevel level)
        : Tbl_Constraint_Columns(name, columns, level)
    {
    }

private:
    void CheckOnTable(const I_TableEx& table) const override;
    EConstraintKind get_Kind() const override;
    smart_ptr<I_Property> MakeProperty(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const override;
    const char* get_DumpLabel() const override;
};

// CHECK (condition). The condition is bound to the target table's fields when the
// constraint is made, since CREATE TABLE makes its table only then; its text, when
// known, goes with it to the table, which stores it.
class Tbl_Constraint_Check final : public Tbl_Constraint
{
public:
    // `text`: the condition's UTF-8 text, empty when not known.
    Tbl_Constraint_Check(const std::string& name, const smart_ptr<ENode_Pred>& condition, EConstraintLevel level,
                         const std::string& text = std::string());
    ~Tbl_Constraint_Check() override;

    const smart_ptr<ENode_Pred>& get_Condition() const { return mCondition; }
    const String& get_Text() const { return mText; }

    // The name check; with a table, a level-0 condition may read one of its fields
    // only (xZSQLException ERR_INTERNAL_ERROR 0x99000); empties the plan pool.
    void PreprocessSql(SqlEnvironment& environment) override;
    void PreprocessSql_ForAlter(SqlEnvironment& environment) override { PreprocessSql(environment); }
    // Binds the condition to the table (a name without a field throws the binding's
    // error) and creates the engine constraint with it and the text; the table tests
    // its existing records.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void DumpOn(I_OStream& stream) override;

private:
    const smart_ptr<ENode_Pred> mCondition;
    const String mText;
};

// A foreign key. It becomes the owner of its clause.
class Tbl_Constraint_Reference final : public Tbl_Constraint
{
public:
    Tbl_Constraint_Reference(const std::string& name, const smart_ptr<Tbl_References_Specification>& clause,
                             EConstraintLevel level);
    ~Tbl_Constraint_Reference() override;

    const smart_ptr<Tbl_References_Specification>& get_Specification() const { return mSpecification; }

    void PreprocessSql(SqlEnvironment& environment) override;
    void PreprocessSql_ForAlter(SqlEnvironment& environment) override;
    // The clause makes the foreign key.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void DumpOn(I_OStream& stream) override;

private:
    const smart_ptr<Tbl_References_Specification> mSpecification;
};

} // namespace zsql
} // namespace qmx
