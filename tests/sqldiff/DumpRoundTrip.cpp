/*
 * Makes random databases, dumps and loads each in the ways DumpWays lists, and checks that the
 * loaded database holds what the original held. Databases are compared as images: lists of text
 * lines with one fact each about a table, a column, a value or a link, written so that equal lines
 * mean equal bits. RunOne fills a database, takes its images, checks reading through a cursor,
 * tries the ways one by one, and last closes and reopens the original. AddTypesTable leaves the
 * name of its table in mTypesTable, which the dumps of one table rely on.
 */
#include "tests/sqldiff/DumpRoundTrip.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <algorithm>
#include <set>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/text/I_Localizable.h"
#include "base/sets/ArraySet.h"
#include "base/sets/SetIterator.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "examples/host/HostSql.h"

namespace zk_sqldiff
{
namespace
{

std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

// Every UTF-16 unit of the text: printable ASCII as itself, the rest (and the
// backslash and the quote) as \uXXXX, between quotes.
std::string Units(const qmx::String& text)
{
    std::string out = "'";
    char escaped[8];
    for (const qmx::UChar* unit = text.begin(); unit != text.end(); ++unit)
    {
        if (*unit >= 0x20 && *unit < 0x7F && *unit != u'\\' && *unit != u'\'')
            out += char(*unit);
        else
        {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(*unit));
            out += escaped;
        }
    }
    return out + "'";
}

std::string DoubleText(double number)
{
    // The bits tell apart what the decimal form may not, such as two NaNs with different payloads.
    // 1.5 gives "1.5 [3FF8000000000000]".
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g [%016" PRIX64 "]", number, bits);
    return text;
}

std::string FloatText(float number)
{
    // Nine digits are enough to name a float: 0.1f gives "0.100000001 [3DCCCCCD]".
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    char text[48];
    std::snprintf(text, sizeof text, "%.9g [%08" PRIX32 "]", double(number), bits);
    return text;
}

// A value of a column of the type, exactly.
std::string Exact(uint32_t type, const qmx::I_Value& value)
{
    // Asked before any typed getter. The word has no quotes, so a null differs from the text
    // 'NULL', which Units puts in quotes.
    if (value.get_IsNull())
        return "NULL";
    switch (type)
    {
    case qmx::kTypeBoolean:
        return value.get_Boolean() ? "true" : "false";
    case qmx::kTypeByte:
    case qmx::kTypeUShort:
    case qmx::kTypeUMedium:
    case qmx::kTypeULong:
    case qmx::kTypeULLong:
    case qmx::kTypeObjectPtr:
        return std::to_string(value.get_ULLong());
    case qmx::kTypeShort:
    case qmx::kTypeMedium:
    case qmx::kTypeLong:
    case qmx::kTypeLLong:
    case qmx::kTypeDate:
    case qmx::kTypeTime:
    case qmx::kTypeDateTime:
        return std::to_string(value.get_LLong());
    case qmx::kTypeFloat:
        return FloatText(value.get_Float());
    case qmx::kTypeDouble:
        return DoubleText(value.get_Double());
    case qmx::kTypeString:
    case qmx::kTypeVarChar:
    case qmx::kTypeText:
        return Units(value.get_String(-1));
    case qmx::kTypeFixedBinary:
    case qmx::kTypeVarBinary:
        // An empty binary value gives a lone "x", which keeps it apart from NULL.
        return "x" + Hex(value.begin(), value.get_Length());
    default:
        return "text " + Units(value.get_String(-1));
    }
}

std::string ExactField(qmx::I_Field& field)
{
    if (field.get_IsNull())
        return "NULL";
    if (const auto* blob = static_cast<qmx::I_FldBlob*>(field.QueryInterface(qmx::IID_I_FldBlob));
        blob && field.get_Type() != qmx::kTypeText)
    {
        // The bytes are read through the BLOB interface; a text column that offers it too is left
        // to Exact, which shows it as characters. Only the bytes really read are written out, so a
        // short read shows up as a difference.
        std::string bytes(blob->get_DataSize(), '\0');
        const uint32_t read = bytes.empty() ? 0 : blob->ReadData(&bytes[0], uint32_t(bytes.size()));
        return "x" + Hex(reinterpret_cast<const uint8_t*>(bytes.data()), read);
    }
    return Exact(field.get_Type(), *field.get_Value());
}

// The locale, collation attributes and storage encoding the table or field holds on
// its own.
std::string OwnSettings(const qmx::I_Unknown& object)
{
    // Inherited settings are left out, so a load that turns an inherited setting into one of the
    // object's own shows as a difference. An object without the interface gives an empty text.
    const auto* settings = static_cast<const qmx::I_Localizable*>(object.QueryInterface(qmx::IID_I_Localizable));
    std::string text;
    if (settings && settings->get_HasOwnLocale())
        text += std::string(" locale ") + settings->get_LocaleName();
    if (settings && settings->get_HasOwnStorageConverter())
        text += " storage " + zk_host::Utf8(settings->get_StorageEncoding());
    for (int32_t a = 0; settings && a < qmx::kColAttr_Count; ++a)
        if (settings->get_HasOwnCollationAttribute(qmx::UColAttribute(a)))
            text += " attribute" + std::to_string(a) + "=" +
                    std::to_string(settings->get_CollationAttribute(qmx::UColAttribute(a)));
    return text;
}

std::string FieldFacts(qmx::I_Field& field, bool defaults)
{
    std::string fact = zk_host::Utf8(field.get_Name()) + " type " + std::to_string(field.get_Type());
    const uint32_t type = field.get_Type();
    // Relies on the codes of the types that take a length lying in one unbroken range; ColumnOf
    // uses the same range when it writes the length.
    if (type >= qmx::kTypeString && type <= qmx::kTypeVarBinary)
        fact += " length " + std::to_string(field.get_MaxLength());
    if (const auto* blob = static_cast<qmx::I_FldBlob*>(field.QueryInterface(qmx::IID_I_FldBlob)))
        fact += " segment " + std::to_string(blob->get_SegmentSize()) + (blob->get_Compressed() ? " compressed" : "");
    fact += field.get_Nullable() ? " null" : " not-null";
    fact += field.get_Unique() ? " unique" : "";
    fact += field.get_Indexed() ? " indexed" : "";
    fact += field.get_Identity() ? " identity" : "";
    if (field.get_IsMethod())
        fact += " method " + Units(field.get_MethodText());
    if (defaults)
    {
        // No default gives "none" and a default that is null gives "NULL". AsCatalogued later
        // looks for this " default " wording, so the two must change together.
        const qmx::smart_ptr<qmx::I_Value> fallback = field.get_DefaultValue();
        fact += " default " + (fallback ? Exact(type, *fallback) : std::string("none"));
    }
    return fact + OwnSettings(field);
}

} // namespace

