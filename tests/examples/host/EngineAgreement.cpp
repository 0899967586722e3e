/*
 * Runs fixed tables of inputs through text conversions and SQL statements, and turns each outcome
 * into one plain line, so that two runs can be compared as text. A conversion's lambda is run by a
 * shared helper that adds either its hexadecimal result or the code of the exception it threw. A
 * statement's exception is named by probing a table of classes in order. The order of the tables
 * sets the order of the lines. The conversion lines need no database, while the statement lines
 * depend on tables and a row created first.
 */
#include "tests/examples/host/EngineAgreement.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "base/errors/EngineErrors.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "examples/host/HostSql.h"
#include "remote/core/ClientErrors.h"

namespace zk_host_test
{
namespace
{

// A text with the label that stands for it in the output, so the line stays readable even when the
// units cannot be printed.
struct UnitsCase
{
    const char* label;
    std::u16string units;
};

// The counterpart for 8-bit input. Each text is converted under every encoding of the table, so a
// label tells how the bytes were written, not how they are read.
struct BytesCase
{
    const char* label;
    std::string bytes;
};

// The surrogate D800 has no partner: the unit after it is z, so the text is not well-formed
// UTF-16.
const UnitsCase kUnitTexts[] = {
    {"ASCII", u"Hello, world"},
    {"Latin", u"\u00DCberweisung"},
    {"CJK", u"\u6771\u4EAC"},
    {"beyond 16 bits", u"\U0001F600 \U0001D11E"},
    {"a lone surrogate", std::u16string(u"a\xD800z")},
};

// Some literals are split after a hexadecimal escape because the escape takes in every hexadecimal
// digit that follows: unsplit, the b and e of "berweisung" would become part of it.
const BytesCase kByteTexts[] = {
    {"ASCII", "Hello, world"},
    {"Latin in UTF-8", "\xC3\x9C"
                       "berweisung"},
    {"Latin in ISO-8859-1", "\xDC"
                            "berweisung"},
    {"CJK in UTF-8", "\xE6\x9D\xB1\xE4\xBA\xAC"},
    {"CJK in Shift_JIS", "\x93\x8C\x8B\x9E"},
    {"beyond 16 bits in UTF-8", "\xF0\x9F\x98\x80"},
    {"invalid bytes", "a\xFF\xFEz"},
    {"a sequence cut short", "a\xC3"},
    {"an overlong form", "\xC0\xAF"},
    {"an encoded surrogate", "\xED\xA0\x80"},
};

// Three spellings of one name; null is the default encoding.
const char* const kEncodings[] = {"UTF-8", "utf8", "UTF8", "ISO-8859-1", "Shift_JIS", nullptr};

// Gives two digits and a space for each byte, so C3 9C becomes "C3 9C " with the space kept at the
// end. A count of zero gives an empty text and never reads the pointer, which may then be null.
std::string Hex(const char* bytes, size_t count)
{
    std::string text;
    // Two digits, the space and the terminating null fill the four characters exactly.
    char cell[4];
    for (size_t i = 0; i < count; ++i)
    {
        // Without the cast, a byte such as C3 would be negative where char is signed and would
        // print as FFFFFFC3, cut to fit the cell.
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[i]));
        text += cell;
    }
    return text;
}

// Prints UTF-16 units, not characters: U+1F600 appears as its surrogate pair, "D83D DE00 ". Four
// digits for each unit keep the cell at six characters with space and null.
std::string Hex(const char16_t* units, size_t count)
{
    std::string text;
    char cell[6];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(cell, sizeof cell, "%04X ", unsigned(units[i]));
        text += cell;
    }
    return text;
}

// Formats the code as unsigned, so a negative one shows as its two's complement digits instead of
// a minus sign; 255 would give "0xFF".
std::string CodeOf(const qmx::xException& error)
{
    char code[24];
    std::snprintf(code, sizeof code, "0x%X", unsigned(error.get_ErrorCode()));
    return code;
}

// The line of one conversion: what `convert` gives, or the code it threw.
template <class Convert> std::string Line(const std::string& what, const char* encoding, const char* label,
                                          Convert convert)
{
    // A null encoding needs a word of its own, since appending a null pointer to a std::string is
    // undefined.
    std::string line = what + " " + (encoding ? encoding : "(default)") + " " + label + ": ";
    try
    {
        // The conversion finishes before anything is appended, so when it throws, the line still
        // ends at the colon and the error follows it. Exceptions not derived from qmx::xException
        // leave the function.
        line += convert();
    }
    catch (const qmx::xException& error)
    {
        line += "error " + CodeOf(error);
    }
    return line;
}

