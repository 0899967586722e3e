/*
 * Keeps the SQL engine's error rows in one static array and looks them up by index, code or name.
 * The code and name lookups hand the array and its row count to FindErrorEntryIn, while the index
 * lookup checks the bound itself. Each lookup returns a pointer into the array, not a copy, so a
 * message template written through one pointer is seen by later lookups.
 */
#include "base/errors/ZsqlErrorMap.h"

namespace qmx
{
namespace zsql
{

// The order is by numeric value, so 0x7007 stands before 0x21000; a new row belongs at its numeric
// place. The array is not const because the message column, null in each row here, is filled in at
// run time.
ErrorEntry gErrorMap[] = {
    {0x7000, "ERR_DYNAMIC_SQL_ERROR", nullptr},
    {0x7001, "ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION", nullptr},
    {0x7002, "ERR_CLAUSE_DOESNOT_MATCH_TARGET_SPECIFICATION", nullptr},
    {0x7004, "ERR_CLAUSE_REQUIRED_FOR_DYNAMIC_PARAMETERS", nullptr},
    {0x7007, "ERR_CLAUSE_REQUIRED_FOR_RESULT_FIELDS", nullptr},

    {0x21000, "ERR_CARDINALITY_VIOLATION", nullptr},
    {0x21501, "ERR_TOO_FEW_VALUES", nullptr},
    {0x21502, "ERR_TOO_MUCH_VALUES", nullptr},
    {0x21503, "ERR_FIELD_COUNT", nullptr},
    {0x21504, "ERR_TOO_FEW_JOIN_CONDITIONS", nullptr},
    {0x21505, "ERR_DUPLICATED_JOIN_CONDITION", nullptr},

    {0x22000, "ERR_DATA_EXCEPTION", nullptr},
    {0x22001, "ERR_STRING_DATA_RIGHT_TRUNCATION", nullptr},
    {0x22003, "ERR_NUMERIC_VALUE_OUT_OF_RANGE", nullptr},
    {0x22004, "ERR_NULL_VALUE_NOT_ALLOWED", nullptr},
    {0x22005, "ERR_ERROR_IN_ASSIGNMENT", nullptr},
    {0x22007, "ERR_INVALID_DATETIME_FORMAT", nullptr},
    {0x22008, "ERR_DATETIME_FIELD_OVERFLOW", nullptr},
    {0x22011, "ERR_SUBSTRING_ERROR", nullptr},
    {0x22012, "ERR_DIVISION_BY_ZERO", nullptr},
    {0x22019, "ERR_INVALID_ESCAPE_CHARACTER", nullptr},
    {0x22023, "ERR_INVALID_PARAMETER_VALUE", nullptr},
    {0x22025, "ERR_INVALID_ESCAPE_SEQUENCE", nullptr},
    {0x22027, "ERR_TRIM_ERROR", nullptr},
    {0x22501, "ERR_CONVERT_NOT_ALLOWED", nullptr},

    {0x37000, "ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION_DYNAMIC_SQL", nullptr},

    {0x42000, "ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION", nullptr},
    {0x42501, "ERR_SYNTAX_ERROR", nullptr},
    {0x42502, "ERR_AMBIGUOUS_COLUMN", nullptr},
    {0x42504, "ERR_DUPLICATE_ALIAS", nullptr},
    {0x42506, "ERR_UNDEFINED_FUNCTION", nullptr},
    {0x42507, "ERR_RESERVED_NAME", nullptr},
    {0x42508, "ERR_MIX_AGREGATIVE_AND_NORMAL", nullptr},
    {0x42509, "ERR_AGGR_FUNC_WITH_AGGR_PARAM", nullptr},
    {0x42510, "ERR_AGGR_FUNC_IN_WHERE_OR_HAVING", nullptr},
    {0x42511, "ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC", nullptr},

    {0x50000, "ERR_USER_EXCEPTION", nullptr},

    {0x55000, "ERR_SQL_SEMANTIC_ERROR", nullptr},
    {0x55501, "ERR_OBJECTPTR_BAD_SPECIFICATION", nullptr},
    {0x55502, "ERR_COMMAND_NOT_ALLOWED", nullptr},

    {0x56000, "ERR_CURSOR_EXCEPTION", nullptr},
    {0x56500, "ERR_CURSOR_READONLY", nullptr},
    {0x56501, "ERR_CURSOR_ALREADY_OPENED", nullptr},
    {0x56502, "ERR_CURSOR_ALREADY_CLOSED", nullptr},
    {0x56503, "ERR_CURSOR_WRONG_POSITION", nullptr},

    {0x65000, "ERR_SCHEDULE_EXCEPTION", nullptr},
    {0x65500, "ERR_ENDSTAMP_LESS_STARTSTAMP", nullptr},
    {0x65501, "ERR_DATABASE_NOT_REGISTERED", nullptr},
    {0x65502, "ERR_EMPTY_EVENT_NAME", nullptr},
    {0x65503, "ERR_EMPTY_EVENT_ACTION", nullptr},
    {0x65504, "ERR_INTERVAL_ERROR", nullptr},
    {0x65505, "ERR_EVENT_NOT_FOUND", nullptr},

    {0x66000, "ERR_BACKUP_EXCEPTION", nullptr},
    {0x66501, "ERR_INVALID_PATH", nullptr},
    {0x66502, "ERR_RAM_DATABASE", nullptr},
    {0x66503, "ERR_DATABASE_FAIL", nullptr},
    {0x66504, "ERR_FILECOPY_FAIL", nullptr},

    {0x71000, "ERR_SQL_PARSER_ERROR", nullptr},
};

// The division counts the rows, now 58, so adding a row needs no second edit. It must stay beside
// the initializer: the header declares the array without a bound, and sizeof cannot be applied to
// that.
extern const uint32_t gErrorMapSize = sizeof(gErrorMap) / sizeof(gErrorMap[0]);

// Only 0x50000 has a row within this range. 0x50001 also counts as a user error, yet an exact
// lookup of it gives null.
extern const uint32_t gUserErrorRangeStart = 0x50000;
extern const uint32_t gUserErrorRangeEnd = 0x50FFF;

uint32_t GetErrorMapSize()
{
    return gErrorMapSize;
}

ErrorEntry* GetErrorMapEntry(uint32_t index)
{
    // With 58 rows, index 57 gives the row of 0x71000 and index 58 gives null.
    return index < gErrorMapSize ? &gErrorMap[index] : nullptr;
}

ErrorEntry* FindErrorEntry(uint32_t code)
{
    return FindErrorEntryIn(gErrorMap, gErrorMapSize, code);
}

// A literal nullptr picks this overload, since it does not convert to an integer.
ErrorEntry* FindErrorEntry(const char* name)
{
    return FindErrorEntryIn(gErrorMap, gErrorMapSize, name);
}

} // namespace zsql
} // namespace qmx
