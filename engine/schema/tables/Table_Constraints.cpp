// How a qmx::Table keeps its constraints: the array sorted by kind, their making,
// appending, adding to the catalogue and dropping, and the two maps between user
// field positions and constraint positions that tell an update which constraints it
// concerns.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/catalogue/TreeProperties.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/schema/fields/Method_SQL.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrPrimaryKeyAlreadyDefined = 0x23509; // ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED
constexpr uint32_t kErrConstraintNameNotUnique = 0x2350A;  // ERR_CONSTRAINT_NAME_NOT_UNIQUE
constexpr uint32_t kErrConstraintBadName = 0x2350B;        // ERR_CONSTRAINT_BAD_NAME
// First capacity of the constraint array, and of a map that has no fields or constraints to hold
// yet.
constexpr uint32_t kConstraintCapacity = 16;
// Entries made at open or replaced for being too small keep room for this many more.
constexpr uint32_t kMapSpare = 15;

// Gives null for a constraint that has no part to store in the schema; the callers test for it and
// then leave the catalogue alone.
I_SchemaStorable_Impl* SchemaPartOf(I_Constraint& constraint)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(&constraint);
}

} // namespace

// ---- The array ----

smart_ptr<I_Constraint> Table::get_Constraint(uint16_t position) const
{
    // Positions count from 1, so 0 is as much out of range as a position past the end; both give
    // null.
    if (position == 0 || position > mConstraints->get_Count())
        return smart_ptr<I_Constraint>();
    return mConstraints->get_ItemAt(position);
}

smart_ptr<I_Constraint> Table::get_Constraint(const String& name) const
{
    return FindConstraintByName(*mConstraints, name, nullptr);
}

// Looks at position 1 alone: the array is sorted by kind with the primary key in front, and
// CheckPrimaryKey refuses a second one. A change to the sort order would break this.
smart_ptr<I_Constraint> Table::get_PrimaryKey() const
{
    const smart_ptr<I_Constraint> first = get_Constraint(1);
    return first && first->get_Kind() == kConstraint_PrimaryKey ? first : smart_ptr<I_Constraint>();
}

smart_ptr<I_Constraint> Table::CreateConstraint(const UChar* name, EConstraintKind kind, bool temporary,
                                                smart_ptr<const I_PropertyContainer> properties)
{
    // The qmx:: prefix is needed because the member of the same name hides the free function.
    const smart_ptr<I_Constraint> constraint = qmx::CreateConstraint(smart_ptr<I_Table>(this), String(name), kind,
                                                                     kConstraintLevel_Table, temporary, properties);
    AddConstraint(constraint);
    mStatistics.Increment(Table_Statistics::kCreateConstraint);
    return constraint;
}

// Rebuilds a constraint from its catalogue item without adding it to the array. The result is null
// without a schema, for a foreign key, and for a check whose condition cannot be rebuilt.
smart_ptr<I_Constraint> Table::CreateConstraintInstance(uint32_t itemId, String& name)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return smart_ptr<I_Constraint>();
    const smart_ptr<I_Database> database = get_Database();
    const CatalogueItem item(*schema, database.get(), itemId);
    const EConstraintKind kind =
        static_cast<EConstraintKind>(item.Number(kSysItem_ConstraintKind, kConstraint_PrimaryKey, kConstraint_Index));
    const EConstraintLevel level = static_cast<EConstraintLevel>(
        item.Number(kSysItem_ConstraintLevel, kConstraintLevel_Field, kConstraintLevel_Table));
    if (kind == kConstraint_Check)
        return RebuildCheckConstraint(itemId, name, level);
    // A foreign key has no item of its own to be rebuilt from; AddConstraint stores it through its
    // link.
    if (kind == kConstraint_ForeignKey)
        return smart_ptr<I_Constraint>();
    const smart_ptr<I_FieldEx> field = item.Field(kSysItem_ConstrFieldID, *this);
    return CreateFieldConstraint(smart_ptr<I_Table>(this), name, kind, level, get_IsTemporary(), field.get());
}