// Tells whether a handler for Error would catch the exception, by throwing it again and letting
// the language match it; a subclass of Error therefore counts too. The pointer must not be null.
// Each instantiation is a plain function of one signature, which lets a table hold them.
template <class Error> bool Catches(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const Error&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

struct NamedClass
{
    const char* name;
    bool (*catches)(const std::exception_ptr&);
};

// Every exception class of the system that a host may catch; the SQL classes come
// before zsql::xZSQLException, whose subclasses they are.
const NamedClass kClasses[] = {
    {"zsql::xDataSQLError", Catches<qmx::zsql::xDataSQLError>},
    {"zsql::xZSQL_Semantic", Catches<qmx::zsql::xZSQL_Semantic>},
    {"zsql::xCardinalitySQLError", Catches<qmx::zsql::xCardinalitySQLError>},
    {"zsql::xDynamicSQLError", Catches<qmx::zsql::xDynamicSQLError>},
    {"zsql::xSyntaxOrAccessSQLError", Catches<qmx::zsql::xSyntaxOrAccessSQLError>},
    {"zsql::xUserError", Catches<qmx::zsql::xUserError>},
    {"zsql::xBackupError", Catches<qmx::zsql::xBackupError>},
    {"zsql::xScheduleError", Catches<qmx::zsql::xScheduleError>},
    {"zsql::xCursorError", Catches<qmx::zsql::xCursorError>},
    {"zsql::xZSQLException", Catches<qmx::zsql::xZSQLException>},
    {"xDBError", Catches<qmx::xDBError>},
    {"xFieldError", Catches<qmx::xFieldError>},
    {"xLinkError", Catches<qmx::xLinkError>},
    {"xIndexStyleError", Catches<qmx::xIndexStyleError>},
    {"xXMLParserError", Catches<qmx::xXMLParserError>},
    {"xViewError", Catches<qmx::xViewError>},
    {"xMethodError", Catches<qmx::xMethodError>},
    {"xTriggerError", Catches<qmx::xTriggerError>},
    {"xStoredProcedureError", Catches<qmx::xStoredProcedureError>},
    {"xZelkovaError", Catches<qmx::xZelkovaError>},
    {"xConstraintError", Catches<qmx::xConstraintError>},
    {"xEncryptionError", Catches<qmx::xEncryptionError>},
    {"xIndexError", Catches<qmx::xIndexError>},
    {"xInterruptError", Catches<qmx::xInterruptError>},
    {"xUDFError", Catches<qmx::xUDFError>},
    {"xWarning", Catches<qmx::xWarning>},
    {"xAspectError", Catches<qmx::xAspectError>},
    {"xCompressorError", Catches<qmx::xCompressorError>},
    {"xExternalError", Catches<qmx::xExternalError>},
    {"xFeatureError", Catches<qmx::xFeatureError>},
    {"xInsufficientError", Catches<qmx::xInsufficientError>},
    {"xInternalError", Catches<qmx::xInternalError>},
    {"xOSFileError", Catches<qmx::xOSFileError>},
    {"xTableError", Catches<qmx::xTableError>},
    {"xValueError", Catches<qmx::xValueError>},
    {"xConnectionError", Catches<qmx::xConnectionError>},
    {"xStreamError", Catches<qmx::xStreamError>},
    {"xSSLError", Catches<qmx::xSSLError>},
    {"xBonjourError", Catches<qmx::xBonjourError>},
};

// The first entry that matches wins, so a base class listed before its subclass would hide the
// subclass's name. A new entry must go above any of its bases.
std::string ClassOf(const std::exception_ptr& error)
{
    for (const NamedClass& named : kClasses)
    {
        if (named.catches(error))
            return named.name;
    }
    // Reached when no entry matches, for example for an exception thrown as a base that the table
    // does not list.
    return "another class";
}

// The order matters: r refers to t, and the row goes into t once it exists. That row's id 1 and u
// 1 are the values that later inserts collide with.
const char* const kSetUp[] = {
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, u INTEGER UNIQUE, c INTEGER CHECK (c > 0))",
    "CREATE TABLE r (id INTEGER, tid INTEGER REFERENCES t(id))",
    "INSERT INTO t (id, name, u, c) VALUES (1, 'a', 1, 1)",
};

