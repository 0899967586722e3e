/*
 * Takes the constraints of a CREATE TABLE or ALTER TABLE through two stages. Preparing runs the
 * checks and then empties the plan pool; executing collects the creation properties and passes
 * them to CreateOnTable, which makes the engine constraint, attaches it and flags the schema
 * change. UNIQUE, PRIMARY KEY and INDEX share both stages and supply their check, kind and
 * property through virtual methods. CHECK has stages of its own, and a foreign key forwards both
 * to its references clause. The target table may still be null while preparing, which skips the
 * checks that need it, but column and CHECK constraints need it set before they execute.
 */
#include "engine/sql/schema/Tbl_Constraint.h"

#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/constraints/Constraint_Check.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/schema/fields/Method_SQL.h"

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlPlan.h"
#include "engine/sql/schema/References_Clause.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFeatureNotSupported = 0xA000;         // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrFieldNotFound = 0x8050B;              // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrConstraintNameNotUnique = 0x2350A;    // ERR_CONSTRAINT_NAME_NOT_UNIQUE
constexpr uint32_t kErrPrimaryKeyAlreadyDefined = 0x23509;   // ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED
constexpr uint32_t kErrFieldAlreadyUnique = 0x2350E;         // ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE
constexpr uint32_t kErrFieldAlreadyIndexed = 0x23510;        // ERR_CONSTRAINT_FIELD_ALREADY_INDEXED
constexpr uint32_t kErrInternal = 0x99000;                   // ERR_INTERNAL_ERROR

constexpr uint16_t kSchemaChanged = 1;

// Null when the table does not offer I_Constrainable; callers test for that and treat such a table
// as having no constraints.
const I_Constrainable* AsConstrainable(const I_TableEx& table)
{
    return static_cast<const I_Constrainable*>(table.QueryInterface(IID_I_Constrainable));
}

smart_ptr<I_Constraint> FindPrimaryKey(const I_TableEx& table)
{
    const I_Constrainable* constraints = AsConstrainable(table);
    if (!constraints)
        return smart_ptr<I_Constraint>();
    // Constraints are numbered from 1 up to and including the count. The first primary key found
    // ends the search.
    for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i)
    {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint && constraint->get_Kind() == kConstraint_PrimaryKey)
            return constraint;
    }
    return smart_ptr<I_Constraint>();
}

// The field of that name, looked up without warnings.
smart_ptr<I_Field> QuietField(const I_TableEx& table, const String& name)
{
    // Preparing only asks whether the field exists, so a missing one must not leave a warning
    // behind.
    const WarningsOff quiet;
    return table.get_Field(name);
}

} // namespace

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> MakeFieldsArray(const I_TableEx& table,
                                                                 const IndexColumn_List& columns)
{
    const NameArray& names = *columns.get_Names();
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> fields(
        new ArrayOfSmartPtrs<smart_ptr<I_Field>>(names.get_Count(), true));
    // Names are numbered from 1 and fields are added in the same order, so the first field belongs
    // to the first name. One unknown name abandons the whole array.
    for (uint32_t i = 1; i <= names.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx> field = table.get_FieldEx(*names.get_ItemAt(i));
        if (!field)
            throw xFieldError(kErrFieldNotFound);
        fields->AddItem(smart_ptr<I_Field>(field.get()));
    }
    return fields;
}

void InvalidatePlanPool(SqlEnvironment& environment)
{
    // An environment without an SQL database has no pool to empty, which is not an error.
    if (!environment.mSqlDatabase)
        return;
    if (SqlPlanPool* pool = environment.mSqlDatabase->get_PlansPool())
        pool->InvalidateAllPlans();
}

Tbl_Constraint::Tbl_Constraint(const std::string& name, EConstraintLevel level)
    : mName(toString(name)), mLevel(level)
{
}

Tbl_Constraint::~Tbl_Constraint() = default;

// The kind's DumpOn runs one level in and has to leave the indentation as it found it. For a
// UNIQUE constraint the name and "Unique_Constraint" stand at that level, with the column list one
// level deeper.
void Tbl_Constraint::Dump(I_OStream& stream)
{
    print(stream, "Table_Constraint");
    stream.IndentRight();
    print(stream, mName);
    DumpOn(stream);
    stream.IndentLeft();
}

void Tbl_Constraint::IsConstraintNameUnique() const
{
    if (mName.isEmpty() || !mTable)
        return;
    const I_Constrainable* constraints = AsConstrainable(*mTable);
    // Looks up by name among all constraints of the table, whatever their kind, so an index and a
    // CHECK cannot share a name.
    if (constraints && constraints->get_Constraint(mName))
        throw xConstraintError(kErrConstraintNameNotUnique, mName.c_str());
}