std::string DumpWay::Name() const
{
    // Used to name the way in a failure, for example "XML 'UTF-8' formatted, one table".
    return std::string(kind == 1 ? "SQL" : "XML") + " '" + encoding + "'" +
           (kind == 2 ? (formatted ? " formatted" : " unformatted") : "") +
           (scope == Scope::kStructureThenRecords ? ", structure and records apart"
            : scope == Scope::kTable              ? ", one table"
                                                  : "");
}

const std::vector<DumpWay>& DumpWays()
{
    using Scope = DumpWay::Scope;
    // Kind (1 for SQL, 2 for XML), encoding, formatted, scope. DumpAndLoad reads the separate file
    // of records only for kind 1, so kStructureThenRecords belongs with that kind alone.
    static const std::vector<DumpWay> ways = {
        {1, "", false, Scope::kDatabase},         {1, "UTF-8", false, Scope::kDatabase},
        {1, "UTF-16LE", false, Scope::kDatabase}, {1, "UTF-16BE", false, Scope::kDatabase},
        {1, "UTF-8", false, Scope::kStructureThenRecords},
        {1, "", false, Scope::kTable},            {2, "", true, Scope::kDatabase},
        {2, "UTF-8", false, Scope::kDatabase},    {2, "UTF-8", true, Scope::kDatabase},
        {2, "UTF-16LE", false, Scope::kDatabase}, {2, "UTF-16BE", false, Scope::kDatabase},
        {2, "UTF-8", true, Scope::kTable}};
    return ways;
}

namespace
{

using RecordPlaces = std::map<const qmx::I_Table*, std::vector<uint32_t>>;

// The record's place among the records of its table, as "#n"; the record id itself
// for a table that is not in `ids`.
std::string PlaceOf(RecordPlaces& ids, const qmx::I_Table* table, uint32_t id)
{
    const auto list = ids.find(table);
    if (list == ids.end())
        return "id " + std::to_string(id);
    // With the ids 3, 5 and 9 in the list, id 5 gives "#2". A load may number records anew, so
    // places can be compared where ids cannot. An id that the table does not hold gives "none".
    const auto at = std::find(list->second.begin(), list->second.end(), id);
    return at == list->second.end() ? std::string("none") : "#" + std::to_string(at - list->second.begin() + 1);
}

void AddPlaces(RecordPlaces& ids, qmx::I_Table& table)
{
    // The entry is made even for an empty table, so PlaceOf treats the table as known. The key is
    // the table's address, so lookups must come with the same object.
    std::vector<uint32_t>& list = ids[&table];
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
        list.push_back(table.get_RecID());
}

void AddTableFacts(std::vector<std::string>& facts, qmx::I_Table& table, RecordPlaces& ids, bool defaults)
{
    const std::string name = zk_host::Utf8(table.get_Name());
    // A table with an identity column keeps its ids, so the ids the next records get
    // too: the lowest one no record holds, else the one after its physical count.
    bool identity = false;
    // One identity column is enough to add the "slots" part to the table's line.
    for (uint16_t f = 1; f <= table.get_FieldCount(); ++f)
        identity = identity || table.get_Field(f)->get_Identity();
    facts.push_back("table " + name + (table.get_IsSystem() ? " system" : "") + " fields " +
                    std::to_string(table.get_FieldCount()) + " records " + std::to_string(table.get_RecordCount()) +
                    (identity ? " slots " + std::to_string(table.get_PhysicalRecordCount()) : "") +
                    OwnSettings(table));
    for (uint16_t f = 1; f <= table.get_FieldCount(); ++f)
        facts.push_back(name + "." + FieldFacts(*table.get_Field(f), defaults));
    uint32_t record = 0;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
    {
        // Counts places from 1, as PlaceOf does, so "#2" means the same record in a value's line
        // and in a pointer's target.
        ++record;
        for (uint16_t f = 1; f <= table.get_FieldCount(); ++f)
        {
            const qmx::smart_ptr<qmx::I_Field> field = table.get_Field(f);
            // A pointer is shown by the place of its target, not by the stored id, which may
            // change in a load. A null pointer goes to ExactField and shows as NULL.
            const auto* pointer = static_cast<qmx::I_FldObjectPtr*>(field->QueryInterface(qmx::IID_I_FldObjectPtr));
            facts.push_back(name + " #" + std::to_string(record) + " " + zk_host::Utf8(field->get_Name()) + " = " +
                            (pointer && !field->get_IsNull()
                                 ? "-> " + PlaceOf(ids, pointer->get_Target().get(), pointer->get_TargetValue())
                                 : ExactField(*field)));
        }
    }
}

} // namespace

std::vector<std::string> ImageOf(qmx::I_Table& table, bool defaults)
{
    // The places stay empty here, so an object pointer would show its raw id. The table that
    // RunOne compares this way has no pointer column, since kColumnTypes leaves that type out.
    RecordPlaces ids;
    std::vector<std::string> facts;
    AddTableFacts(facts, table, ids, defaults);
    return facts;
}

std::vector<std::string> ImageOf(qmx::I_Database& database, bool defaults)
{
    // Record ids as places: the ids of each table's records in their order.
    RecordPlaces ids;
    // Places are gathered for the whole database before any fact is written, because a pointer may
    // lead to a table that comes later.
    for (uint32_t t = 1; t <= database.get_TableCount(); ++t)
        AddPlaces(ids, *database.get_Table(t));
    const auto place = [&ids](const qmx::I_Table* table, uint32_t id) { return PlaceOf(ids, table, id); };

    std::vector<std::string> facts;
    // Indexes are the columns' INDEXED flags: the database's count of index objects
    // is not compared, since a table makes its indexes on its first record.
    facts.push_back("tables " + std::to_string(database.get_TableCount()) + " links " +
                    std::to_string(database.get_LinkCount()));
    for (uint32_t t = 1; t <= database.get_TableCount(); ++t)
        AddTableFacts(facts, *database.get_Table(t), ids, defaults);
    // Links in the order of their names: a load makes them in an order of its own.
    std::vector<std::string> links;
    for (uint32_t l = 1; l <= database.get_LinkCount(); ++l)
    {
        const qmx::smart_ptr<qmx::I_Link> link = database.get_Link(l);
        const qmx::smart_ptr<qmx::I_Table> first = link->get_Table(1);
        const qmx::smart_ptr<qmx::I_Table> second = link->get_Table(2);
        const std::string title = "link " + zk_host::Utf8(link->get_LinkName());
        links.push_back(title + " kind " + std::to_string(link->get_Kind()) + " " + zk_host::Utf8(first->get_Name()) +
                        " -> " + zk_host::Utf8(second->get_Name()) + " delete " +
                        std::to_string(link->get_OnDelete()) + " update " + std::to_string(link->get_OnUpdate()));
        // Links of other kinds get the title line only; the pairs are listed for binary links.
        if (link->get_Kind() != qmx::kLinkKind_Binary)
            continue;
        for (uint32_t id : ids[first.get()])
        {
            // A record without partners still gets a line, ending in "with". The id 0 ends the
            // walk, and a missing set or iterator counts as no partners.
            const qmx::smart_ptr<qmx::ArraySet> partners = link->FindLinked(id, first, second, qmx::kToChild);
            const qmx::smart_ptr<qmx::SetIterator> each = partners ? partners->get_Iterator() : nullptr;
            std::vector<std::string> places;
            for (uint32_t partner = each ? each->FirstItem() : 0; partner; partner = each->NextItem())
                places.push_back(place(second.get(), partner));
            // The partners' order is not compared. This sorts as text, so "#10" comes before "#2",
            // which does no harm because both images are sorted alike.
            std::sort(places.begin(), places.end());
            std::string fact = title + " " + place(first.get(), id) + " with";
            for (const std::string& p : places)
                fact += " " + p;
            links.push_back(fact);
        }
    }
    // Sorting the finished lines also settles the order of the pairs, whatever order the links
    // were made in.
    std::sort(links.begin(), links.end());
    facts.insert(facts.end(), links.begin(), links.end());
    return facts;
}

