/*
 * Makes links on one or several field pairs and decides beforehand whether the fields can carry
 * them. Both creators first ask IsOpening; when it answers false, each pair goes through
 * CheckFieldsForLink and the name through CheckLinkNameIsUnique, and the link object is
 * constructed last. CheckFieldsForLink judges the field definitions first and reads records only
 * when those pass, ending in CheckForPtrValuesMatch, which merges the two fields' indexes.
 * Refusals are thrown as exceptions, so a creator that returns has passed every check that
 * applied.
 */
#include "engine/schema/links/LinkOnValuesFactory.h"

#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/text/NumberText.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueConversion.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/links/Link_On_Values.h"
#include "engine/schema/links/Link_On_Values_N.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldNotFound = 0x8050B;      // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkDifferentTables = 0x81503; // ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES
constexpr uint32_t kErrLinkWrongTable = 0x81505;      // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkBadPtrType = 0x81508;     // ERR_LINK_BAD_PTR_TYPE
constexpr uint32_t kErrLinkBadPtrSize = 0x81509;     // ERR_LINK_BAD_PTR_SIZE
constexpr uint32_t kErrLinkPtrNotNullable = 0x81510; // ERR_LINK_PTR_NOT_NULLABLE
constexpr uint32_t kErrLinkKeyNotUnique = 0x81511;   // ERR_LINK_KEY_NOT_UNIQUE
constexpr uint32_t kErrLinkKeyNotIndexed = 0x81512;  // ERR_LINK_KEY_NOT_INDEXED
constexpr uint32_t kErrLinkPtrNotIndexed = 0x81513;  // ERR_LINK_PTR_NOT_INDEXED
// ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED
constexpr uint32_t kErrLinkNoKeyValueFound = 0x81524;

constexpr uint32_t kTypeObjectPtr = 30;
constexpr uint32_t kTypeObjectsPtr = 31;
constexpr ESearch kSearchDefault = static_cast<ESearch>(0);

// Takes the key before the pointer, but the error's parameters run pointer name, RecID, key name.
[[noreturn]] void ThrowUnmatched(const I_Field& key, const I_Field& ptr, uint32_t recID)
{
    throw xLinkError(kErrLinkNoKeyValueFound, ptr.get_Name().c_str(), ToUCharPtr(recID).c_str(),
                     key.get_Name().c_str());
}

// Answers null when the field has no I_FieldEx interface or no storage, so callers must test the
// result before making an iterator.
smart_ptr<I_Index> IndexOf(const I_Field& field)
{
    const I_FieldEx* fieldEx = static_cast<const I_FieldEx*>(field.QueryInterface(IID_I_FieldEx));
    const smart_ptr<I_FldStorage> storage = fieldEx ? fieldEx->get_Storage() : nullptr;
    return storage ? storage->get_IndexFile(true) : nullptr;
}

// Whether the database is being opened; a database that keeps no schema never is.
bool IsOpening(const smart_ptr<I_DatabaseEx>& database)
{
    const I_SchemaStorable* storable =
        database ? static_cast<const I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
    return !storable || storable->get_DbOpening();
}

} // namespace

I_Link* CreateLinkOnValues(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                           const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                           EOnUpdate onUpdate, bool registerLink, bool temporary)
{
    if (!IsOpening(database))
    {
        // The fields are checked before the name, so a link with both a bad pair and a taken name
        // reports the pair.
        CheckFieldsForLink(key, ptr, onDelete, onUpdate, temporary);
        CheckLinkNameIsUnique(smart_ptr<I_Database>(static_cast<I_Database*>(database->QueryInterface(IID_I_Database))),
                              name);
    }
    return new Link_On_Values(database, id, name, key, ptr, onDelete, onUpdate, registerLink, temporary);
}

I_Link* CreateLinkOnValues_N(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                             const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& keys,
                             const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& ptrs, EOnDeletion onDelete,
                             EOnUpdate onUpdate, bool registerLink, bool temporary)
{
    // A database being opened rebuilds its links as they were: its records were checked
    // when they were written, field by field checks could refuse a partly NULL
    // reference that the link itself accepts, and a refusal would keep the file closed.
    const bool opening = IsOpening(database);
    const uint32_t count = keys ? keys->get_Count() : 0;
    const auto tableOf = [](const smart_ptr<I_Field>& field) { return field ? field->get_Table() : nullptr; };
    // Item positions start at 1. The tables of the first key and the first pointer are the
    // reference that the later pairs are measured against.
    const smart_ptr<I_Table> keyTable = count != 0 ? tableOf(keys->get_ItemAt(1)) : nullptr;
    const smart_ptr<I_Table> ptrTable = ptrs && ptrs->get_Count() != 0 ? tableOf(ptrs->get_ItemAt(1)) : nullptr;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> key = keys->get_ItemAt(i);
        // A key without a partner gets a null pointer field here, which CheckFieldsForLink refuses
        // with 0x8050B when it runs.
        const smart_ptr<I_Field> ptr = i <= ptrs->get_Count() ? ptrs->get_ItemAt(i) : nullptr;
        // This test also runs while the database is being opened, unlike the two checks below.
        // Tables are compared as objects and null fields are passed over. With keys from A, A and
        // pointers from B, C, the first pair passes and the second throws.
        if ((key && tableOf(key).get() != keyTable.get()) || (ptr && tableOf(ptr).get() != ptrTable.get()))
            throw xLinkError(kErrLinkDifferentTables);
        if (!opening)
            CheckFieldsForLink(key, ptr, onDelete, onUpdate, temporary);
    }
    // The name belongs to the whole link, so it is checked once, after the last pair.
    if (!opening)
        CheckLinkNameIsUnique(smart_ptr<I_Database>(static_cast<I_Database*>(database->QueryInterface(IID_I_Database))),
                              name);
    return new Link_On_Values_N(database, id, name, keys, ptrs, onDelete, onUpdate, registerLink, temporary);
}

