/*
 * Runs SQL text on two engines and puts what comes back into one Answer form: ZsqlSide drives a
 * database on disk through the host helpers, SqliteSide one in memory. On either side Reset has to
 * come before the first statement, because the database handle is null until then.
 * ZsqlSide::ColumnLocale yields a locale and a list of attributes in the form SqliteSide::Reset
 * takes to build its ICU collation and case functions. A refused statement becomes an Answer with
 * `refused` set, while a failure to set up SQLite is thrown.
 */
#include "tests/sqldiff/Engines.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <stdlib.h>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"

namespace zk_sqldiff
{
namespace
{

Cell CellOf(const qmx::I_Value& value)
{
    // Tested before the category, so a NULL of any type gives the same cell.
    if (value.get_IsNull())
        return Cell::Null();
    switch (value.get_Category())
    {
    case qmx::kCategorySigned:
        return Cell::Integer(value.get_LLong());
    case qmx::kCategoryUnsigned:
        // Cell::Integer takes a signed 64-bit number; the cast keeps values up to
        // 9223372036854775807.
        return Cell::Integer(static_cast<int64_t>(value.get_ULLong()));
    case qmx::kCategoryApproximate:
        return Cell::Real(value.get_Double());
    default:
        return Cell::Text(zk_host::Utf8(value.get_String(-1)));
    }
}

// The code and message go into the plain fields and into `exact`, so a comparison of either form
// sees the refusal.
Answer Refusal(const qmx::xException& e)
{
    Answer answer;
    answer.refused = true;
    answer.code = e.get_ErrorCode();
    answer.message = zk_host::Utf8(e.get_ErrorString());
    answer.exact = ExactRefusal(answer.code, answer.message);
    return answer;
}

// Anything but the engine's own exception leaving a public entry is a fault of its
// own; code 0 tells it from every specified refusal.
Answer Escaped(const char* what)
{
    Answer answer;
    answer.refused = true;
    answer.message = std::string("a foreign exception left the engine: ") + what;
    answer.exact = ExactRefusal(0, answer.message);
    return answer;
}

} // namespace

// Once a start has succeeded, later calls do nothing and their `components` are ignored. If
// StartEngine throws, call_once leaves the flag unset, so the next call tries again, and no stop
// has been registered for the failed start.
void StartEngineOnce(const char* components)
{
    static std::once_flag started;
    std::call_once(started,
                   [components]
                   {
                       zk_host::StartEngine(components);
                       std::atexit([] { zk_host::StopEngine(); });
                   });
}

std::string NewScratchFolder()
{
    // mkdtemp overwrites the six X in place, so this must be a writable string; afterwards it
    // holds the folder's name, without a '/' at its end.
    std::string pattern =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm/zk_sqldiff_XXXXXX" : "/tmp/zk_sqldiff_XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("no scratch folder: " + pattern);
    return pattern;
}

// ------------------------------------------------------------------ the engine

ZsqlSide::ZsqlSide(std::string folder) : mFolder(std::move(folder)) {}

// Close catches qmx::xException, which would end the process if it left a destructor.
ZsqlSide::~ZsqlSide()
{
    Close();
}

void ZsqlSide::Close()
{
    if (!mDatabase)
        return;
    try
    {
        mDatabase->get_BaseDatabase()->Close();
    }
    catch (const qmx::xException&)
    {
        // A close that fails leaves files behind in the scratch folder only.
    }
    // Dropped even after a failed close, so Reset can go on to a new database and a second Close
    // does nothing.
    mDatabase = nullptr;
}

void ZsqlSide::Reset()
{
    Close();
    // Each database gets a folder of its own number, and the one before is removed once it is
    // closed. The first call makes db1 and tries to remove db0, which was never made; `ignored`
    // takes up such errors. The folder of the last database stays.
    const std::string path = mFolder + "/db" + std::to_string(++mSerial) + "/";
    std::error_code ignored;
    std::filesystem::remove_all(mFolder + "/db" + std::to_string(mSerial - 1), ignored);
    std::filesystem::create_directories(path);
    mDatabase = qmx::zsql::CreateSqlDatabase(qmx::kStorage_Disk);
    mDatabase->get_BaseDatabase()->put_Location(zk_host::DiskLocation(path));
    mDatabase->get_BaseDatabase()->Create();
}

Answer ZsqlSide::Execute(const std::string& sql)
{
    try
    {
        Answer answer;
        answer.exact.changed = zk_host::Execute(*mDatabase, sql);
        return answer;
    }
    catch (const qmx::xException& e)
    {
        // The engine's own exception is an ordinary refusal with its code; other standard
        // exceptions go to Escaped, and anything else passes on to the caller.
        return Refusal(e);
    }
    catch (const std::exception& e)
    {
        return Escaped(e.what());
    }
}

Answer ZsqlSide::Select(const std::string& sql)
{
    try
    {
        const zk_host::Rows rows = zk_host::Select(*mDatabase, sql);
        Answer answer;
        // The result is kept twice: `exact` holds types and exact values as text, `rows` the
        // simpler cells that SqliteSide also produces.
        answer.exact = ExactRows(rows);
        for (const auto& values : rows.rows)
        {
            Row row;
            for (const auto& value : values)
                row.push_back(CellOf(*value));
            answer.rows.push_back(std::move(row));
        }
        return answer;
    }
    catch (const qmx::xException& e)
    {
        return Refusal(e);
    }
    catch (const std::exception& e)
    {
        return Escaped(e.what());
    }
}

std::string ZsqlSide::ColumnLocale(const std::string& table, const std::string& column,
                                   std::vector<int32_t>& attributes) const
{
    // A column without settings of its own (or a database without the column)
    // compares as the engine's default does.
    const qmx::smart_ptr<qmx::I_Table> t = mDatabase->get_BaseDatabase()->get_Table(zk_host::Text(table));
    const qmx::smart_ptr<qmx::I_Field> field = t ? t->get_Field(zk_host::Text(column)) : nullptr;
    const qmx::smart_ptr<qmx::I_Localizable> fallback = qmx::GetLocalizableSys();
    // A raw pointer into `field` or `fallback`, valid only while those two locals hold their
    // objects.
    const auto* settings =
        field ? static_cast<const qmx::I_Localizable*>(field->QueryInterface(qmx::IID_I_Localizable)) : nullptr;
    if (!settings)
        settings = fallback.get();
    attributes.clear();
    // The place in the vector is the attribute's number, which SqliteSide::Reset relies on.
    for (int32_t a = 0; a < qmx::kColAttr_Count; ++a)
        attributes.push_back(settings->get_CollationAttribute(qmx::UColAttribute(a)));
    return settings->get_LocaleName();
}

// ------------------------------------------------------------------ SQLite

namespace
{

// Shared by the collation and both case functions of one connection. ucol_close accepts null, so a
// TextRules whose collator failed to open can be deleted too.
struct TextRules
{
    UCollator* collator = nullptr;
    std::string locale;
    ~TextRules() { ucol_close(collator); }
};

// SQLite's texts come with byte lengths and need not end in a zero, so the lengths are passed on
// to ICU.
int Collate(void* rules, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode code = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(static_cast<TextRules*>(rules)->collator, static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &code);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// UPPER(text) and LOWER(text) by ICU's full case mapping of the locale.
void MapCase(sqlite3_context* context, int, sqlite3_value** argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    {
        sqlite3_result_null(context);
        return;
    }
    const auto* rules = static_cast<const TextRules*>(sqlite3_user_data(context));
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    UErrorCode code = U_ZERO_ERROR;
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes, so the byte count is room
    // enough, with one more for the terminator.
    std::u16string wide(static_cast<size_t>(bytes) + 1, u'\0');
    int32_t units = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(&wide[0]), int32_t(wide.size()), &units, text, bytes, &code);
    // Full case mapping can lengthen a text, up to three units for one. "ß" is 2 bytes and 1 unit;
    // its capitals "SS" take 2 of the 4 units here, then 2 of the 7 bytes in `utf8`.
    std::u16string mapped(static_cast<size_t>(units) * 3 + 1, u'\0');
    const auto map = upper ? u_strToUpper : u_strToLower;
    const int32_t length = map(reinterpret_cast<UChar*>(&mapped[0]), int32_t(mapped.size()),
                               reinterpret_cast<const UChar*>(wide.data()), units, rules->locale.c_str(), &code);
    std::string utf8(static_cast<size_t>(length) * 3 + 1, '\0');
    int32_t written = 0;
    u_strToUTF8(&utf8[0], int32_t(utf8.size()), &written, reinterpret_cast<const UChar*>(mapped.data()), length, &code);
    // One test serves all three conversions, because an ICU function does nothing when `code`
    // already holds a failure.
    if (U_FAILURE(code))
    {
        sqlite3_result_error(context, u_errorName(code), -1);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, as `utf8` ends with this call.
    sqlite3_result_text(context, utf8.data(), written, SQLITE_TRANSIENT);
}

void Fail(sqlite3* db, const char* what)
{
    throw std::runtime_error(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

} // namespace

SqliteSide::SqliteSide() = default;

SqliteSide::~SqliteSide()
{
    sqlite3_close(mDb);
}

void SqliteSide::Reset(const std::string& locale, const std::vector<int32_t>& attributes)
{
    // Closing also runs the collation's destructor, which frees the old TextRules. Closing null
    // does nothing.
    sqlite3_close(mDb);
    mDb = nullptr;
    // A failed open can still leave a handle; Fail reads its message, and the next Reset or the
    // destructor closes it.
    if (sqlite3_open(":memory:", &mDb) != SQLITE_OK)
        Fail(mDb, "open");
    auto* rules = new TextRules;
    rules->locale = locale;
    UErrorCode code = U_ZERO_ERROR;
    rules->collator = ucol_open(locale.c_str(), &code);
    // Negative values mean the locale's default (ICU's UCOL_DEFAULT is -1) and are skipped, as are
    // values the collator already has. The first ICU error ends the loop and is reported below.
    for (size_t a = 0; a < attributes.size() && U_SUCCESS(code); ++a)
        if (attributes[a] >= 0 && ucol_getAttribute(rules->collator, UColAttribute(a), &code) != attributes[a])
            ucol_setAttribute(rules->collator, UColAttribute(a), UColAttributeValue(attributes[a]), &code);
    if (U_FAILURE(code))
    {
        // Nothing is registered with SQLite yet, so `rules` is still ours to delete.
        delete rules;
        throw std::runtime_error(std::string("ICU collator of '") + locale + "': " + u_errorName(code));
    }
    // From here the connection owns `rules` through the collation's destructor. The two functions
    // below borrow the same pointer and so pass no destructor, or it would be freed more than
    // once.
    if (sqlite3_create_collation_v2(mDb, "zk", SQLITE_UTF8, rules, Collate,
                                    [](void* r) { delete static_cast<TextRules*>(r); }) != SQLITE_OK)
        Fail(mDb, "create_collation");
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function(
            mDb, "upper", 1, flags, rules, [](sqlite3_context* c, int n, sqlite3_value** v) { MapCase(c, n, v, true); },
            nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(
            mDb, "lower", 1, flags, rules,
            [](sqlite3_context* c, int n, sqlite3_value** v) { MapCase(c, n, v, false); }, nullptr,
            nullptr) != SQLITE_OK)
        Fail(mDb, "create_function");
    // The dialect's LIKE tells capitals from small letters.
    if (sqlite3_exec(mDb, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(mDb, "case_sensitive_like");
}

Answer SqliteSide::Execute(const std::string& sql)
{
    Answer answer;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(mDb, sql.c_str(), int(sql.size()), &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = statement ? sqlite3_step(statement) : SQLITE_DONE;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement))
    {
        Row row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            switch (sqlite3_column_type(statement, c))
            {
            case SQLITE_INTEGER:
                row.push_back(Cell::Integer(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_FLOAT:
                row.push_back(Cell::Real(sqlite3_column_double(statement, c)));
                break;
            case SQLITE_NULL:
                row.push_back(Cell::Null());
                break;
            default:
                row.push_back(Cell::Text(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))));
                break;
            }
        answer.rows.push_back(std::move(row));
    }
    // Rows read before an error are dropped, so a refused answer has none. The message is copied
    // before the statement is finalized.
    if (rc != SQLITE_DONE)
    {
        answer.refused = true;
        answer.code = static_cast<uint32_t>(rc);
        answer.message = sqlite3_errmsg(mDb);
        answer.rows.clear();
    }
    sqlite3_finalize(statement);
    return answer;
}

} // namespace zk_sqldiff