// ------------------------------------------------------------------ the run

namespace
{

// The first facts that differ, with their neighbours, as lines.
std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    // Skips the common start, then shows up to four lines of each side. With a, b, c before and a,
    // c after, it shows b, c against c. If one list is the start of the other, only the longer one
    // has lines to show.
    size_t first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        ++first;
    std::string text = "  facts " + std::to_string(before.size()) + " before, " + std::to_string(after.size()) +
                       " after; the first that differ:\n";
    for (size_t i = first; i < first + 4 && i < before.size(); ++i)
        text += "    before: " + before[i] + "\n";
    for (size_t i = first; i < first + 4 && i < after.size(); ++i)
        text += "    after:  " + after[i] + "\n";
    return text;
}

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

bool HoldsNonXmlText(const std::vector<std::string>& facts)
{
    for (const std::string& fact : facts)
        if (fact.find("\\uFFFE") != std::string::npos || fact.find("\\uFFFF") != std::string::npos)
            return true;
    return false;
}

std::string Message(const qmx::xException& e)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
    return std::string(code) + " " + zk_host::Utf8(e.get_ErrorString());
}

// AddTypesTable walks this list in order and draws random numbers at each step, so adding or
// moving an entry changes the databases that a seed gives. Object pointers are left out; the table
// refs covers them.
const uint32_t kColumnTypes[] = {
    qmx::kTypeBoolean, qmx::kTypeByte,     qmx::kTypeShort,     qmx::kTypeUShort,      qmx::kTypeMedium,
    qmx::kTypeUMedium, qmx::kTypeLong,     qmx::kTypeULong,     qmx::kTypeLLong,       qmx::kTypeULLong,
    qmx::kTypeFloat,   qmx::kTypeDouble,   qmx::kTypeDate,      qmx::kTypeTime,        qmx::kTypeDateTime,
    qmx::kTypeString,  qmx::kTypeVarChar,  qmx::kTypeText,      qmx::kTypeFixedBinary, qmx::kTypeVarBinary,
    qmx::kTypeBLOB};

// Fragments of texts: each a character or a word that some text form treats apart.
const char* const kTextFragments[] = {"'",      "\"",   ";",      "\n",   "\r",         "\t", "\\",    " ",
                                   "a",      "Z",    "0",      "é",    "日本",       "\xF0\x9F\x98\x80",
                                   "BEGIN",  "END",  "]]>",    "<",    "&amp;",      "&",  "--",    "/*",
                                   "\\'",    "''",   "x'00'",  "NULL", "\xC2\x85", "\x7F", "\xE2\x80\xA8",
                                   "\x01",   "\x1F", "\xEF\xBB\xBF", "\xEF\xBF\xBD"};
// A character that an XML file cannot hold (U+FFFF).
const char* const kNonXmlCharacter = "\xEF\xBF\xBF";

// The name of the identity column of the table of every type.
const char* const kIdentity = "ident";

// Names of the table of every type and its columns: blanks, quotes, markup,
// semicolons, keywords and characters beyond the BMP.
const char* const kNames[] = {"every_type", "every type", "it's",      "say \"hi\"", "\xE6\x97\xA5\xE6\x9C\xAC",
                              "a&b<c>",     "semi;colon", "BEGIN",     "select",     "emoji\xF0\x9F\x98\x80",
                              "x'y"};

