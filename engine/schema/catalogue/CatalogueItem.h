// qmx::CatalogueItem: one item of a database's catalogue as a schema object reads it
// back while the database opens, trusting none of its values.
//
// Every number such a reader takes from an item picks a class, a rule, a file or
// another object: a storage kind, a field type, a link kind, a deletion rule, the ID
// of a table or field. An item that holds what no database of this system writes
// there (a number outside the range of its kind, an ID another object has already)
// or that names what it may not name (a table or field that is not there, one of
// the catalogue's own tables in a user's link) means that the database file is
// damaged or belongs to another database. The open is refused with xOSFileError
// ERR_OS_FILE_DAMAGED (0x59514): the path of the database's description file, and
// what the item holds, e.g.
//   "the catalogue item 343 holds RightTable 2, which names the catalogue table sysItem"
// The readers of a schema object's children, which log and skip a child that cannot
// be made, let this error pass (IsDamagedFile): the open ends there and closes what
// it made.
//
// The catalogue's own tables ("sysItemDescription", "sysItem") outlive the objects
// of each open, which are destroyed when the database closes: a link that registered
// with one of them would hold itself and its tables after the close. No user link
// may name them, neither when it is made nor in a stored item.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"

namespace qmx
{

class I_Database;
class I_FieldEx;
class I_TableEx;
class xException;

class CatalogueItem
{
public:
    // The item `item` of `schema`, the catalogue of `database`; or the item of
    // `object`, read through the object as its own readers do.
    CatalogueItem(I_Schema& schema, const I_Database* database, uint32_t item);
    CatalogueItem(I_Schema& schema, const I_Database* database, const smart_ptr<I_SchemaStorable>& object);

    // The number the property `kind` holds (0 when it is absent), when it lies from
    // `first` to `last`.
    int32_t Number(SysItemKind kind, int32_t first, int32_t last) const;
    // The user table whose ID the property `kind` holds: neither a missing table nor
    // one of the catalogue's own.
    smart_ptr<I_TableEx> Table(SysItemKind kind) const;
    // The field of `table` whose ID the property `kind` holds.
    smart_ptr<I_FieldEx> Field(SysItemKind kind, const I_TableEx& table) const;
    // Refuses the database for what the property `kind` holds: `value` as the item
    // holds it, `why` a clause that says what is wrong with it ("which names no
    // table").
    [[noreturn]] void Refuse(SysItemKind kind, int32_t value, const String& why) const;
    [[noreturn]] void Refuse(SysItemKind kind, const String& value, const String& why) const;

private:
    int32_t Read(SysItemKind kind) const;

    I_Schema& mSchema;
    const I_Database* mDatabase;
    const smart_ptr<I_SchemaStorable> mObject;
    const uint32_t mItem;
};

// Whether `table` is one of the catalogue's own tables: as many as the catalogue
// counts, they come before the user tables in the list of their database.
bool IsCatalogueTable(const I_TableEx& table);

// Whether the error refuses a database file as damaged (ERR_OS_FILE_DAMAGED).
bool IsDamagedFile(const xException& error);

} // namespace qmx