// These run in this order on one database, so a statement that succeeded would leave its effect
// for those after it. Against the set-up row, id 1 repeats the primary key and u 1 the unique
// value; c -1 breaks the check, and tid 99 has no row in t.
const char* const kFailing[] = {
    // The parser.
    "SELEKT 1",
    "SELECT 'a",
    // Semantics: one referencing column, two referenced ones.
    "CREATE TABLE q (p INTEGER REFERENCES r(id, tid))",
    // Names that name nothing.
    "SELECT * FROM nosuch",
    "SELECT nosuch FROM t",
    "DROP TABLE nosuch",
    "ALTER TABLE t ALTER COLUMN nosuch SET DEFAULT 1",
    "DIAGNOSE TABLE nosuch",
    "SELECT nosuch(1) FROM t",
    "CALL nosuch()",
    // Constraints.
    "INSERT INTO t (id, name) VALUES (1, 'b')",
    "INSERT INTO t (id, name) VALUES (2, NULL)",
    "INSERT INTO t (id, name, u) VALUES (3, 'x', 1)",
    "INSERT INTO t (id, name, c) VALUES (4, 'x', -1)",
    "INSERT INTO r (id, tid) VALUES (1, 99)",
    "CREATE TABLE t (id INTEGER)",
    // What a statement may not say.
    "SELECT id, COUNT(*) FROM t",
    "INSERT INTO t (id) VALUES (1, 2)",
    "INSERT INTO t (id, name, id) VALUES (7, 'a', 7)",
    "SELECT * FROM t WHERE id = ?",
    "SELECT * FROM t WHERE id = NULL",
    "SELECT * FROM t, r WHERE t.id = r.tid AND t.id = r.id",
};

} // namespace

// Each encoding gives 5 texts by 2 conversions and 10 by 2, which is 30 lines, or 180 for the six
// encodings.
std::vector<std::string> TextConversionLines()
{
    std::vector<std::string> lines;
    for (const char* encoding : kEncodings)
    {
        for (const UnitsCase& text : kUnitTexts)
        {
            // The lambda captures by reference, which is sound because Line calls it before
            // returning. Constructing the converter inside it puts exceptions from the constructor
            // within Line's handler as well.
            lines.push_back(Line("StFromUTF16", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::StFromUTF16 bytes(text.units.data(), int32_t(text.units.size()),
                                                                  encoding);
                                     return Hex(bytes.c_str(), size_t(bytes.length()));
                                 }));
            lines.push_back(Line("getBufferA", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::String string(text.units.data(), int32_t(text.units.size()));
                                     const char* bytes = string.getBufferA(encoding);
                                     // getBufferA returns only a pointer, so the length is found
                                     // by the terminating null, and bytes after an earlier null
                                     // would not show. A null result prints as no bytes. The
                                     // string must outlive this use of its buffer.
                                     return Hex(bytes, bytes ? std::strlen(bytes) : 0);
                                 }));
        }
        for (const BytesCase& text : kByteTexts)
        {
            lines.push_back(Line("StToUTF16", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::StToUTF16 units(text.bytes.data(), int32_t(text.bytes.size()),
                                                                encoding);
                                     return Hex(units.u_str(), size_t(units.length()));
                                 }));
            lines.push_back(Line("String", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::String string(text.bytes.data(), int32_t(text.bytes.size()), encoding);
                                     // The length is read before the buffer is asked for, so the
                                     // line records it even if that call were to change it; the
                                     // count given to Hex is read anew.
                                     const std::string made = "length " + std::to_string(string.length()) + ", ";
                                     return made + Hex(string.getBuffer(), size_t(string.length()));
                                 }));
        }
    }
    return lines;
}

// Needs a database without tables t and r. The set-up runs outside any handler, so a failure there
// leaves the function with no lines returned.
std::vector<std::string> FailingStatementLines(qmx::zsql::I_SqlDatabase& database)
{
    for (const char* statement : kSetUp)
        zk_host::Execute(database, statement);
    std::vector<std::string> lines;
    for (const char* statement : kFailing)
    {
        std::string line = std::string(statement) + " | ";
        try
        {
            // The test is on the exact first six letters: "SELECT 'a" goes to Select, while
            // "SELEKT 1" differs at the fifth letter and goes to Execute.
            if (std::strncmp(statement, "SELECT", 6) == 0)
                zk_host::Select(database, statement);
            else
                zk_host::Execute(database, statement);
            line += "no error";
        }
        catch (const qmx::xException& error)
        {
            // std::current_exception must be called within the handler. It keeps the thrown
            // object's own type, which the reference to the base does not show, so ClassOf can
            // tell the classes apart.
            line += ClassOf(std::current_exception()) + " " + CodeOf(error) + " " +
                    zk_host::Utf8(error.get_ErrorString());
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace zk_host_test