// The table must be set by now. Whether the constraint is temporary is taken from the table, not
// from the statement.
void Tbl_Constraint::CreateOnTable(SqlEnvironment& environment, EConstraintKind kind,
                                   const smart_ptr<I_PropertyContainer>& properties)
{
    const smart_ptr<I_Table> table(mTable);
    const smart_ptr<I_Constraint> constraint =
        CreateConstraint(table, mName, kind, mLevel, mTable->get_IsTemporary(), properties);
    if (I_Constrainable* constraints = static_cast<I_Constrainable*>(mTable->QueryInterface(IID_I_Constrainable)))
        constraints->AddConstraint(constraint);
    // ORed in so that flags set earlier survive, and done last so that an exception while making
    // or adding the constraint leaves the flag untouched.
    environment.mQueryFlags |= kSchemaChanged;
}

Tbl_Constraint_Columns::Tbl_Constraint_Columns(const std::string& name, const smart_ptr<IndexColumn_List>& columns,
                                               EConstraintLevel level)
    : Tbl_Constraint(name, level), mColumns(columns)
{
}

Tbl_Constraint_Columns::~Tbl_Constraint_Columns() = default;

// Reads the first name only, which is enough because DoPreprocessSql has refused any other count
// before the kind's check asks for it.
const String& Tbl_Constraint_Columns::get_ColumnName() const
{
    return *mColumns->get_Names()->get_ItemAt(1);
}

void Tbl_Constraint_Columns::DoPreprocessSql(SqlEnvironment& environment, bool forAlter)
{
    // Must come first: the checks below read item 1 of the list through get_ColumnName.
    if (!mColumns || mColumns->get_Names()->get_Count() != 1)
        throw xFeatureError(kErrFeatureNotSupported, "Multiple field based constraint");
    // When the same ALTER TABLE action adds the column, the table cannot answer for it yet, so the
    // kind's check and the name check are both passed over.
    if (!forAlter && get_Table())
    {
        CheckOnTable(*get_Table());
        IsConstraintNameUnique();
    }
    // Reached only when no check threw, so a refused constraint leaves the cached plans in place.
    InvalidatePlanPool(environment);
}

void Tbl_Constraint_Columns::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    // Names are resolved to fields here rather than while preparing, because a table being created
    // has no fields to find until then. A misspelt column therefore surfaces at this step as
    // ERR_FIELD_NOT_FOUND.
    properties->Add(MakeProperty(MakeFieldsArray(*get_Table(), *mColumns)));
    CreateOnTable(environment, get_Kind(), properties);
}

void Tbl_Constraint_Columns::DumpOn(I_OStream& stream)
{
    print(stream, get_DumpLabel());
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    stream.IndentLeft();
}

// Applies to field level alone. A column that is not found passes, and is left for MakeFieldsArray
// to report on execution.
void Tbl_Constraint_Unique::CheckOnTable(const I_TableEx& table) const
{
    if (get_Level() != kConstraintLevel_Field)
        return;
    const smart_ptr<I_Field> field = QuietField(table, get_ColumnName());
    if (field && field->get_Unique())
        throw xConstraintError(kErrFieldAlreadyUnique, get_ColumnName().c_str());
}

// Must agree with MakeProperty: the shared ExecuteSql hands the kind and the property to the same
// CreateConstraint call. The same holds for the primary key and index versions.
EConstraintKind Tbl_Constraint_Unique::get_Kind() const
{
    return kConstraint_Unique;
}

