/*
 * Builds a link from a set of named properties. CreateLink reads the deletion and update rules,
 * then hands the properties to the helper for the kind asked for: a pointer field in a table, a
 * binary link stored in its own files, or a link on the values of key and pointer fields. The
 * helpers check what they need before constructing anything and throw xConstraintError when a
 * required property is absent. CreateLinkOnPredicate takes its tables and condition directly
 * instead. A binary link is returned without its files, which are made by its own Create or Open.
 */
#include "engine/schema/links/CreateLink.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/object/I_Database.h"
#include "base/text/String.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "engine/schema/links/Binary_Link_Many.h"
#include "engine/schema/links/Link_On_Predicate.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/links/LinkOnValuesFactory.h"
#include "engine/expr/SchemaNames.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrExpectedRequiredProperty = 0x23507; // ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY
constexpr uint32_t kErrLinkWrongTable = 0x81505;           // ERR_LINK_WRONG_TABLE
constexpr uint32_t kTypeObjectPtr = 30;
constexpr uint16_t kFlagIndexed = 0x0002;
constexpr uint16_t kSideOne = 1;
// Also the side taken when the type is missing or is not 1.
constexpr uint16_t kSideMany = 0;

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// A null container is treated like one without the property, so callers have just one null to test
// for.
smart_ptr<I_Property> Find(const smart_ptr<const I_PropertyContainer>& properties, const char* name)
{
    return properties ? properties->get_Property(String(name)) : nullptr;
}

// Asks the property's object for the interface by its kIID. QueryInterface returns void*, so the
// cast is right only because the id and the type both come from `Interface`. Null results when the
// property, its object or the interface is absent.
template <class Interface> Interface* ObjectOf(const smart_ptr<I_Property>& property)
{
    const smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
    return object ? static_cast<Interface*>(object->QueryInterface(Interface::kIID)) : nullptr;
}

smart_ptr<FieldArray> ArrayOf(const smart_ptr<I_Property>& property)
{
    const smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
    // The cast gives null for an absent object and for one that is not a field array, so the
    // caller refuses both in the same way.
    return smart_ptr<FieldArray>(dynamic_cast<FieldArray*>(object.get()));
}

// Turns the number into a rule of either enum, keeping 1 to 4 and replacing anything else by 3: 2
// stays 2, while 0, 7 and a missing property all become 3.
template <class Rule> Rule RuleOf(const smart_ptr<I_Property>& property)
{
    const int32_t rule = property ? property->get_Long() : 3;
    return static_cast<Rule>(rule >= 1 && rule <= 4 ? rule : 3);
}

uint16_t SideOf(const smart_ptr<I_Property>& property)
{
    // Just the low 16 bits are compared, so 65537 (0x10001) counts as One, as 1 does.
    return property && static_cast<uint16_t>(property->get_Long()) == kSideOne ? kSideOne : kSideMany;
}

// This kind of link is a field of the main table, so the table creates it. Null is returned when
// there is no main table or the field was not made.
I_Link* MakeObjectPtr(const String& name, const smart_ptr<const I_PropertyContainer>& properties)
{
    I_Table* table = ObjectOf<I_Table>(Find(properties, "MainTable"));
    if (!table)
        return nullptr;
    const smart_ptr<I_Field> field = table->CreateField(name, kTypeObjectPtr, kFlagIndexed, properties);
    // The table holds the field; the pointer handed back is its link side.
    return field ? static_cast<I_Link*>(field->QueryInterface(IID_I_Link)) : nullptr;
}

I_Link* MakeLinkOnValues(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                         const smart_ptr<const I_PropertyContainer>& properties, EOnDeletion onDelete,
                         EOnUpdate onUpdate, bool registerLink, bool temporary)
{
    const smart_ptr<I_Property> key = Find(properties, "Key");
    const smart_ptr<I_Property> ptr = Find(properties, "Ptr");
    // Both single properties must be present to be used, and then Keys and Ptrs are not looked at.
    // With just one of them the arrays decide.
    if (key && ptr)
        return CreateLinkOnValues(database, id, name, smart_ptr<I_Field>(ObjectOf<I_Field>(key)),
                                  smart_ptr<I_Field>(ObjectOf<I_Field>(ptr)), onDelete, onUpdate, registerLink,
                                  temporary);
    const smart_ptr<FieldArray> keys = ArrayOf(Find(properties, "Keys"));
    const smart_ptr<FieldArray> ptrs = ArrayOf(Find(properties, "Ptrs"));
    // Empty arrays carry no pair: refused like missing ones.
    if (!keys || !ptrs || keys->get_Count() != ptrs->get_Count() || keys->get_Count() == 0)
        throw xConstraintError(kErrExpectedRequiredProperty, " Key and Ptr (Keys and Ptrs)");
    // Arrays of one item take the same path as Key and Ptr. Items are numbered from 1, hence
    // get_ItemAt(1) for the first.
    if (keys->get_Count() > 1)
        return CreateLinkOnValues_N(database, id, name, keys, ptrs, onDelete, onUpdate, registerLink, temporary);
    return CreateLinkOnValues(database, id, name, keys->get_ItemAt(1), ptrs->get_ItemAt(1), onDelete, onUpdate,
                              registerLink, temporary);
}