// The name as a quoted SQL identifier.
std::string Quoted(const std::string& name)
{
    // A quote inside the name is doubled: say "hi" becomes "say ""hi""". Names must pass through
    // here before they go into a statement, because many of them hold blanks, quotes or
    // semicolons.
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Where a SELECT of every column of the table, read through a cursor (the columns of
// a result, cloned from the table's fields), reads other values than the table's
// fields: the first place, or empty. SELECT * leaves the calculated columns out;
// BLOB and object pointer columns are not compared.
std::string CursorDifference(qmx::zsql::I_SqlDatabase& database, qmx::I_Table& table)
{
    const std::string name = zk_host::Utf8(table.get_Name());
    const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor =
        database.SqlSelect(zk_host::Text("SELECT * FROM " + Quoted(name)), qmx::zsql::kCursorLocation_Server,
                           qmx::zsql::kLockType_None, qmx::zsql::kCursorDirection_Forward, nullptr);
    std::vector<qmx::smart_ptr<qmx::I_Field>> fields;
    // Pairs the columns by name. Afterwards fields[c] is the table's field for the cursor's column
    // c + 1, which the comparison of values below depends on.
    for (uint16_t c = 1; c <= cursor->get_FieldCount(); ++c)
    {
        const qmx::smart_ptr<qmx::I_Field> field = table.get_Field(cursor->get_Field(c)->get_Name());
        if (!field)
            return name + ": the cursor's column " + zk_host::Utf8(cursor->get_Field(c)->get_Name()) +
                   " is not the table's";
        fields.push_back(field);
    }
    // The other direction: a column of the table that the cursor left out is reported, unless it
    // is a calculated one.
    for (uint16_t f = 1; f <= table.get_FieldCount(); ++f)
        if (!table.get_Field(f)->get_IsMethod() &&
            std::none_of(fields.begin(), fields.end(), [&](const qmx::smart_ptr<qmx::I_Field>& kept)
                         { return kept.get() == table.get_Field(f).get(); }))
            return name + ": the cursor has no column " + zk_host::Utf8(table.get_Field(f)->get_Name());
    uint32_t record = 0;
    bool inCursor = cursor->FirstRecord();
    // Both sides move in step until both have ended, so extra records on either side are noticed.
    // The query has no ORDER BY, so this also expects the cursor to deliver the records in the
    // table's own order.
    for (bool inTable = table.FirstRecord(); inTable || inCursor;
         inTable = table.NextRecord(), inCursor = cursor->NextRecord())
    {
        ++record;
        // If the table still has a record here, it is the cursor that has ended, and the other way
        // round.
        if (inTable != inCursor)
            return name + " #" + std::to_string(record) + ": the " + (inTable ? "cursor" : "table") + " has ended";
        for (size_t c = 0; c < fields.size(); ++c)
        {
            qmx::I_Field& field = *fields[c];
            const uint32_t type = field.get_Type();
            if (type == qmx::kTypeBLOB || type == qmx::kTypeObjectPtr)
                continue;
            // Written by the type of the table's field and not by that of the cursor's column, so
            // that both texts follow the same rule and differ only when the values do.
            const std::string read = Exact(type, *cursor->get_Field(uint16_t(c + 1))->get_Value());
            const std::string held = ExactField(field);
            if (read != held)
                return name + " #" + std::to_string(record) + " " + zk_host::Utf8(field.get_Name()) + ": " + read +
                       " through the cursor, " + held + " in the table";
        }
    }
    return std::string();
}

// The facts as the catalogue keeps them: its empty "DefaultValue" item stands for no
// default, so a NULL default and an empty text default read back as none; and it
// keeps a default as text, which the bytes of a binary default do not survive, so
// those are left out.
std::vector<std::string> AsCatalogued(std::vector<std::string> facts)
{
    for (std::string& fact : facts)
    {
        const size_t binary = fact.find(" default x");
        if (binary != std::string::npos &&
            (fact.find(" type 21 ") != std::string::npos || fact.find(" type 22 ") != std::string::npos))
        {
            // Starts looking after the "x" and cuts up to the next blank or the end: " default
            // x00FF locale de" becomes " default none locale de".
            const size_t end = fact.find(' ', binary + 1 + std::strlen("default x"));
            fact.replace(binary, (end == std::string::npos ? fact.size() : end) - binary, " default none");
        }
        for (const char* gone : {" default NULL", " default ''"})
        {
            const size_t at = fact.find(gone);
            // The match must end the fact or be followed by a blank, so that a longer default with
            // the same start is left alone.
            if (at != std::string::npos && (at + std::strlen(gone) == fact.size() || fact[at + std::strlen(gone)] == ' '))
                fact.replace(at, std::strlen(gone), " default none");
        }
    }
    return facts;
}

std::vector<uint32_t> RecordIds(qmx::I_Table& table)
{
    // The ids come in the order in which the table is walked; the caller takes the last one as the
    // highest.
    std::vector<uint32_t> ids;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
        ids.push_back(table.get_RecID());
    return ids;
}

// The generator's newer forms, which its databases are made without: they add views,
// which the dumps do not carry.
std::set<std::string> NewerForms()
{
    std::set<std::string> forms;
    // The list ends with a null pointer.
    for (const char* const* f = kNewerForms; *f; ++f)
        forms.insert(*f);
    return forms;
}

} // namespace

// The random source and the generator both start from the seed, so that a failure can be made
// again from the seed in its message. A record count of zero or less means 12 for the table of
// every type and 9 for the generator.
DumpRoundTrip::DumpRoundTrip(std::string folder, uint64_t seed, int records)
    : mFolder(std::move(folder)), mSeed(seed), mRandom(seed), mTypeRecords(records > 0 ? records : 12),
      mGenerator(seed, NewerForms(), records > 0 ? records : 9)
{
}

DumpRoundTrip::~DumpRoundTrip() = default;

std::string DumpRoundTrip::NewFolder()
{
    // The serial number is shared with the dump files' names and is not set back, so no path comes
    // twice in the life of the object. The folder is remembered for RemoveFolders.
    const std::string path = mFolder + "/r" + std::to_string(++mSerial) + "/";
    std::filesystem::create_directories(path);
    mFolders.push_back(path);
    return path;
}

void DumpRoundTrip::RemoveFolders()
{
    // Thousands of databases go through a run: each is removed once compared.
    std::error_code ignored;
    // What cannot be removed is passed over without an error. The dump files lie beside these
    // folders and not in them, so the dump of a failed way is still there afterwards.
    for (const std::string& folder : mFolders)
        std::filesystem::remove_all(folder, ignored);
    mFolders.clear();
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> DumpRoundTrip::NewDatabase()
{
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_Disk);
    // The location must be set before Create. NewFolder has just appended the folder to mFolders,
    // where RunOne picks it up.
    database->get_BaseDatabase()->put_Location(zk_host::DiskLocation(NewFolder()));
    database->get_BaseDatabase()->Create();
    return database;
}

void DumpRoundTrip::Close(qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& database)
{
    // A null pointer is accepted. The pointer is passed by reference and is null afterwards,
    // unless closing throws; then it is left as it was.
    if (database)
        database->get_BaseDatabase()->Close();
    database = nullptr;
}

void DumpRoundTrip::RunOne(RoundTripReport& report)
{
    ++mNumber;
    ++report.databases;
    const std::string which = "seed " + std::to_string(mSeed) + " database " + std::to_string(mNumber);
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> original = NewDatabase();
    // Kept now, because the loads below append folders of their own and back() would no longer be
    // the original's, which is opened again at the end.
    const std::string folder = mFolders.back();
    try
    {
        Fill(*original);
    }
    catch (const qmx::xException& e)
    {
        // A database that could not be made is one failure, and none of the ways is tried on it.
        report.failures.push_back(which + ": making it failed: " + Message(e));
        Close(original);
        RemoveFolders();
        return;
    }
    qmx::I_Database& source = *original->get_BaseDatabase();
    // Both images are taken before the first dump. Which of them a loaded database is held against
    // depends on whether that way of dumping carries defaults.
    const std::vector<std::string> withDefaults = ImageOf(source, true);
    const std::vector<std::string> withoutDefaults = ImageOf(source, false);
    // Adds one for each fact that names a record by its place, such as "pt #3 nm = ...". The lines
    // of linked pairs hold such a place too and are counted with them.
    for (const std::string& fact : withoutDefaults)
        report.values += fact.find(" #") != std::string::npos;
    // System tables are not read through a cursor. The try stands inside the loop, so a table that
    // fails does not keep the next ones from being checked.
    for (uint32_t t = 1; t <= source.get_TableCount(); ++t)
        if (!source.get_Table(t)->get_IsSystem())
            try
            {
                const std::string difference = CursorDifference(*original, *source.get_Table(t));
                if (!difference.empty())
                    report.failures.push_back(which + ", read through a cursor: " + difference);
            }
            catch (const qmx::xException& e)
            {
                report.failures.push_back(which + ", read through a cursor: " + Message(e));
            }

    for (const DumpWay& way : DumpWays())
    {
        ++report.dumps;
        const std::string dump = mFolder + "/dump" + std::to_string(++mSerial);
        // Declared outside the try and filled by reference, so that a database whose load failed
        // half way can still be closed below.
        qmx::smart_ptr<qmx::zsql::I_SqlDatabase> loaded;
        try
        {
            DumpAndLoad(source, way, dump, loaded);
            const bool defaults = way.CarriesDefaults();
            std::vector<std::string> expected = defaults ? withDefaults : withoutDefaults;
            std::vector<std::string> found;
            if (way.scope == DumpWay::Scope::kTable)
            {
                // The image of the one table is made anew, since the images above cover the whole
                // database.
                expected = ImageOf(*source.get_Table(zk_host::Text(mTypesTable)), defaults);
                const qmx::smart_ptr<qmx::I_Table> table =
                    loaded->get_BaseDatabase()->get_Table(zk_host::Text(mTypesTable));
                // If the load made no such table, `found` stays empty. The expected image has at
                // least the table's own line, so this is reported as a difference.
                if (table)
                    found = ImageOf(*table, defaults);
            }
            else
                found = ImageOf(*loaded->get_BaseDatabase(), defaults);
            if (found != expected)
                report.failures.push_back(which + ", " + way.Name() + ": the loaded database differs\n" +
                                          Difference(expected, found) + "  dump: " + dump);
            else
            {
                // The dump is deleted only after it has passed. Most ways write no ".data" file,
                // and removing a file that is not there is no error.
                std::filesystem::remove(dump);
                std::filesystem::remove(dump + ".data");
            }
        }
        catch (const qmx::xException& e)
        {
            // XML has no U+FFFE and U+FFFF: the XML writer refuses a text holding
            // either rather than write a file that does not load.
            if (way.kind == 2 && e.get_ErrorCode() == kErrInvalidParameter && HoldsNonXmlText(withoutDefaults))
                ++report.refusals;
            else
                report.failures.push_back(which + ", " + way.Name() + ": " + Message(e) + "\n  dump: " + dump);
        }
        // Closing has its own try, so an error in it is reported under this way and the next way
        // still runs.
        try
        {
            Close(loaded);
        }
        catch (const qmx::xException& e)
        {
            report.failures.push_back(which + ", " + way.Name() + ": closing the loaded database: " + Message(e));
        }
    }
    // Closed and opened again, the database holds what it held.
    try
    {
        Close(original);
        // Opened through a new object, so that the facts come from what was stored in the folder
        // and not from the old object's memory.
        original = qmx::zsql::CreateSqlDatabase(qmx::kStorage_Disk);
        original->get_BaseDatabase()->put_Location(zk_host::DiskLocation(folder));
        original->get_BaseDatabase()->Open();
        // Both sides go through AsCatalogued; doing it to one side only would turn every default
        // that it rewrites into a false difference.
        const std::vector<std::string> expected = AsCatalogued(withDefaults);
        const std::vector<std::string> reopened = AsCatalogued(ImageOf(*original->get_BaseDatabase(), true));
        if (reopened != expected)
            report.failures.push_back(which + ", opened again: the database differs\n" +
                                      Difference(expected, reopened));
        Close(original);
    }
    catch (const qmx::xException& e)
    {
        report.failures.push_back(which + ", opened again: " + Message(e));
        // Dropped without another Close, which could throw again, this time outside the try.
        original = nullptr;
    }
    RemoveFolders();
}

void DumpRoundTrip::DumpAndLoad(qmx::I_Database& source, const DumpWay& way, const std::string& dump,
                               qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& loaded)
{
    // Writes the dump in the scope of the way, then loads it into a new database by one of three
    // routes: SQL statements run in an empty database, an XML table dump fills a table made for
    // it, and an XML database dump makes the database itself. An error from any step goes to the
    // caller, with `loaded` holding whatever was made so far.
    const qmx::smart_ptr<qmx::I_Location> file = zk_host::DiskLocation(dump);
    const qmx::smart_ptr<qmx::I_Location> records = zk_host::DiskLocation(dump + ".data");
    switch (way.scope)
    {
    case DumpWay::Scope::kDatabase:
        source.Dump(file, way.kind, qmx::kDumpStructureAndData, way.formatted, qmx::kOS_Unix, way.encoding);
        break;
    case DumpWay::Scope::kStructureThenRecords:
        source.Dump(file, way.kind, qmx::kDumpStructure, way.formatted, qmx::kOS_Unix, way.encoding);
        source.Dump(records, way.kind, qmx::kDumpData, way.formatted, qmx::kOS_Unix, way.encoding);
        break;
    case DumpWay::Scope::kTable:
        source.get_Table(zk_host::Text(mTypesTable))
            ->Dump(file, way.kind, qmx::kDumpStructureAndData, way.formatted, qmx::kOS_Unix, way.encoding);
        break;
    }
    if (way.kind == 1)
    {
        // An SQL dump of a database or of a table is statements that a database runs.
        loaded = NewDatabase();
        loaded->get_BaseDatabase()->LoadDump(file, nullptr, way.kind, way.encoding);
        // The records go in second, because their tables come from the structure file.
        if (way.scope == DumpWay::Scope::kStructureThenRecords)
            loaded->get_BaseDatabase()->LoadDump(records, nullptr, way.kind, way.encoding);
    }
    else if (way.scope == DumpWay::Scope::kTable)
    {
        // An XML table dump fills a table that exists: its fields come from the dump.
        loaded = NewDatabase();
        loaded->get_BaseDatabase()
            ->CreateTable(zk_host::Text(mTypesTable), qmx::ETableKind(0), qmx::kStorage_Default, 1)
            ->LoadDump(file, way.kind, way.encoding);
    }
    else
    {
        // Not made with NewDatabase: the database is not created beforehand, and the load is given
        // the folder for it instead. NewFolder still notes the folder, so it is removed with the
        // others.
        loaded = qmx::zsql::CreateSqlDatabase(qmx::kStorage_Disk);
        loaded->get_BaseDatabase()->LoadDump(file, zk_host::DiskLocation(NewFolder()), way.kind, way.encoding);
    }
}

void DumpRoundTrip::Fill(qmx::zsql::I_SqlDatabase& database)
{
    // The generator's statements as the engine runs them; one it refuses (a key the
    // changes break) leaves the database as it was, which is as good a database.
    for (const DiffCase::Statement& statement : mGenerator.NewDatabase())
    {
        if (statement.zsql.empty())
            continue;
        try
        {
            zk_host::Execute(database, statement.zsql);
        }
        catch (const qmx::xException&)
        {
        }
    }
    // After the generator's statements, since the binary link made in there needs the generator's
    // table pt and its records.
    AddTypesTable(database);
    // Dates are written in the database's format, which need not be the one the
    // statements above read.
    qmx::I_Database& base = *database.get_BaseDatabase();
    const qmx::EDateFormat formats[] = {qmx::kMDY, qmx::kDMY, qmx::kYMD};
    base.put_DateFormat(formats[Pick(3)]);
    base.put_DateSep(static_cast<uint16_t>("/-."[Pick(3)]));
    base.put_TimeSep(static_cast<uint16_t>(":."[Pick(2)]));
}

std::string DumpRoundTrip::DefaultOf(uint32_t type, uint32_t length)
{
    // The alternatives are SQL literals as they stand in a CREATE TABLE. An empty result means
    // that no default is written for the type, as for the binary ones; a default that is an empty
    // text is the two quotes '' instead.
    const auto one = [this](std::vector<std::string> items) { return items[size_t(Pick(int(items.size())))]; };
    switch (type)
    {
    case qmx::kTypeBoolean:
        return one({"1", "0"});
    case qmx::kTypeByte:
    case qmx::kTypeUShort:
    case qmx::kTypeUMedium:
    case qmx::kTypeULong:
        return one({"0", "1", "7"});
    case qmx::kTypeShort:
    case qmx::kTypeMedium:
    case qmx::kTypeLong:
        return one({"0", "-1", "32767"});
    case qmx::kTypeLLong:
        return one({"-1", "9223372036854775807", "-9223372036854775807"});
    case qmx::kTypeULLong:
        return one({"0", "9223372036854775807"});
    case qmx::kTypeFloat:
    case qmx::kTypeDouble:
        return one({"0.0", "-0.5", "0.1", "2.5E-30", "1E30"});
    case qmx::kTypeDate:
        return one({"DATE '2004-05-06'", "DATE '1999-12-31'"});
    case qmx::kTypeTime:
        return one({"TIME '10:11:12:013'", "TIME '23:59:59:999'"});
    case qmx::kTypeDateTime:
        return one({"TIMESTAMP '2004-05-06 10:11:12:013'"});
    case qmx::kTypeString:
    case qmx::kTypeVarChar:
    case qmx::kTypeText:
        // The longest of these, ' pad ', takes five characters, so a column of six or more has
        // room for any of them. They bring in a semicolon, a quote, outer blanks and backslashes,
        // which a dump written as statements has to carry through unharmed.
        return length < 6 ? "''" : one({"''", "'x;y'", "'it''s'", "' pad '", "'a\\\\b'"});
    default:
        return std::string();
    }
}

std::string DumpRoundTrip::ColumnOf(uint32_t type, uint32_t length)
{
    std::string sql = qmx::GetInternalTypeCodeString(type);
    if (type >= qmx::kTypeString && type <= qmx::kTypeVarBinary)
        sql += " (" + std::to_string(length) + ")";
    if (Chance(0.2))
        sql += " NOT NULL";
    // BLOB and text columns are never declared INDEXED.
    if (type != qmx::kTypeBLOB && type != qmx::kTypeText && Chance(0.3))
        sql += " INDEXED";
    // Drawn before the chance that uses it, so random numbers are spent even when no default is
    // written. Moving the call would change what a given seed makes.
    const std::string fallback = DefaultOf(type, length);
    if (!fallback.empty() && Chance(0.35))
        sql += " DEFAULT " + fallback;
    return sql;
}

void DumpRoundTrip::AddTypesTable(qmx::zsql::I_SqlDatabase& database)
{
    const int names = int(sizeof kNames / sizeof kNames[0]);
    // The plain name every_type comes at least half the time; otherwise any name of the list may
    // be drawn. mTypesTable must be set here, since the dumps and comparisons of one table find it
    // by this name.
    const std::string name = mTypesTable = kNames[Chance(0.5) ? 0 : Pick(names)];
    std::string create = "CREATE TABLE " + Quoted(name) + " (";
    std::string first;
    std::string number;
    int columns = 0;
    for (uint32_t type : kColumnTypes)
        for (int copies = Pick(3); copies > 0; --copies)
        {
            // Half of the lengths lie in 1 to 4, four in ten in 1 to 60 and one in ten in 1 to
            // 1200, so very short columns are common and long ones still occur.
            const uint32_t length = uint32_t(1 + Pick(Chance(0.5) ? 4 : Chance(0.8) ? 60 : 1200));
            // The running number keeps the names apart even when the same word is drawn twice, as
            // in "x'y3" and "x'y8".
            const std::string column = std::string(Chance(0.7) ? "c" : kNames[Pick(names)]) + std::to_string(++columns);
            create += std::string(first.empty() ? "" : ", ") + Quoted(column) + " " + ColumnOf(type, length);
            if (first.empty())
                first = column;
            // Remembers the first whole-number column for the calculated column below. The test
            // relies on the codes from kTypeShort to kTypeLong being the small integer types.
            if (number.empty() && type >= qmx::kTypeShort && type <= qmx::kTypeLong)
                number = column;
        }
    if (first.empty())
        create += Quoted(first = "c1") + " DOUBLE";
    // An identity column (the records' ids, which the deletions below leave with
    // gaps), the primary key that a foreign key refers to by value.
    const bool identity = Chance(0.5);
    if (identity)
        create += ", " + Quoted(kIdentity) + " ULONG IDENTITY PRIMARY KEY";
    // A calculated column over a number column, whose name may hold quotes.
    if (!number.empty() && Chance(0.4))
    {
        std::string method;
        // The expression stands inside an SQL text, so single quotes in the column's name are
        // doubled: the column x'y3 gives METHOD('"x''y3" * 2 + 1').
        for (char c : Quoted(number) + " * 2 + 1")
            method += c == '\'' ? std::string("''") : std::string(1, c);
        create += ", calc LLONG METHOD('" + method + "')";
    }
    zk_host::Execute(database, create + ")");

    const qmx::smart_ptr<qmx::I_Table> table = database.get_BaseDatabase()->get_Table(zk_host::Text(name));
    // Text columns stored in an encoding of their own, set before any record.
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
    {
        qmx::I_Field& field = *table->get_Field(f);
        const uint32_t type = field.get_Type();
        if ((type == qmx::kTypeString || type == qmx::kTypeVarChar || type == qmx::kTypeText) && Chance(0.25))
            static_cast<qmx::I_Localizable*>(field.QueryInterface(qmx::IID_I_Localizable))
                ->put_StorageEncoding(Chance(0.5) ? "UTF-8" : "UTF-16BE");
    }
    // Defaults of any value the type holds (NULL too), set through the field.
    table->SetBlank(qmx::kValueAccess_Completion);
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
    {
        qmx::I_Field& field = *table->get_Field(f);
        // BLOB and identity columns get no such default, and about a quarter of the others do.
        if (field.get_Type() == qmx::kTypeBLOB || field.get_Identity() || !Chance(0.25))
            continue;
        if (Chance(0.1))
            field.put_IsNull(true, qmx::kValueAccess_Completion);
        else
            PutRandomValue(field);
        // The blank record serves only as a place to form the value: it is never added, and the
        // loop below starts again from a new blank one. A default that the CREATE TABLE gave is
        // replaced.
        field.put_DefaultValue(field.get_Value());
    }
    // With the usual limit of 12 this makes 0 to 11 records, so an empty table is among the cases.
    for (int records = Pick(mTypeRecords); records > 0; --records)
    {
        table->SetBlank(qmx::kValueAccess_Completion);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            qmx::I_Field& field = *table->get_Field(f);
            // NULL, the column's default, or a value.
            const int what = Pick(8);
            // For a column that may be null, 0 of the eight gives NULL, 1 leaves what SetBlank put
            // there and the other six give a random value. A NOT NULL column gets a random value
            // in all eight cases.
            if (what == 0 && field.get_Nullable())
                field.put_IsNull(true, qmx::kValueAccess_Completion);
            else if (what > 1 || !field.get_Nullable())
                PutRandomValue(field);
        }
        table->AddRecord();
    }
    // Own locale and collation settings (those that both dumps carry) of the table
    // and of its text columns.
    for (uint16_t f = 0; f <= table->get_FieldCount(); ++f)
    {
        // Round 0 is the table itself, the later ones its fields. Objects without the interface
        // are passed over before a chance is drawn.
        const qmx::smart_ptr<qmx::I_Unknown> object =
            f == 0 ? qmx::smart_ptr<qmx::I_Unknown>(table) : qmx::smart_ptr<qmx::I_Unknown>(table->get_Field(f));
        auto* settings = static_cast<qmx::I_Localizable*>(object->QueryInterface(qmx::IID_I_Localizable));
        if (!settings || !Chance(0.15))
            continue;
        if (Chance(0.5))
            settings->put_LocaleName(Chance(0.5) ? "de" : "sv");
        const qmx::UColAttributeValue strengths[] = {qmx::UColAttributeValue(0), qmx::UColAttributeValue(1),
                                                     qmx::UColAttributeValue(2)};
        if (Chance(0.5))
            settings->put_CollationAttribute(qmx::UColAttribute(5), strengths[Pick(3)]);
        if (Chance(0.5))
            settings->put_CollationAttribute(qmx::UColAttribute(2), qmx::UColAttributeValue(Chance(0.5) ? 24 : 25));
    }
    if (Chance(0.1))
    {
        const qmx::smart_ptr<qmx::I_Table> system = database.get_BaseDatabase()->CreateTable(
            zk_host::Text("sys_" + std::to_string(Pick(100))), qmx::ETableKind(2), qmx::kStorage_Default, 1);
        system->CreateField(zk_host::Text("s"), qmx::kTypeLong, 1, qmx::smart_ptr<const qmx::I_PropertyContainer>());
        for (int records = Pick(3); records > 0; --records)
        {
            system->SetBlank(qmx::kValueAccess_Completion);
            system->get_Field(1)->get_Value(qmx::kValueAccess_Completion)->put_Long(int32_t(mRandom()));
            system->AddRecord();
        }
    }
    // A table without any column, whose image is the table's own line and nothing more.
    if (Chance(0.1))
        database.get_BaseDatabase()->CreateTable(zk_host::Text("no fields"), qmx::ETableKind(0),
                                                 qmx::kStorage_Default, 1);

    // Needs more than two records, and leaves gaps in the ids when the first column holds nulls.
    if (table->get_RecordCount() > 2 && Chance(0.3))
        zk_host::Execute(database, "DELETE FROM " + Quoted(name) + " WHERE " + Quoted(first) + " IS NULL");
    // The highest id or another one gone: the ids that the next records get.
    const std::vector<uint32_t> kept = RecordIds(*table);
    // With two or more records to begin with, at least one is left. Half the time the last id
    // goes, otherwise any of them.
    if (identity && kept.size() > 1 && Chance(0.6))
        zk_host::Execute(database, "DELETE FROM " + Quoted(name) + " WHERE " + Quoted(kIdentity) + " = " +
                                       std::to_string(Chance(0.5) ? kept.back() : kept[size_t(Pick(int(kept.size())))]));

    // Object pointers to its records and a binary link from the generator's parents
    // to them, both by record ids that the deletion left with gaps.
    const std::vector<uint32_t> targets = RecordIds(*table);
    const qmx::smart_ptr<qmx::I_Table> parents = database.get_BaseDatabase()->get_Table(zk_host::Text("pt"));
    // The table pt may be missing if the engine refused a statement of the generator. No sources
    // then means no link.
    const std::vector<uint32_t> sources = parents ? RecordIds(*parents) : std::vector<uint32_t>();
    // Rows that name identity values, under a foreign key.
    if (identity && !targets.empty() && Chance(0.6))
    {
        zk_host::Execute(database, "CREATE TABLE byvalue (n LONG, ref ULONG)");
        for (int records = 1 + Pick(5); records > 0; --records)
            zk_host::Execute(database, "INSERT INTO byvalue (n, ref) VALUES (" + std::to_string(Pick(100)) + ", " +
                                           std::to_string(targets[size_t(Pick(int(targets.size())))]) + ")");
        // The constraint is added to a table that already has rows. They satisfy it because each
        // ref was taken from the ids that are left.
        zk_host::Execute(database, "ALTER TABLE byvalue ADD CONSTRAINT \"by value\" FOREIGN KEY (ref) REFERENCES " +
                                       Quoted(name) + "(" + Quoted(kIdentity) + ")" +
                                       (Chance(0.5) ? " ON DELETE CASCADE" : ""));
    }
    // Everything below picks from `targets` by index, so the list must not be empty.
    if (targets.empty() || !Chance(0.6))
        return;
    zk_host::Execute(database, "CREATE TABLE refs (n LONG, p OBJECTPTR REFERENCES " + Quoted(name) +
                                   (Chance(0.5) ? " ON DELETE SET NULL" : " ON DELETE CASCADE") + ")");
    for (int records = Pick(6); records > 0; --records)
        zk_host::Execute(database,
                         "INSERT INTO refs (n, p) VALUES (" + std::to_string(Pick(100)) + ", " +
                             (Chance(0.2) ? std::string("NULL") : std::to_string(targets[size_t(Pick(int(targets.size())))])) +
                             ")");
    if (sources.empty())
        return;
    const std::string link = Quoted(kNames[Pick(names)] + std::string(" link"));
    zk_host::Execute(database, "CREATE BINARY LINK " + link + " ON TABLES (pt, " + Quoted(name) + ") AS MANY TO MANY");
    // A set, so that a pair drawn twice is linked only once.
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (int n = Pick(6); n > 0; --n)
        pairs.insert({sources[size_t(Pick(int(sources.size())))], targets[size_t(Pick(int(targets.size())))]});
    for (const auto& pair : pairs)
        zk_host::Execute(database, "LINK RECORDS (" + std::to_string(pair.first) + ") OF pt WITH RECORDS (" +
                                       std::to_string(pair.second) + ") OF " + Quoted(name) + " USING " + link);
}

