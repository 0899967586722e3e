// Helpers shared by the two wrappers of the catalogue's system tables: how their
// tables and fields are made and the value access and search mode they use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/object/Enumerations.h"
#include "base/object/I_Field.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_DatabaseObjects;
class I_FieldEx;
class I_Table;
class I_TableEx;
class I_Value;
class String;

// Values written into the record buffer of a catalogue table (a new or a
// positioned record).
constexpr EValueAccess kCatalogueWrite = static_cast<EValueAccess>(2);
// Searches through the field's index.
constexpr ESearch kSearchDefault = static_cast<ESearch>(0);

// A system table of the database (table kind 2, default storage, storage kind 1)
// made among its tables.
smart_ptr<I_TableEx> CreateCatalogueTable(I_DatabaseObjects& owner, const UChar* name);

// The engine side of a field made for a catalogue table; the table owns it.
I_FieldEx* AsCatalogueField(const smart_ptr<I_Field>& field);

// An indexed ObjectPtr column of a catalogue table ("ParentPtr", "ItemDescrPtr")
// pointing into `target` under the deletion rule: 4 bytes a record, the RecID of
// the target record or 0. Deleting a target record applies the rule through the
// column's link.
smart_ptr<I_Field> CreateRecordPointerField(const smart_ptr<I_Table>& table, const String& name,
                                            const smart_ptr<I_Table>& target, EOnDeletion rule);

// The RecIDs of the table's records, ascending.
std::vector<uint32_t> RecordsOf(const I_Table& table);

// `slot`, a value of the field's class that single records of the field are read
// into, made at its first use: reading a schema takes the catalogue's columns in
// one piece and most such values are never needed.
const smart_ptr<I_Value>& ReadSlot(const I_FieldEx& field, smart_ptr<I_Value>& slot);

// The value of each of `ids` (ascending RecIDs) in a column of 4 bytes a record
// without NULLs (a pointer column, "Kind"), as the 4 bytes that reading the record
// into a value of the column's class leaves in it. Where a read a record costs some
// two hundred instructions, the slots from the first record to the last are read
// from the column file in one piece (the same bytes through the same pages, swapped
// as a record's read swaps them); a column kept any other way is read record by
// record, into ReadSlot(field, slot).
std::vector<uint32_t> ReadFourByteColumn(I_FieldEx& field, const std::vector<uint32_t>& ids,
                                         smart_ptr<I_Value>& slot);

} // namespace qmx

namespace qmx
{

class I_Encryptor;

// The structure cipher pair taken by a catalogue table and handed to its fields,
// without rewriting a file.
void KeepCatalogueCiphers(I_TableEx& table, std::initializer_list<I_FieldEx*> fields,
                          const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
// The pair applied to a catalogue table.
void SetCatalogueCiphers(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                         const smart_ptr<I_Encryptor>& decryptor);

} // namespace qmx
