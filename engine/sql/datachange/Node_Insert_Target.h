// The object that INSERT, UPDATE and DELETE name: a table, whose records they change,
// or a view, whose INSTEAD OF trigger runs in their place.
//
// The target holds counted references: a statement prepared in a routine body runs
// after the statements before it, which may have dropped the object, so execution
// first checks that the database still has that very object under the name.
#pragma once

#include <vector>

#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"

namespace qmx
{

class I_OStream;
class I_ENode;
class I_Field;

namespace zsql
{

class SqlEnvironment;

class DataChangeTarget
{
public:
    explicit DataChangeTarget(const String& name) : mName(name) {}

    // Looks the name up as a table and as a view of the environment's database
    // (warnings off); the object found joins the environment's used objects. Throws
    // xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER (0x51508) for a name that is both
    // and xTableError ERR_TABLE_NOT_FOUND (0x70503) with the name for neither.
    void Resolve(SqlEnvironment& environment);
    // Throws xTableError ERR_TABLE_NOT_FOUND (0x70503) with the name when the
    // environment's database no longer holds the prepared table or view under it.
    void CheckStillThere(SqlEnvironment& environment) const;
    // Runs the view's INSTEAD OF trigger of the event once, for record id 0; throws
    // xViewError ERR_VIEW_READONLY (0x88506) with the name when it has none.
    void RunInsteadOfTrigger(ETriggerEvent event) const;

    bool get_IsView() const { return mIsView; }

    const String mName;
    // Null until resolved, and for a view.
    smart_ptr<I_TableEx> mTable;
    // The view's object; may be null for a view whose query alone is known, which
    // then has no triggers.
    smart_ptr<I_View> mView;

private:
    bool mIsView = false;
};

// Value access of the record buffer: plain, or keeping the field's previous value
// (as an update, or a BLOB-like field, needs).
constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);
constexpr EValueAccess kAccessKeepPrevious = static_cast<EValueAccess>(2);

// True for the field types whose data is written as bytes: BLOB 23, Picture 25,
// Sound 26 and Movie 27 (Text 24 takes values like other fields).
bool IsBlobLike(uint32_t type);

// The NOT NULL rule of INSERT and UPDATE. A field that is not nullable cannot hold
// NULL (its value would take its empty form), so a statement that would store NULL
// there is refused before the record is written, with xConstraintError
// ERR_CONSTRAINT_NOT_NULL_VIOLATION (0x23501) and the field's and the table's names.
// RefuseNull refuses `isNull` for the field.
void RefuseNull(const I_Field& field, bool isNull);
// RefuseBlank refuses a field that an INSERT leaves at its blank state when that
// state stores no value: a field that is not nullable and has no default value,
// unless it is an identity or a calculated field, which fill themselves.
// RefuseUnfilled refuses so each field of the table but `filled`.
void RefuseBlank(const I_Field& field);
void RefuseUnfilled(const I_TableEx& table, const std::vector<const I_Field*>& filled);

// AssignToValue for a column's value: a text that does not match the date, time or
// date-time format comes out with the same code and the column named after the
// form expected (its third parameter), so the message says where it was meant to go.
void AssignToColumn(const I_Field& field, const smart_ptr<I_Value>& value, const smart_ptr<I_ENode>& node);

// An identity field's value is its record's id, which the table gives: a value an
// INSERT gives it is not used. While gInsertKeepsGivenIdentity is set (the SQL
// dump's loader sets it for its life, so that the ids of a table, and every value
// that refers to them, come back as the dump gives them) an INSERT that gives it a
// value adds the record under that id; NULL or 0 still leave the id to the table.
// IdentityOf answers the identity field among the filled fields, or null;
// GivenRecID the id the record buffer gives it then (0 for none, and while the
// switch is off), which I_TableEx::AddRecordAt takes.
extern bool gInsertKeepsGivenIdentity;
const I_Field* IdentityOf(const std::vector<const I_Field*>& filled);
uint32_t GivenRecID(const I_Field* identity);

// Writes the expression's value for the current record into the BLOB-like field as
// its data: a hexadecimal literal gives its bytes, any other value the UTF-8
// encoding of its text. A NULL value writes nothing and answers false; else true.
// A field without BLOB storage throws xDataSQLError ERR_CONVERT_NOT_ALLOWED (0x22501).
bool WriteBlobData(I_Field& field, I_ENode& value);

} // namespace zsql
} // namespace qmx