smart_ptr<I_Property> Tbl_Constraint_Unique::MakeProperty(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const
{
    return smart_ptr<I_Property>(new Prop_Unique(fields));
}

const char* Tbl_Constraint_Unique::get_DumpLabel() const
{
    return "Unique_Constraint";
}

// Unlike the unique and index checks this one runs at every level and ignores the column, since a
// table with any primary key refuses another.
void Tbl_Constraint_Primary::CheckOnTable(const I_TableEx& table) const
{
    const smart_ptr<I_Constraint> existing = FindPrimaryKey(table);
    if (!existing)
        return;
    const String ownName = get_Name().isEmpty() ? String("[AUTO GENERATED]") : get_Name();
    throw xConstraintError(kErrPrimaryKeyAlreadyDefined, table.get_Name().c_str(), ownName.c_str(),
                           existing->get_Name().c_str());
}

EConstraintKind Tbl_Constraint_Primary::get_Kind() const
{
    return kConstraint_PrimaryKey;
}

smart_ptr<I_Property> Tbl_Constraint_Primary::MakeProperty(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const
{
    return smart_ptr<I_Property>(new Prop_PrimaryKey(fields));
}

const char* Tbl_Constraint_Primary::get_DumpLabel() const
{
    return "Primary_Constraint";
}

// Same pattern as the unique check, but it asks whether the field is indexed at all.
void Tbl_Constraint_Index::CheckOnTable(const I_TableEx& table) const
{
    if (get_Level() != kConstraintLevel_Field)
        return;
    const smart_ptr<I_Field> field = QuietField(table, get_ColumnName());
    if (field && field->get_Indexed())
        throw xConstraintError(kErrFieldAlreadyIndexed, get_ColumnName().c_str());
}

EConstraintKind Tbl_Constraint_Index::get_Kind() const
{
    return kConstraint_Index;
}

smart_ptr<I_Property> Tbl_Constraint_Index::MakeProperty(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields) const
{
    return smart_ptr<I_Property>(new Prop_Indexed(fields));
}

const char* Tbl_Constraint_Index::get_DumpLabel() const
{
    return "Index_Constraint";
}

Tbl_Constraint_Check::Tbl_Constraint_Check(const std::string& name, const smart_ptr<ENode_Pred>& condition,
                                           EConstraintLevel level, const std::string& text)
    : Tbl_Constraint(name, level), mCondition(condition), mText(toString(text))
{
}

Tbl_Constraint_Check::~Tbl_Constraint_Check() = default;

void Tbl_Constraint_Check::PreprocessSql(SqlEnvironment& environment)
{
    IsConstraintNameUnique();
    if (get_Table() && get_Level() == kConstraintLevel_Field && mCondition)
    {
        const I_TableEx& table = *get_Table();
        bool dependsOnOne = false;
        // Walks the table's fields and throws at the second one the condition depends on. With
        // fields a and b, CHECK (a > 0) sets the flag at a and passes, while CHECK (a > b) sets it
        // at a and throws at b. A condition that reads no field passes too.
        for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        {
            if (!mCondition->DependOn(smart_ptr<const I_Field>(table.get_Field(i).get())))
                continue;
            if (dependsOnOne)
                throw xInternalError(kErrInternal);
            dependsOnOne = true;
        }
    }
    InvalidatePlanPool(environment);
}

void Tbl_Constraint_Check::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The table's fields are needed for this, so it waits until execution, when the table exists.
    const smart_ptr<I_ENode> condition = BindToTable(*get_Table(), smart_ptr<I_ENode>(mCondition.get()));
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Check(condition)));
    // Without text the property is left out altogether rather than stored empty.
    if (!mText.isEmpty())
        properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"ConstrExpression"), mText)));
    CreateOnTable(environment, kConstraint_Check, properties);
}

void Tbl_Constraint_Check::DumpOn(I_OStream& stream)
{
    print(stream, "Check_Constraint");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mCondition.get()));
    stream.IndentLeft();
}

Tbl_Constraint_Reference::Tbl_Constraint_Reference(const std::string& name,
                                                   const smart_ptr<Tbl_References_Specification>& clause,
                                                   EConstraintLevel level)
    : Tbl_Constraint(name, level), mSpecification(clause)
{
    // The clause keeps a plain pointer back to this constraint, which is why the destructor has to
    // clear it.
    if (mSpecification)
        mSpecification->put_Owner(this);
}

void Tbl_Constraint_Reference::PreprocessSql(SqlEnvironment& environment)
{
    IsConstraintNameUnique();
    // The clause has to know its level before it is prepared on the next line.
    mSpecification->put_Level(get_Level());
    mSpecification->PreprocessSql(environment);
    InvalidatePlanPool(environment);
}

// Differs from PreprocessSql only in the clause method it calls; the name check is made in both
// cases.
void Tbl_Constraint_Reference::PreprocessSql_ForAlter(SqlEnvironment& environment)
{
    IsConstraintNameUnique();
    mSpecification->put_Level(get_Level());
    mSpecification->PreprocessSql_ForAlter(environment);
    InvalidatePlanPool(environment);
}

// CreateOnTable is not used on this path, so creating the key and recording the schema change are
// up to the clause.
void Tbl_Constraint_Reference::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    mSpecification->ExecuteSql(environment, explain);
}

void Tbl_Constraint_Reference::DumpOn(I_OStream& stream)
{
    print(stream, "TableReference_Constraint");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mSpecification.get()));
    stream.IndentLeft();
}

// The owner is compared first because another constraint may have taken over the clause since, and
// its pointer must be left alone.
Tbl_Constraint_Reference::~Tbl_Constraint_Reference()
{
    // The clause may be held elsewhere after its owner is gone.
    if (mSpecification && mSpecification->get_Owner() == this)
        mSpecification->put_Owner(nullptr);
}

} // namespace zsql
} // namespace qmx
