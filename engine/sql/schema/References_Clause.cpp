/*
 * Checks foreign keys and attaches them to their table. Preparation accepts one referencing column
 * and at most one referenced column, finds the referenced table and remembers it; MakeConstraint
 * later turns the clause into either a pointer target or a foreign key constraint, depending on
 * the column's type. In CREATE TABLE the table does not exist during preparation, so checks that
 * need its columns wait until MakeConstraint. The owning constraint supplies the table name first
 * and the table itself before execution.
 */
#include "engine/sql/schema/References_Clause.h"

#include "base/io/I_Stream.h"
#include "base/io/LinkProperties.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Tbl_Constraint.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFeatureNotSupported = 0xA000;  // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrFieldNotFound = 0x8050B;       // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrTableNotFound = 0x70503;       // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrLinkWrongTable = 0x81505;      // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrSqlSemantic = 0x55000;         // ERR_SQL_SEMANTIC_ERROR
constexpr uint32_t kErrObjectPtrBadSpec = 0x55501;    // ERR_OBJECTPTR_BAD_SPECIFICATION

constexpr uint16_t kSchemaChanged = 1;

// A missing list and an empty one both count as 0, so callers need no separate null test.
uint32_t CountOf(const smart_ptr<ColumnName_List>& names)
{
    return names ? names->get_Names()->get_Count() : 0;
}

// Positions run from 1 to CountOf; the list must not be null.
const String& NameAt(const ColumnName_List& names, uint32_t i)
{
    return *names.get_Names()->get_ItemAt(i);
}

// Never returns null. Warnings are off for the lookup only, so a missing column is reported once,
// by the exception.
smart_ptr<I_Field> FieldOrThrow(const I_TableEx& table, const String& name)
{
    smart_ptr<I_Field> field;
    {
        const WarningsOff quiet;
        field = table.get_Field(name);
    }
    if (!field)
        throw xFieldError(kErrFieldNotFound, name.c_str());
    return field;
}

} // namespace

Fld_References_Specification::Fld_References_Specification() = default;

Fld_References_Specification::~Fld_References_Specification() = default;

void Fld_References_Specification::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    environment.mQueryFlags |= kSchemaChanged;
}

void Fld_References_Specification::Dump(I_OStream& stream)
{
    // An empty table name means that no REFERENCES clause was read.
    if (mTableName.isEmpty())
        return;
    print(stream, "References");
    stream.IndentRight();
    print(stream, mTableName);
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    printIf(stream, mMatchFull ? 1 : 0, String("Match"));
    printIf(stream, mOnUpdate, String("OnUpdate"));
    printIf(stream, mOnDelete, String("OnDelete"));
    stream.IndentLeft();
}

Tbl_References_Specification::Tbl_References_Specification(EConstraintLevel level) : mLevel(level) {}

Tbl_References_Specification::~Tbl_References_Specification() = default;

// Both preparation entry points end here. They differ only in whether the referencing column can
// be looked up yet.
void Tbl_References_Specification::DoPreprocessSql(SqlEnvironment& environment, bool forAlter)
{
    // Refuses a missing list as well as a key over two or more columns.
    if (CountOf(mReferencingColumns) != 1)
        throw xFeatureError(kErrFeatureNotSupported, "Multiple field based constraint");
    const Fld_References_Specification& references = *mReferences;
    // Starts as the number of referenced columns written and is raised to 1 where leaving them out
    // is acceptable, so the single test further down decides every case.
    uint32_t written = CountOf(references.mColumns);
    const I_TableEx* target = mOwner ? mOwner->get_Table() : nullptr;
    // With a table at hand the column's type is known: an ObjectPtr column must name no referenced
    // column, any other must name exactly one. In CREATE TABLE, or when ALTER adds the column too,
    // the type is unknown, so an omitted column passes for now and MakeConstraint decides.
    if (target && !forAlter)
    {
        const String& column = NameAt(*mReferencingColumns, 1);
        if (FieldOrThrow(*target, column)->get_Type() == kTypeObjectPtr)
        {
            if (written != 0)
                throw xZSQL_Semantic(kErrObjectPtrBadSpec, column.c_str());
            written = 1;
        }
    }
    else if (written == 0)
        written = 1;
    // REFERENCES p(a, b) arrives with 2 and fails. REFERENCES p on an existing column that is not
    // an ObjectPtr arrives with 0 and fails too.
    if (written != 1)
        throw xZSQL_Semantic(kErrSqlSemantic);
    mReferences->PreprocessSql(environment);

    {
        const WarningsOff quiet;
        mReferencedTable = environment.mDatabase ? FindTableEx(environment.mDatabase->get_Tables(),
                                                               references.mTableName)
                                                 : smart_ptr<I_TableEx>();
    }
    if (!mReferencedTable)
    {
        // An unknown table is accepted only if it is the one being defined. For a table t with
        // REFERENCES t(id), the pointer stays null and id is not looked up until MakeConstraint.
        if (!mOwner || mOwner->get_TableName() != references.mTableName)
            throw xTableError(kErrTableNotFound, references.mTableName.c_str());
    }
    else
    {
        // Refused before the statement makes anything (a column, a table).
        if (IsCatalogueTable(*mReferencedTable))
            throw xLinkError(kErrLinkWrongTable, references.mTableName.c_str());
        // Runs at most once after the count test, and not at all when no column was written.
        for (uint32_t i = 1; i <= CountOf(references.mColumns); ++i)
            FieldOrThrow(*mReferencedTable, NameAt(*references.mColumns, i));
    }
    // Reached only when every check has passed.
    InvalidatePlanPool(environment);
}