// Parses the stored text and binds it to this table's fields. Empty text, a parse without a result
// and an xException all end in the same way, with a warning and a null result, so the caller can
// go on without this constraint. Other exceptions pass through.
smart_ptr<I_Constraint> Table::RebuildCheckConstraint(uint32_t itemId, const String& name, EConstraintLevel level)
{
    const String text = get_Schema()->GetLongProperty(itemId, kSysItem_ConstrExpression);
    smart_ptr<I_ENode> condition;
    if (!text.isEmpty())
    {
        try
        {
            condition = ParseCommand(mDatabase, text.c_str());
            if (condition)
                condition = BindToTable(*this, condition);
        }
        catch (const xException&)
        {
            // A field the condition reads is gone: the warning below tells so.
            condition = nullptr;
        }
    }
    if (!condition)
    {
        String warning(u"Check constraint '");
        warning << name << String(u"' of table '") << mName << String(u"' is not rebuilt and not enforced.");
        LogWarning("Constraint", warning.c_str(), true);
        return smart_ptr<I_Constraint>();
    }
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    // The new constraint gets both forms: the bound condition and the source text it was parsed
    // from.
    properties->Add(smart_ptr<I_Property>(new Prop_Check(condition)));
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"ConstrExpression"), text)));
    return qmx::CreateConstraint(smart_ptr<I_Table>(this), name, kConstraint_Check, level, get_IsTemporary(),
                                 properties);
}

void Table::AppendConstraint(smart_ptr<I_Constraint> constraint)
{
    // Throws before the array is touched, so a refused constraint leaves the table's array and
    // maps as they were.
    CheckConstraintForAppend(*constraint);
    if (!mConstraintsUsable)
        return;
    AddConstraintSorted(*mConstraints, constraint);
    // The maps hold positions, and a sorted insert shifts those behind it: a constraint put in at
    // 2 moves the old 2 to 3, and bits from before would name the wrong one.
    ResetConstraintMaps();
    constraint->FinishInitSelf();
}

void Table::CheckConstraintForAppend(I_Constraint& constraint)
{
    // Comes first because the name check may give the constraint a name; a refused second primary
    // key is left unchanged.
    CheckPrimaryKey(constraint);
    CheckConstraintName(constraint);
}

void Table::CheckPrimaryKey(I_Constraint& constraint)
{
    const smart_ptr<I_Constraint> existing = get_PrimaryKey();
    if (existing && constraint.get_Kind() == kConstraint_PrimaryKey)
        throw xConstraintError(kErrPrimaryKeyAlreadyDefined, mName.c_str(), constraint.get_Name().c_str(),
                               existing->get_Name().c_str());
}

void Table::CheckConstraintName(I_Constraint& constraint)
{
    // A generated name is stored in the constraint itself and then goes through the same
    // uniqueness test as a given one.
    if (constraint.get_Name().isEmpty())
        constraint.put_Name(MakeUniqueConstraintName(*this, constraint));
    if (!get_IsConstraintNameUnique(constraint.get_Name()))
        throw xConstraintError(kErrConstraintNameNotUnique, constraint.get_Name().c_str());
}

// Puts a constraint into effect through OnAddToOwner and then stores it. Without an open database
// it does neither and returns quietly.
void Table::AddConstraint(smart_ptr<I_Constraint> constraint)
{
    const smart_ptr<I_Database> database = get_Database();
    if (!constraint || !database || !database->get_IsOpen())
        return;
    if (!get_DbOpening())
    {
        try
        {
            constraint->OnAddToOwner();
        }
        catch (...)
        {
            // Whatever stopped it, a constraint that did not take effect must not stay.
            const uint32_t position = mConstraints->FindIndex(constraint);
            // OnAddToOwner can fail before or after the constraint got into the array; 0 means it
            // is not there. Nothing has been stored yet at this point, so taking it out of the
            // array and resetting the maps is enough before the exception goes on.
            if (position != 0)
            {
                mConstraints->RemoveItemAt(position);
                ResetConstraintMaps();
            }
            throw;
        }
    }
    // Temporary constraints take effect but are not written to the catalogue.
    if (constraint->get_IsTemporary() || !mConstraintsUsable)
        return;
    I_SchemaStorable_Impl* schemaPart = SchemaPartOf(*constraint);
    if (!schemaPart)
        return;
    // A foreign key stores its link rather than an item of its own.
    if (constraint->get_Kind() == kConstraint_ForeignKey)
    {
        schemaPart->WriteProperties();
        return;
    }
    // Set before the write, so that the constraint is stored with this table as its parent.
    schemaPart->put_ParentObject(this);
    schemaPart->WriteToSchema(false);
}

// An unknown name throws here, while DropConstraint_Light(name) passes over it in silence.
void Table::DropConstraint(const String& name)
{
    uint16_t position = 0;
    const smart_ptr<I_Constraint> constraint = FindConstraintByName(*mConstraints, name, &position);
    if (!constraint)
        throw xConstraintError(kErrConstraintBadName, mName.c_str(), name.c_str());
    DropConstraint(position, constraint);
}

