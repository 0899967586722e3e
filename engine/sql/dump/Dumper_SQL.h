// qmx::zsql::Dumper_SQL: writes a database, or one table, as a text file of ZSQL
// statements (the SQL dump) that qmx::zsql::Loader_SQL runs back into an empty
// database.
//
// File: the encoding's byte-order signature, then the text; every line end is one
// LF (U+000A). DASHES below is a line of 52 '-'. In order:
//   header        "-- Zelkova 2 SQL dump --" LF DASHES LF LF
//   database      (database form) SET PROPERTY of the thirteen settings and
//                 NumericCollation "of DATABASE  TO" their values; then the
//                 database's custom properties
//   tables        per table: CREATE [SYSTEM] TABLE with its column definitions,
//                 then SET PROPERTY statements of its and its fields' own settings
//                 and custom properties
//   data          per table: one INSERT per record, calculated fields left out
//                 but for an identity field, whose value is the record's id
//   links         (database form) CREATE BINARY LINK, ALTER TABLE ... ADD
//                 CONSTRAINT ... FOREIGN KEY, ALTER TABLE ... MODIFY ... OBJECTPTR
//   routines      (database form) ";" and the stored text of every view, stored
//                 procedure and trigger
//   link data     (database form) LINK RECORDS(...) OF "a" WITH RECORDS(...) OF
//                 "b" USING "l" for every binary link with linked pairs
// What to dump 1 gives the structure parts only, 3 the data parts only.
//
// The records of a table with an identity field keep their ids: its INSERT
// statements give the ids as the identity field's values, which a load into an
// empty table adds the records under (the ids that no record holds become the same
// holes, so the table's next id is the same too). Any other table's records take
// the ids 1, 2, ... in dump order. Record references (object pointers, linked
// pairs) are written as the ids the records have once loaded: their own id in a
// table with an identity field, else their position, the 1-based ordinal of the
// record among its table's existing records in record-id order.
//
// Names stand in double quotes with every '"' doubled; in the "-- Dump for '...'"
// comment lines with every "'" doubled and line ends as blanks, so that a loader
// that reads quotes in comments stays in step. Texts and property values are
// written as SQL literals: quoted, with a backslash before every "'" and every
// backslash.
//
// Values (records and defaults) load back to the same values whatever the date
// format of the loading database: a date, time or date-time is a DATE, TIME or
// TIMESTAMP literal in the exchange form (base/values/ExchangeText.h:
// DATE '2005-12-31', TIME '07:30:05:250'), which those literals read in every
// format; a Float or Double is the shortest text that reads back to the same bits,
// with ".0" after a text of digits alone so that it stays a floating literal
// (18446744073709551616.0), and 'inf', '-inf', 'nan' and '-0' as quoted texts,
// which convert to the column's type exactly. Integer literals saturate at 2^63 - 1: the
// smallest LLONG is written as the quoted text '-9223372036854775808', and a ULLONG
// above 2^63 - 1 as the quoted text of its 64 bits read as a signed number (the
// largest as '-1'), which a ULLONG column stores as those bits.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"

namespace qmx
{

class I_DatabaseEx;
class I_Field;
class I_File;
class I_Link;
class I_Localizable;
class I_Location;
class I_Converter;
class PropertyContainer;
class I_TableEx;
class I_Value;

namespace zsql
{

class I_SqlDatabase;

class Dumper_SQL : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Database form: the SQL database's base database is dumped.
    Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_SqlDatabase>& database, EDumpData what,
               const String& encoding);
    // Table form: the table block and data block of one table.
    Dumper_SQL(const smart_ptr<I_Location>& location, const smart_ptr<I_TableEx>& table, EDumpData what,
               const String& encoding);
    ~Dumper_SQL() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Writes the whole file; always 0. xFieldError ERR_FIELD_WRONG_TYPE (0x8050A),
    // naming "table.field" and its type, before any file is made, when a field has a
    // type that a dump cannot carry back (RecID, OID and other types without an SQL
    // type word). A file that exists at the location is refused untouched with
    // xOSFileError EEXIST naming it (CreateNewFile). Errors of the file, the
    // converter and the schema objects pass unchanged; what the buffer held is then
    // not written.
    uint32_t Dump();

private:
    class TableData;

    void CheckFieldTypes() const;
    void CheckFieldTypes(I_TableEx& table) const;
    void CreateFile();
    void Prepare();
    void SetupConverter();
    void SetupDateFormat();

    void WriteHeader();
    void WriteStructure();
    void WriteStructure_Late();
    void WriteRecords();
    void WriteRecords_Late();

    void WriteDatabaseProperties();
    void WriteTable(I_TableEx& table);
    void WriteField(const smart_ptr<I_Field>& field);
    void WriteFieldModifiers(I_Field& field);
    void WriteTableProperties(I_TableEx& table);
    void WriteFieldProperties(I_TableEx& table, I_Field& field);
    // The names (or the values) of the settings the object holds on its own.
    void WriteSettings(const I_Localizable& object, bool values);
    // `objectName` is written as it is: a quoted name, "t"."f", or nothing.
    void WriteCustomProperties(const char* kind, const String& objectName,
                               const smart_ptr<PropertyContainer>& properties);
    void WriteTableData(I_TableEx& table);
    void WriteLink(I_Link& link);
    void WriteBinaryRelation(I_Link& link);
    void WriteRdbRelation(I_Link& link);
    void WriteObjectPtrRelation(I_Link& link);
    void WriteOnDeleteSpec(int32_t rule);
    void WriteOnUpdateSpec(int32_t rule);
    void WriteRoutine(const String& name, const char* kind, const String& text);
    void WriteLinkData(I_Link& link);
    void WriteLinkRecords(I_Link& link);

    // The value as an SQL literal of the type: NULL, a number, a quoted text, a
    // DATE, TIME or TIMESTAMP literal in the exchange form, x'...' bytes. BLOB and Picture bytes and object-pointer positions come
    // from TableData, not from here.
    void WriteValue(uint32_t type, const I_Value& value);
    // The shortest text that reads back to the same bits, always a floating literal.
    void WriteApproximate(const I_Value& value);
    // An LLONG or ULLONG, quoted where no integer literal reaches it.
    void WriteLargeInteger(uint32_t type, const I_Value& value);
    void WriteHex(const uint8_t* bytes, uint32_t length);
    void WriteQuotedText(const String& text);
    void WriteName(const String& name);
    // "-- Dump for '" name what LF.
    void WriteCommentTitle(const String& name, const char* what);

    void Write(const char* text);
    void Write(const String& text);
    void WriteNewLine(uint32_t count);
    void Flush();

    smart_ptr<I_File> mFile;
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_SqlDatabase> mSqlDatabase;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_TableEx> mTable;
    EDumpData mWhat;
    String mEncoding;
    // UTF-16 text not yet written.
    String mBuffer;
    // From UTF-16 to the encoding; null: the buffer is written as UTF-16
    // little-endian.
    std::unique_ptr<I_Converter> mConverter;
    // The database's date and time format with its order limited to one that the
    // DateTimeFormat setting can name.
    DTFormat mDateFormat;
};

} // namespace zsql
} // namespace qmx