double DumpRoundTrip::RandomDouble()
{
    // The sum below, 0.1 + 0.2, is the double next to 0.3 and needs 17 digits to be written
    // exactly. 9007199254740993 is 2^53 + 1, which a double cannot hold; it becomes
    // 9007199254740992.
    const double tenth = 0.1;
    const double extremes[] = {1e308,
                               DBL_MAX,
                               -DBL_MAX,
                               5e-324,
                               -5e-324,
                               DBL_MIN,
                               -0.0,
                               0.0,
                               tenth + 0.2,
                               1.0 / 3,
                               -2.0 / 3,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               9007199254740993.0,
                               1e21,
                               1e-7,
                               123456789012345678.0,
                               -1.5,
                               100.0};
    if (Chance(0.7))
        return extremes[Pick(int(sizeof extremes / sizeof extremes[0]))];
    // Any finite double, from its bits.
    for (;;)
    {
        const uint64_t bits = mRandom();
        double number;
        std::memcpy(&number, &bits, sizeof number);
        // Bits whose exponent is all ones mean infinity or NaN. They are drawn again, since the
        // list above has both already.
        if (std::isfinite(number))
            return number;
    }
}

std::string DumpRoundTrip::RandomText(uint32_t maxUnits)
{
    std::string text;
    uint32_t units = 0;
    // About one text in seven is empty. The others have 1 to 10 fragments, but where more than 100
    // units fit, three in ten may have up to maxUnits fragments.
    const int fragments = Chance(0.15) ? 0 : 1 + Pick(maxUnits > 100 && Chance(0.3) ? int(maxUnits) : 10);
    for (int i = 0; i < fragments; ++i)
    {
        const std::string fragment = kTextFragments[Pick(int(sizeof kTextFragments / sizeof kTextFragments[0]))];
        // Lengths count UTF-16 units and not bytes: the emoji has four bytes in UTF-8 but two
        // units.
        const uint32_t fragmentUnits = uint32_t(zk_host::Text(fragment).length());
        // A fragment that does not fit ends the text and is never cut, so no surrogate pair is
        // split at the column's limit.
        if (units + fragmentUnits > maxUnits)
            break;
        text += fragment;
        units += fragmentUnits;
    }
    // A character that XML cannot hold ends a text now and then: as often in a table
    // of many records as in one of a few, so that most XML dumps are still written.
    if (units < maxUnits && Chance(0.06 / mTypeRecords))
        text += kNonXmlCharacter;
    return text;
}