void CheckFieldsForLink(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                        EOnUpdate onUpdate, bool temporary)
{
    if (!key || !ptr)
        throw xFieldError(kErrFieldNotFound);
    // The catalogue's tables are no side of a user's link (CatalogueItem.h).
    for (const smart_ptr<I_Field>& field : {key, ptr})
    {
        // The key is looked at before the pointer, so when both belong to catalogue tables the
        // error names the key's table and field.
        const smart_ptr<I_TableEx> table(field->get_Table());
        if (table && IsCatalogueTable(*table))
            throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), field->get_Name().c_str());
    }
    // A temporary link stops here: its types, lengths, indexes and existing pointer values are not
    // examined, and no field becomes indexed on its behalf.
    if (temporary)
        return;
    const uint32_t ptrType = ptr->get_Type();
    // Categories are compared, not exact types, so two different types of one category can be
    // paired. ObjectPtr fields are refused even when the category fits, since they are links on
    // record ids themselves.
    if (key->get_Value()->get_Category() != ptr->get_Value()->get_Category() || ptrType == kTypeObjectPtr ||
        ptrType == kTypeObjectsPtr)
        throw xLinkError(kErrLinkBadPtrType, ptr->get_Name().c_str(), key->get_Name().c_str());
    // Every key value must fit into the pointer. A key of length 40 over a pointer of 20 throws,
    // while 20 over 20 or 20 over 40 passes.
    if (key->get_MaxLength() > ptr->get_MaxLength())
        throw xLinkError(kErrLinkBadPtrSize, ptr->get_Name().c_str(), key->get_Name().c_str());
    // One SetNull rule is enough to need a nullable pointer, because that rule writes NULL into
    // the child records.
    if ((onDelete == kOnDelete_SetNull || onUpdate == kOnUpdate_SetNull) && !ptr->get_Nullable())
        throw xLinkError(kErrLinkPtrNotNullable, ptr->get_Name().c_str());
    // An identity key skips both tests, so it can get past this point without an index;
    // CheckForPtrValuesMatch then switches the index on.
    if (!key->get_Identity())
    {
        if (!key->get_Unique())
            throw xLinkError(kErrLinkKeyNotUnique, key->get_Name().c_str());
        if (!key->get_Indexed())
            throw xLinkError(kErrLinkKeyNotIndexed, key->get_Name().c_str());
    }
    if (!ptr->get_Indexed())
        throw xLinkError(kErrLinkPtrNotIndexed, ptr->get_Name().c_str());
    // From here on the existing records are judged. With no pointer records there is nothing that
    // could lack a key.
    const smart_ptr<I_Table> ptrTable = ptr->get_Table();
    if (!ptrTable || ptrTable->get_RecordCount() == 0)
        return;
    const smart_ptr<I_Table> keyTable = key->get_Table();
    if (!keyTable || keyTable->get_RecordCount() == 0)
    {
        // No key: every pointer that holds a value is unmatched.
        const smart_ptr<BitSet> pointers = ptr->FindNotNulls(nullptr, kSearchDefault);
        // The position of the first set bit is used as the RecID to report, and 0 means that all
        // pointers are NULL, which an empty key table allows.
        const uint32_t first = pointers ? pointers->FindNth_1_Bit(1) : 0;
        if (first != 0)
            ThrowUnmatched(*key, *ptr, first);
        return;
    }
    CheckForPtrValuesMatch(key, ptr);
}

void CheckForPtrValuesMatch(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr)
{
    // The merge below needs both indexes. Both flags are set before any value is compared, so they
    // stay set even when a mismatch is thrown afterwards.
    key->put_Indexed(true);
    ptr->put_Indexed(true);
    const smart_ptr<I_Index> keyIndex = IndexOf(*key);
    const smart_ptr<I_Index> ptrIndex = IndexOf(*ptr);
    if (!keyIndex || !ptrIndex)
        return;
    // The iterators write their values into clones, so the fields' own value objects are not used
    // as scratch space.
    const smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
    const smart_ptr<I_Value> ptrValue = ptr->get_Value()->Clone(false);
    const smart_ptr<I_IndexIterator> keys = keyIndex->MakeNewIndexIterator();
    const smart_ptr<I_IndexIterator> pointers = ptrIndex->MakeNewIndexIterator();
    // Both walks run in ascending value order over the values that are not NULL.
    uint32_t keyRecID = keys->FirstPair();
    uint32_t ptrRecID = pointers->FirstPair();
    // Ends when the pointers run out; keys left over are fine, as a key needs no child. With keys
    // 1, 3, 5 and pointers 3, 3, 4, key 1 is passed, 3 matches both records at once, then key 5
    // meets pointer 4 and the record holding 4 is reported.
    while (ptrRecID != 0)
    {
        // A pointer value above the greatest key has no key either.
        if (keyRecID == 0)
            ThrowUnmatched(*key, *ptr, ptrRecID);
        keys->get_Value(*keyValue);
        pointers->get_Value(*ptrValue);
        const int32_t order = SmartCompare(keyValue, ptrValue);
        // Keys only grow from here, so once the current key is greater than the pointer value, no
        // later key can match it.
        if (order > 0)
            ThrowUnmatched(*key, *ptr, ptrRecID);
        if (order == 0)
            ptrRecID = pointers->NextDistinctValue();
        // The key advances after a match too: the next distinct pointer value is greater, so the
        // matched key is used up.
        keyRecID = keys->NextDistinctValue();
    }
}

} // namespace qmx