void Table::DropConstraint(smart_ptr<I_Constraint> constraint)
{
    if (!constraint)
        return;
    const uint32_t position = mConstraints->FindIndex(constraint);
    if (position == 0)
        throw xConstraintError(kErrConstraintBadName, mName.c_str(), constraint->get_Name().c_str());
    DropConstraint(static_cast<uint16_t>(position), constraint);
}

void Table::DropConstraint(uint16_t position, const smart_ptr<I_Constraint>& constraint)
{
    // Goes first because it can refuse by throwing; the link and the statistics then stay
    // untouched. It also takes the constraint out of the array before the link is dropped, so a
    // RemoveLink for that link no longer finds it and does not drop it twice.
    DropConstraint_Light(position, constraint);
    if (const smart_ptr<I_Link> link = constraint->get_Link())
        if (const smart_ptr<I_Database> database = get_Database())
            database->DropLink(link);
    mStatistics.Increment(Table_Statistics::kDropConstraint);
}

void Table::DropConstraint_Light(const String& name)
{
    uint16_t position = 0;
    if (const smart_ptr<I_Constraint> constraint = FindConstraintByName(*mConstraints, name, &position))
        DropConstraint_Light(position, constraint);
}

// Drops the constraint but leaves its link to the caller, as RemoveLink needs when the link itself
// is on its way out. The position must be that of the constraint in mConstraints; it is not
// checked here.
void Table::DropConstraint_Light(uint16_t position, const smart_ptr<I_Constraint>& constraint)
{
    // A key that foreign keys refer to refuses here and stays.
    constraint->OnDropFromOwner();
    mConstraints->RemoveItemAt(position);
    ResetConstraintMaps();
    I_SchemaStorable_Impl* schemaPart = SchemaPartOf(*constraint);
    const smart_ptr<I_Schema> schema = get_Schema();
    // Mirrors what AddConstraint writes: temporary constraints and foreign keys have no item to
    // drop, and an id of 0 means that none was stored.
    if (schemaPart && schema && schemaPart->get_SchemaObjectID() != 0 && !constraint->get_IsTemporary() &&
        constraint->get_Kind() != kConstraint_ForeignKey)
        schema->DropElement(smart_ptr<I_SchemaStorable>(schemaPart));
}

void Table::Refresh()
{
    // Dropping the maps is enough, since BuildConstraintMaps makes them anew at their next use.
    ResetConstraintMaps();
}

// ---- The maps ----

void Table::AllocateConstrMaps()
{
    // Makes the array alone; the two maps stay null until an update first asks for them.
    mConstraints = new ConstraintArray(kConstraintCapacity, true);
}

void Table::DeallocateConstrMaps()
{
    ResetConstraintMaps();
    // Empties the array but keeps the object, so code that reads the count afterwards finds 0 and
    // not a null pointer.
    if (mConstraints)
        mConstraints->SetItemsCount(0);
}

void Table::ResetConstraintMaps()
{
    mFieldMap = nullptr;
    mConstraintMap = nullptr;
}

void Table::BuildConstraintMaps() const
{
    // One map stands for both, as they are built and reset together. Whatever changes the array or
    // the fields must reset them, or this test keeps the old positions.
    if (mFieldMap)
        return;
    const uint32_t constraints = mConstraints->get_Count();
    // Without a record there are no fields to ask, so the field map stays empty.
    const uint32_t fields = mRecord ? get_FieldCount() : 0;
    mFieldMap = new BitSetMap(fields != 0 ? fields : kConstraintCapacity, true);
    mConstraintMap = new BitSetMap(constraints != 0 ? constraints : kConstraintCapacity, true);
    for (uint32_t i = 1; i <= fields; ++i)
        mFieldMap->AddItem(smart_ptr<BitSet>(new BitSet(constraints + kMapSpare)));
    for (uint32_t j = 1; j <= constraints; ++j)
        mConstraintMap->AddItem(smart_ptr<BitSet>(new BitSet(fields + kMapSpare)));
    // Records each dependency in both directions. If constraint 2 reads fields 1 and 4, entries 1
    // and 4 of the field map get 2, and entry 2 of the constraint map gets 1 and 4. An update of
    // field 4 then finds constraint 2, and from it learns that field 1 must be read too.
    for (uint32_t i = 1; i <= fields; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(i));
        // A missing field keeps its empty set, so the entries after it still match their field
        // positions.
        if (!field)
            continue;
        const smart_ptr<const I_FieldEx> used(field.get());
        for (uint32_t j = 1; j <= constraints; ++j)
            if (mConstraints->get_ItemAt(j)->get_DependOn(used))
            {
                mFieldMap->get_ItemAt(i)->Append(j);
                mConstraintMap->get_ItemAt(j)->Append(i);
            }
    }
}

} // namespace qmx