void Tbl_References_Specification::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    MakeConstraint(environment);
    environment.mQueryFlags |= kSchemaChanged;
}

// The owner and its table must be set beforehand; both are used without a test.
void Tbl_References_Specification::MakeConstraint(SqlEnvironment&)
{
    I_TableEx& table = *mOwner->get_Table();
    // A null pointer from preparation stands for a self-reference, so the owner's table takes both
    // roles.
    const smart_ptr<I_TableEx> referenced = mReferencedTable ? mReferencedTable : smart_ptr<I_TableEx>(&table);
    const String& column = NameAt(*mReferencingColumns, 1);
    const smart_ptr<I_FieldEx> fieldEx = table.get_FieldEx(column);
    if (!fieldEx)
        throw xFieldError(kErrFieldNotFound, column.c_str());
    const smart_ptr<I_Field> field(fieldEx.get());
    const Fld_References_Specification& references = *mReferences;

    // An ObjectPtr column carries the reference itself: its target and deletion rule are set on
    // the field, and the method returns without creating a constraint.
    if (field->get_Type() == kTypeObjectPtr)
    {
        I_FldObjectPtr* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(IID_I_FldObjectPtr));
        if (!pointer)
            throw xFieldError(kErrFieldNotFound, column.c_str());
        pointer->put_OnDelete(references.mOnDelete);
        pointer->put_Target(smart_ptr<I_Table>(referenced.get()));
        // An unnamed constraint leaves the link name as it is.
        if (!mOwner->get_Name().isEmpty())
            if (I_Link* link = static_cast<I_Link*>(field->QueryInterface(IID_I_Link)))
                link->put_LinkName(mOwner->get_Name());
        return;
    }

    // Catches what preparation let through for a column whose type was unknown. In CREATE TABLE
    // the exception makes BuildOrDrop remove the new table.
    if (CountOf(references.mColumns) == 0)
        throw xZSQL_Semantic(kErrSqlSemantic);
    // For a self-reference this is the first check of the referenced column. It works for columns
    // written after the constraint as well, since all of them exist by now.
    const smart_ptr<I_Field> key = FieldOrThrow(*referenced, NameAt(*references.mColumns, 1));
    // The referenced field comes before the referencing one, and the deletion rule before the
    // update rule.
    const smart_ptr<I_PropertyContainer> properties =
        Create_ForeignKey_Properties(key, field, references.mOnDelete, references.mOnUpdate);
    // The constraint takes its temporary state from the table that holds it, not from the
    // referenced one.
    const smart_ptr<I_Constraint> constraint =
        CreateConstraint(smart_ptr<I_Table>(&table), mOwner->get_Name(), kConstraint_ForeignKey, mLevel,
                         table.get_IsTemporary(), properties);
    if (I_Constrainable* constraints = static_cast<I_Constrainable*>(table.QueryInterface(IID_I_Constrainable)))
        constraints->AddConstraint(constraint);
}

void Tbl_References_Specification::Dump(I_OStream& stream)
{
    // Without referencing columns there is no foreign key to show, and the clause is not touched.
    if (!mReferencingColumns)
        return;
    print(stream, "Foreign_Key");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mReferencingColumns.get()));
    print(stream, smart_ptr<I_Node>(mReferences.get()));
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