// All checks run before the `new`, so a refused link leaves nothing behind. The order matters for
// the error reported: missing tables come before a missing StorageType, and that before a
// catalogue table.
I_Link* MakeBinaryLink(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                       const smart_ptr<const I_PropertyContainer>& properties, EOnDeletion onDelete, bool temporary)
{
    const smart_ptr<I_Property> leftProperty = Find(properties, "LeftTable");
    const smart_ptr<I_Property> rightProperty = Find(properties, "RightTable");
    if (!leftProperty || !rightProperty)
        throw xConstraintError(kErrExpectedRequiredProperty, "LeftTable and(or) RightTable");
    // A missing type means Many, so properties that name neither type lead to Binary_Link_MM.
    const uint16_t leftType = SideOf(Find(properties, "LeftType"));
    const uint16_t rightType = SideOf(Find(properties, "RightType"));
    const smart_ptr<I_Property> storage = Find(properties, "StorageType");
    if (!storage)
        throw xConstraintError(kErrExpectedRequiredProperty, "StorageType");
    const smart_ptr<I_Table> left(ObjectOf<I_Table>(leftProperty));
    const smart_ptr<I_Table> right(ObjectOf<I_Table>(rightProperty));
    // A property that is present but holds no table is refused with the same error as a missing
    // one.
    if (!left || !right)
        throw xConstraintError(kErrExpectedRequiredProperty, "LeftTable and(or) RightTable");
    // The catalogue's tables are no side of a user's link (CatalogueItem.h).
    for (const smart_ptr<I_Table>& side : {left, right})
    {
        const smart_ptr<I_TableEx> table(side);
        if (table && IsCatalogueTable(*table))
            throw xLinkError(kErrLinkWrongTable, side->get_Name().c_str(), name.c_str());
    }
    const EStorageType storageType = static_cast<EStorageType>(storage->get_Long());
    // One on both sides must be tested first, since the next test looks at the left type alone and
    // would take that case too. After it, One and Many gives Binary_Link_1M, Many and One gives
    // Binary_Link_M1, and what remains is Many on both sides.
    if (leftType == kSideOne && rightType == kSideOne)
        return new Binary_Link_11(database, id, name, left, right, leftType, rightType, onDelete, storageType,
                                  temporary);
    if (leftType == kSideOne)
        return new Binary_Link_1M(database, id, name, left, right, leftType, rightType, onDelete, storageType,
                                  temporary);
    if (rightType == kSideOne)
        return new Binary_Link_M1(database, id, name, left, right, leftType, rightType, onDelete, storageType,
                                  temporary);
    return new Binary_Link_MM(database, id, name, left, right, leftType, rightType, onDelete, storageType, temporary);
}

} // namespace

EOnDeletion ProcessEOnDeletion(const smart_ptr<I_Property>& property)
{
    return RuleOf<EOnDeletion>(property);
}

EOnUpdate ProcessEOnUpdate(const smart_ptr<I_Property>& property)
{
    return RuleOf<EOnUpdate>(property);
}

I_Link* CreateLink(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name, ELinkKind kind,
                   const smart_ptr<const I_PropertyContainer>& properties, bool registerLink, bool temporary)
{
    // Both rules are read whatever the kind, but a binary link is given just the deletion rule,
    // and an object pointer gets neither, receiving the properties themselves.
    const EOnDeletion onDelete = ProcessEOnDeletion(Find(properties, "OnDeletion"));
    const EOnUpdate onUpdate = ProcessEOnUpdate(Find(properties, "OnUpdate"));
    switch (kind)
    {
    case kLinkKind_ObjectPtr:
        return MakeObjectPtr(name, properties);
    case kLinkKind_Binary:
        return MakeBinaryLink(database, id, name, properties, onDelete, temporary);
    case kLinkKind_OnValues:
        return MakeLinkOnValues(database, id, name, properties, onDelete, onUpdate, registerLink, temporary);
    default:
        // An unknown kind gives null and no exception, so the caller has to test the result.
        return nullptr;
    }
}

I_Link* CreateLinkOnPredicate(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                              const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                              const smart_ptr<I_ENode>& condition, EOnDeletion onDelete, EOnUpdate onUpdate,
                              bool registerLink, bool temporary)
{
    const I_SchemaStorable* storable =
        database ? static_cast<const I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
    // The name is checked before the link is constructed, so a duplicate leaves no half-made link.
    // The check is left out while the database is opening, and also when there is no database or
    // it does not offer I_SchemaStorable.
    if (storable && !storable->get_DbOpening())
        CheckLinkNameIsUnique(smart_ptr<I_Database>(static_cast<I_Database*>(database->QueryInterface(IID_I_Database))),
                              name);
    return new Link_On_Predicate(database, id, name, left, right, condition, onDelete, onUpdate, registerLink,
                                 temporary);
}

} // namespace qmx