std::string DumpRoundTrip::RandomBytes(uint32_t maxLength)
{
    // Any length from 0 to maxLength, both included.
    std::string bytes(size_t(Pick(int(maxLength) + 1)), '\0');
    for (char& byte : bytes)
        byte = char(Chance(0.2) ? 0 : Pick(256));
    return bytes;
}

void DumpRoundTrip::PutRandomValue(qmx::I_Field& field)
{
    qmx::I_Value& value = *field.get_Value(qmx::kValueAccess_Completion);
    const auto bounded = [this](int64_t low, int64_t high) -> int64_t
    {
        // One value in five is the low bound, one the high bound and one zero; the other two are
        // spread over the range. Zero is returned unasked, so the range must include it, as those
        // below do.
        switch (Pick(5))
        {
        case 0:
            return low;
        case 1:
            return high;
        case 2:
            return 0;
        default:
            return std::uniform_int_distribution<int64_t>(low, high)(mRandom);
        }
    };
    switch (field.get_Type())
    {
    case qmx::kTypeBoolean:
        value.put_Boolean(Chance(0.5));
        break;
    case qmx::kTypeByte:
        value.put_Byte(uint8_t(bounded(0, 255)));
        break;
    case qmx::kTypeShort:
        value.put_Short(int16_t(bounded(INT16_MIN, INT16_MAX)));
        break;
    case qmx::kTypeUShort:
        value.put_UShort(uint16_t(bounded(0, UINT16_MAX)));
        break;
    case qmx::kTypeMedium:
        // The 24-bit range, from -2^23 to 2^23 - 1; the unsigned type below goes up to 2^24 - 1.
        value.put_Medium(int32_t(bounded(-8388608, 8388607)));
        break;
    case qmx::kTypeUMedium:
        value.put_ULong(uint32_t(bounded(0, 16777215)));
        break;
    case qmx::kTypeLong:
        value.put_Long(int32_t(bounded(INT32_MIN, INT32_MAX)));
        break;
    case qmx::kTypeULong:
        value.put_ULong(uint32_t(bounded(0, UINT32_MAX)));
        break;
    case qmx::kTypeLLong:
        value.put_LLong(bounded(INT64_MIN, INT64_MAX));
        break;
    case qmx::kTypeULLong:
    {
        // The helper above works in signed 64 bits and cannot reach the upper half of this type,
        // so the values around 2^63 and the maximum are listed.
        const uint64_t choices[] = {0, UINT64_MAX, uint64_t(1) << 63, (uint64_t(1) << 63) - 1, mRandom()};
        value.put_ULLong(choices[Pick(5)]);
        break;
    }
    case qmx::kTypeFloat:
    {
        const float extremes[] = {FLT_MAX,   -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                                  -0.0f,     0.1f,     16777217.0f, std::numeric_limits<float>::infinity(),
                                  3.14159f,  -1e-20f, std::numeric_limits<float>::quiet_NaN()};
        // The 11 must match the length of the list. In it, 16777217 is 2^24 + 1, which a float
        // cannot hold and rounds to 16777216.
        value.put_Float(Chance(0.8) ? extremes[Pick(11)] : float(RandomDouble()));
        break;
    }
    case qmx::kTypeDouble:
        value.put_Double(RandomDouble());
        break;
    case qmx::kTypeDate:
        // Days stop at 28, so that any drawn month and year has the day. Years run from -9999 to
        // 9999, with 0 drawn often.
        value.put_Long(qmx::EncodeDate(int32_t(bounded(-9999, 9999)), uint16_t(1 + Pick(12)), uint16_t(1 + Pick(28))));
        break;
    case qmx::kTypeTime:
        value.put_ULong(
            qmx::EncodeTime(uint16_t(Pick(24)), uint16_t(Pick(60)), uint16_t(Pick(60)), uint16_t(Pick(1000))));
        break;
    case qmx::kTypeDateTime:
        value.put_LLong(qmx::EncodeDateTime(
            qmx::EncodeDate(int32_t(bounded(-9999, 9999)), uint16_t(1 + Pick(12)), uint16_t(1 + Pick(28))),
            qmx::EncodeTime(uint16_t(Pick(24)), uint16_t(Pick(60)), uint16_t(Pick(60)), uint16_t(Pick(1000)))));
        break;
    case qmx::kTypeString:
    case qmx::kTypeVarChar:
        value.put_String(zk_host::Text(RandomText(field.get_MaxLength())));
        break;
    case qmx::kTypeText:
        // Now and then longer than any chunk a loader reads.
        value.put_String(zk_host::Text(RandomText(Chance(0.1) ? 3000 : 200)));
        break;
    case qmx::kTypeFixedBinary:
    case qmx::kTypeVarBinary:
    {
        const std::string bytes = RandomBytes(field.get_MaxLength());
        // Passed as a start and an end, because the bytes may hold zeros and the length cannot be
        // found from them.
        value.put_String(bytes.data(), bytes.data() + bytes.size());
        break;
    }
    case qmx::kTypeBLOB:
    {
        // One in ten may reach 5000 bytes, about a quarter 600 and the rest 40.
        const std::string bytes = RandomBytes(Chance(0.1) ? 5000 : Chance(0.3) ? 600 : 40);
        // Written through the field's BLOB interface, where the other types go through `value`.
        static_cast<qmx::I_FldBlob*>(field.QueryInterface(qmx::IID_I_FldBlob))
            ->WriteData(bytes.data(), uint32_t(bytes.size()));
        break;
    }
    default:
        break;
    }
}

} // namespace zk_sqldiff
