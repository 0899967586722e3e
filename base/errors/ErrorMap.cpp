/*
 * Ties a numeric error code to its symbolic name and, once it is loaded, its message text, and
 * finds rows by position, code or name. The two short lookups pass the main table and its size to
 * the general ones, which search whatever table the caller hands in. Lookup by code is a binary
 * search and rests on the order of the rows; lookup by name walks them from the start and does
 * not. A failed lookup gives null. A found row is a pointer into the table itself, so a message
 * written through it is seen by later lookups.
 */
#include "base/errors/ErrorMap.h"

#include <algorithm>

namespace qmx
{

// A new row goes where its hexadecimal value belongs: a row out of order can make the binary
// search miss it or its neighbours. Some groups step from 0x81509 straight to 0x81510, others go
// on with 0x8050A; both ascend as numbers, and gaps do no harm. The message column starts null,
// and FormatErrorMessage answers null for a row still in that state. There is no closing sentinel
// row, so a walk needs the size. The array is not const because the messages are filled in at run
// time.
ErrorEntry gErrorMap[] = {
    {0x0, "ERR_OK", nullptr},

    {0x1000, "ERR_WARNING", nullptr},
    {0x1001, "ERR_WARNING_CURSOR_OPERATION_CONFLICT", nullptr},
    {0x1002, "ERR_WARNING_DISCONNECT", nullptr},
    {0x1003, "ERR_WARNING_NULL_VALUE_ELIMINATED_IN_SET_FUNCTION", nullptr},
    {0x1004, "ERR_WARNING_STRING_DATA_RIGHT_TRUNCATION", nullptr},
    {0x1501, "ERR_WARNING_NULL_COMPARE", nullptr},

    {0xA000, "ERR_FEATURE_NOT_SUPPORTED", nullptr},
    {0xA501, "ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT", nullptr},
    {0xA502, "ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT", nullptr},
    {0xA503, "ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION", nullptr},

    {0x23000, "ERR_CONSTRAINT_VIOLATION", nullptr},
    {0x23001, "ERR_CONSTRAINT_RESTRICT_VIOLATION", nullptr},
    {0x23501, "ERR_CONSTRAINT_NOT_NULL_VIOLATION", nullptr},
    {0x23502, "ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION", nullptr},
    {0x23503, "ERR_CONSTRAINT_UNIQUE_VIOLATION", nullptr},
    {0x23504, "ERR_CONSTRAINT_CHECK_VIOLATION", nullptr},
    {0x23506, "ERR_CONSTRAINT_DEFAULT_NOT_FOUND", nullptr},
    {0x23507, "ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY", nullptr},
    {0x23508, "ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION", nullptr},
    {0x23509, "ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED", nullptr},
    {0x2350A, "ERR_CONSTRAINT_NAME_NOT_UNIQUE", nullptr},
    {0x2350B, "ERR_CONSTRAINT_BAD_NAME", nullptr},
    {0x2350C, "ERR_CONSTRAINT_NOT_FOUND", nullptr},
    {0x2350D, "ERR_CONSTRAINT_WRONG_PROPERTY_TYPE", nullptr},
    {0x2350E, "ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE", nullptr},
    {0x2350F, "ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY", nullptr},
    {0x23510, "ERR_CONSTRAINT_FIELD_ALREADY_INDEXED", nullptr},
    {0x23511, "ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION", nullptr},

    {0x25000, "ERR_TRANSACTION_STATE", nullptr},
    {0x25001, "ERR_TRANSACTION_STATE_ACTIVE", nullptr},
    {0x25501, "ERR_TRANSACTION_STATE_READ_ONLY", nullptr},
    {0x25502, "ERR_TRANSACTION_STATE_SCHEMA_AND_DATA_STATEMENT_MIXING", nullptr},
    {0x25503, "ERR_TRANSACTION_STATE_NOT_ACTIVE_FOR_CANCEL", nullptr},
    {0x25504, "ERR_TRANSACTION_STATE_NOT_ACTIVE_FOR_COMMIT", nullptr},

    {0x2C000, "ERR_INVALID_CHARACTER_SET", nullptr},

    {0x40000, "ERR_ROLLBACK", nullptr},
    {0x40001, "ERR_ROLLBACK_SERIALIZATION_FAILURE", nullptr},
    {0x40002, "ERR_ROLLBACK_INTEGRITY_CONSTRAINT_VIOLATION", nullptr},
    {0x40003, "ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN", nullptr},
    {0x40501, "ERR_ROLLBACK_DEADLOCK_DETECTED", nullptr},

    {0x51000, "ERR_DB_ERROR", nullptr},
    {0x51500, "ERR_DB_IDENTIFIER_NOT_FOUND", nullptr},
    {0x51501, "ERR_DB_LOCATION", nullptr},
    {0x51502, "ERR_DB_VERSION", nullptr},
    {0x51503, "ERR_DB_READ_ONLY", nullptr},
    {0x51504, "ERR_DB_NOT_FOUND", nullptr},
    {0x51505, "ERR_DB_NO_ACTIVE_DB", nullptr},
    {0x51506, "ERR_DATABASE_ALREADY_EXISTS", nullptr},
    {0x51507, "ERR_CONVERT_DATABASE_ERROR", nullptr},
    {0x51508, "ERR_DATABASE_AMBIGUOUS_IDENTIFIER", nullptr},

    {0x53000, "ERR_INSUFFICIENT_RESOURCES", nullptr},
    {0x53501, "ERR_INSUFFICIENT_DISKSPACE", nullptr},
    {0x53502, "ERR_INSUFFICIENT_MEMORY", nullptr},
    {0x53503, "ERR_INSUFFICIENT_CACHE", nullptr},

    {0x54000, "ERR_EXTERNAL", nullptr},
    {0x54501, "ERR_EXTERNAL_INVALID_PARAMETER", nullptr},

    {0x57000, "ERR_INTERRUPT_OPERATION", nullptr},
    {0x57501, "ERR_INTERRUPT_QUERY", nullptr},
    {0x57502, "ERR_DUPLICATE_COLUMN", nullptr},

    {0x58000, "ERR_SHUTDOWN", nullptr},
    {0x58502, "ERR_SHUTDOWN_ADMIN", nullptr},
    {0x58503, "ERR_SHUTDOWN_CRASH", nullptr},
    {0x58504, "ERR_SHUTDOWN_CANNOT_CONNECT_NOW", nullptr},

    {0x59000, "ERR_OS_FILE", nullptr},
    {0x59501, "ERR_OS_FILE_BUSY", nullptr},
    {0x59502, "ERR_OS_FILE_NOT_FOUND", nullptr},
    {0x59503, "ERR_OS_FILE_NAME_NOT_UNIQUE", nullptr},
    {0x59504, "ERR_OS_FILE_OPEN", nullptr},
    {0x59505, "ERR_OS_FILE_NOT_OPEN", nullptr},
    {0x59506, "ERR_OS_FILE_EOF", nullptr},
    {0x59507, "ERR_OS_FILE_BOF", nullptr},
    {0x59508, "ERR_OS_FILE_READ_ONLY", nullptr},
    {0x59509, "ERR_OS_FILE_NOT_ZELKOVA_DATABASE", nullptr},
    {0x59510, "ERR_CREATE_FOLDER", nullptr},
    {0x59511, "ERR_OS_FILE_JOURNAL_READ_ONLY", nullptr},
    {0x59512, "ERR_OS_FILE_JOURNAL_FOREIGN", nullptr},
    {0x59513, "ERR_OS_FILE_JOURNAL_DAMAGED", nullptr},
    {0x59514, "ERR_OS_FILE_DAMAGED", nullptr},

    {0x60000, "ERR_STREAM_ERROR", nullptr},
    {0x60508, "ERR_STREAM_EOF", nullptr},
    {0x60509, "ERR_STREAM_BOF", nullptr},
    {0x6050A, "ERR_STREAM_READ_ERROR", nullptr},
    {0x6050B, "ERR_STREAM_WRITE_ERROR", nullptr},
    {0x6050C, "ERR_STREAM_WOULD_BLOCK", nullptr},
    {0x6050D, "ERR_STREAM_PARTIAL_DATA", nullptr},

    {0x61000, "ERR_ENCRYPTION_ERROR", nullptr},
    {0x61501, "ERR_ENCRYPTION_NOT_ENCRYPTED", nullptr},
    {0x61502, "ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY", nullptr},
    {0x61503, "ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED", nullptr},
    {0x61504, "ERR_ENCRYPTION_NOT_ROOT_OBJECT", nullptr},
    {0x61505, "ERR_ENCRYPTION_NOT_EXCLUSIVE_ACCESS", nullptr},

    {0x62000, "ERR_VALUE_INVALID", nullptr},
    {0x62501, "ERR_DATE_VALUE_NOT_MATCH_FORMAT", nullptr},
    {0x62502, "ERR_DATE_VALUE_HAVE_WRONG_NUMBERS", nullptr},
    {0x62503, "ERR_TIME_VALUE_NOT_MATCH_FORMAT", nullptr},
    {0x62504, "ERR_TIME_VALUE_HAVE_WRONG_NUMBERS", nullptr},
    {0x62505, "ERR_DATETIME_VALUE_NOT_MATCH_FORMAT", nullptr},
    {0x62506, "ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS", nullptr},
    {0x62507, "ERR_SQLSTATE_VALUE_INVALID", nullptr},

    {0x63000, "ERR_SSL_ERROR", nullptr},
    {0x63501, "ERR_SSL_CERTIFICATE_VALIDATION", nullptr},

    {0x64000, "ERR_BONJOUR_ERROR", nullptr},
    {0x64501, "ERR_BONJOUR_SERVICE_ERROR", nullptr},
    {0x64502, "ERR_BONJOUR_SOCKET_ERROR", nullptr},
    {0x64503, "ERR_BONJOUR_SOCKET_TIMEOUT_ERROR", nullptr},
    {0x64504, "ERR_BONJOUR_THREAD_ERROR", nullptr},
    {0x64505, "ERR_BONJOUR_NAME_IN_USE_ERROR", nullptr},
    {0x64506, "ERR_BONJOUR_REGISTRATION_ERROR", nullptr},

    {0x70000, "ERR_TABLE_ERROR", nullptr},
    {0x70501, "ERR_TABLE_EMPTY", nullptr},
    {0x70502, "ERR_TABLE_BAD_NAME", nullptr},
    {0x70503, "ERR_TABLE_NOT_FOUND", nullptr},
    {0x70504, "ERR_TABLE_RECORD_NOT_FOUND", nullptr},
    {0x70505, "ERR_TABLE_RECORD_LOCKED", nullptr},
    {0x70506, "ERR_TABLE_NAME_NOT_UNIQUE", nullptr},
    {0x70507, "ERR_WRONG_TABLENAME_USED", nullptr},
    {0x70508, "ERR_TABLE_IN_USE", nullptr},

    {0x80000, "ERR_FIELD_ERROR", nullptr},
    {0x80501, "ERR_FIELD_NAME_NOT_UNIQUE", nullptr},
    {0x80502, "ERR_FIELD_BAD_NAME", nullptr},
    {0x80503, "ERR_FIELD_NOT_INDEXED", nullptr},
    {0x80504, "ERR_FIELD_IS_CALCULATED", nullptr},
    {0x80505, "ERR_FIELD_IS_COMPOSED", nullptr},
    {0x80506, "ERR_FIELD_UNIQUE", nullptr},
    {0x80507, "ERR_FIELD_IS_NOT_METHOD", nullptr},
    {0x80508, "ERR_FIELD_CANT_BE_CREATED", nullptr},
    {0x80509, "ERR_FIELD_LANGUAGE_NOT_FOUND", nullptr},
    {0x8050A, "ERR_FIELD_WRONG_TYPE", nullptr},
    {0x8050B, "ERR_FIELD_NOT_FOUND", nullptr},
    {0x8050C, "ERR_FIELD_METHOD_DEPENDS", nullptr},
    {0x8050D, "ERR_FIELD_CANT_BE_METHOD", nullptr},
    {0x8050E, "ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE", nullptr},
    {0x8050F, "ERR_FIELD_WRONG_ATTRIBUTE", nullptr},
    {0x80510, "ERR_FIELD_WRONG_TMP_FLAG", nullptr},
    {0x80511, "ERR_FIELD_MAX_LENGTH_TOO_BIG", nullptr},
    {0x80512, "ERR_FIELD_IN_USE", nullptr},
    {0x80513, "ERR_FIELD_CANT_BE_DROPPED", nullptr},

    {0x81000, "ERR_LINK_ERROR", nullptr},
    {0x81501, "ERR_LINK_NAME_NOT_UNIQUE", nullptr},
    {0x81502, "ERR_LINK_NOT_FOUND", nullptr},
    {0x81503, "ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES", nullptr},
    {0x81504, "ERR_LINKED_RECORD_NOT_FOUND", nullptr},
    {0x81505, "ERR_LINK_WRONG_TABLE", nullptr},
    {0x81506, "ERR_LINK_WRONG_OWNER", nullptr},
    {0x81507, "ERR_LINK_BAD_NAME", nullptr},
    {0x81508, "ERR_LINK_BAD_PTR_TYPE", nullptr},
    {0x81509, "ERR_LINK_BAD_PTR_SIZE", nullptr},
    {0x81510, "ERR_LINK_PTR_NOT_NULLABLE", nullptr},
    {0x81511, "ERR_LINK_KEY_NOT_UNIQUE", nullptr},
    {0x81512, "ERR_LINK_KEY_NOT_INDEXED", nullptr},
    {0x81513, "ERR_LINK_PTR_NOT_INDEXED", nullptr},
    {0x81514, "ERR_LINK_TABLES_NOT_LINKED", nullptr},
    {0x81515, "ERR_LINK_LINKS_AMBIGUITY", nullptr},
    {0x81516, "ERR_LINK_WRONG_TYPE", nullptr},
    {0x81517, "ERR_LINKED_RECORDS_NOT_LINKED", nullptr},
    {0x81518, "ERR_LINKED_RECORDS_ALREADY_LINKED", nullptr},
    {0x81519, "ERR_LINK_POWER_VIOLATION", nullptr},
    {0x81520, "ERR_LINK_TO_NULL", nullptr},
    {0x81521, "ERR_LINK_RESTRICT_VIOLATION", nullptr},
    {0x81522, "ERR_LINK_WRONG_ON_DELETE_FLAG", nullptr},
    {0x81523, "ERR_LINK_WRONG_ON_UPDATE_FLAG", nullptr},
    {0x81524, "ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED", nullptr},
    {0x81525, "ERR_LINK_CONVERT", nullptr},
    {0x81526, "ERR_LINK_CONVERT_TARGET_LINKS_TYPE", nullptr},
    {0x81527, "ERR_LINK_CONVERT_SOURCE_LINK_TYPE", nullptr},
    {0x81528, "ERR_LINK_CONVERT_DIFFERENT_TABLES", nullptr},
    {0x81529, "ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY", nullptr},
    {0x81530, "ERR_LINK_CONVERT_TARGET_KEY_METHOD", nullptr},
    {0x81531, "ERR_LINK_CONVERT_TARGET_PTR_METHOD", nullptr},
    {0x81532, "ERR_LINK_CONVERT_TARGET_MUSTBE_MM", nullptr},
    {0x81533, "ERR_LINK_CONVERT_SOURCE_MUSTBE_MM", nullptr},
    {0x81534, "ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED", nullptr},
    {0x81535, "ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED", nullptr},

    {0x82000, "ERR_CONNECTION_ERROR", nullptr},
    {0x82501, "ERR_CONNECTION_LIMIT", nullptr},
    {0x82502, "ERR_CONNECTION_PROTOCOL_VERSION_IS_TOO_NEW", nullptr},
    {0x82503, "ERR_CONNECTION_INVALID_USER_NAME_OR_PASSWORD", nullptr},
    {0x82504, "ERR_CONNECTION_INVALID_DATABASE_NAME", nullptr},
    {0x82507, "ERR_CONNECTION_COMMAND_OUT_OF_SYNC", nullptr},
    {0x82508, "ERR_CONNECTION_NO_CURRENT_DB", nullptr},
    {0x82509, "ERR_CONNECTION_TIMED_OUT", nullptr},
    {0x8250B, "ERR_CONNECTION_FORCEDLY_CLOSED", nullptr},
    {0x8250D, "ERR_CONNECTION_UNKNOWN", nullptr},
    {0x8250E, "ERR_CONNECTION_INVALID_PROPERTY_NAME", nullptr},
    {0x8250F, "ERR_CONNECTION_ACCESS_DENIED", nullptr},
    {0x82510, "ERR_CONNECTION_DATABASE_ALREADY_EXISTS", nullptr},
    {0x82511, "ERR_CONNECTION_USER_ALREADY_EXISTS", nullptr},
    {0x82512, "ERR_CONNECTION_INTERNAL_SERVER_ERROR", nullptr},
    {0x82513, "ERR_CONNECTION_INVALID_IDENTIFIER", nullptr},
    {0x82514, "ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION", nullptr},
    {0x82515, "ERR_CONNECTION_BROKEN_RECEIVED_PACKET", nullptr},
    {0x82516, "ERR_LOAD_SSL_LIBRARIES_ERROR", nullptr},
    {0x82517, "ERR_CONNECTION_DATABASE_NOT_OPENED", nullptr},
    {0x82518, "ERR_CONNECTION_USER_NOT_ALLOWED_REMOVE_SELF", nullptr},

    {0x83000, "ERR_INDEX_ERROR", nullptr},
    {0x83500, "ERR_INDEX_CORRUPTED", nullptr},
    {0x83501, "ERR_INDEX_PAGE_INVENTORY_CORRUPTED", nullptr},
    {0x83502, "ERR_INDEX_PAGE_CORRUPTED", nullptr},
    {0x83503, "ERR_INDEX_BYTE_RECLIST_CORRUPTED", nullptr},
    {0x83504, "ERR_INDEX_UNIQUE_VIOLATION", nullptr},
    {0x83505, "ERR_INDEX_NOT_SORTED", nullptr},
    {0x83506, "ERR_INDEX_BUILD", nullptr},
    {0x83507, "ERR_INDEX_NOT_FOUND", nullptr},

    {0x84000, "ERR_INDEXPREFS_ERROR", nullptr},
    {0x84501, "ERR_INDEXPREFS_NAME_NOT_UNIQUE", nullptr},

    {0x86000, "ERR_COMPRESSOR_ERROR", nullptr},
    {0x86501, "ERR_ZIP_COMPRESSOR_ERROR", nullptr},

    {0x87000, "ERR_XML_PARSER_ERROR", nullptr},

    {0x88000, "ERR_VIEW_ERROR", nullptr},
    {0x88501, "ERR_VIEW_NOT_FOUND", nullptr},
    {0x88502, "ERR_VIEW_NAME_NOT_UNIQUE", nullptr},
    {0x88503, "ERR_VIEW_BAD_NAME", nullptr},
    {0x88504, "ERR_VIEW_COLUMNS_TOO_FEW", nullptr},
    {0x88505, "ERR_VIEW_COLUMNS_TOO_MUCH", nullptr},
    {0x88506, "ERR_VIEW_READONLY", nullptr},
    {0x88507, "ERR_VIEW_COLUMN_NAME_NOT_UNIQUE", nullptr},

    {0x89000, "ERR_SET_ERROR", nullptr},
    {0x89501, "ERR_BITSETS_SIZE_NOT_EQUAL_ERROR", nullptr},
    {0x89502, "ERR_ARRAYSET_BIGGER_THAN_BITSET_ERROR", nullptr},

    {0x90000, "ERR_METHOD_ERROR", nullptr},
    {0x90501, "ERR_METHOD_WRONG_LANGUAGE", nullptr},
    {0x90502, "ERR_METHOD_LEFT_OPERAND_MISSING", nullptr},
    {0x90503, "ERR_METHOD_RIGHT_OPERAND_MISSING", nullptr},
    {0x90504, "ERR_METHOD_BAD_EXPRESSION", nullptr},
    {0x90505, "ERR_METHOD_WRONG_DB_REF", nullptr},
    {0x90506, "ERR_METHOD_WRONG_BASEOBJECT_REF", nullptr},
    {0x90507, "ERR_METHOD_WRONG_FIELD_REF", nullptr},
    {0x90508, "ERR_METHOD_WRONG_CURSOR_REF", nullptr},
    {0x90509, "ERR_METHOD_OUT_OF_RANGE", nullptr},
    {0x9050A, "ERR_METHOD_FUNC_MUST_NOT_BE_CALLED", nullptr},
    {0x9050B, "ERR_METHOD_WRONG_PARAM_VALUE", nullptr},
    {0x9050C, "ERR_METHOD_PARAMS_TOO_FEW", nullptr},
    {0x9050D, "ERR_METHOD_PARAMS_TOO_MUCH", nullptr},
    {0x9050E, "ERR_METHOD_BAD_NAME", nullptr},
    {0x9050F, "ERR_METHOD_NAME_NOT_UNIQUE", nullptr},
    {0x90510, "ERR_METHOD_AMBIGUOUS_IDENTIFIER", nullptr},

    {0x91000, "ERR_TRIGGER_ERROR", nullptr},
    {0x91501, "ERR_TRIGGER_NOT_FOUND", nullptr},
    {0x91502, "ERR_TRIGGER_NAME_NOT_UNIQUE", nullptr},
    {0x91503, "ERR_TRIGGER_BAD_NAME", nullptr},
    {0x91504, "ERR_TRIGGER_TIME", nullptr},
    {0x91505, "ERR_TRIGGER_ACTION", nullptr},
    {0x91506, "ERR_TRIGGER_EXISTS", nullptr},
    {0x91507, "ERR_TRIGGER_ALIAS_ERROR", nullptr},

    {0x92000, "ERR_SP_ERROR", nullptr},
    {0x92501, "ERR_SP_NOT_FOUND", nullptr},
    {0x92502, "ERR_SP_NAME_NOT_UNIQUE", nullptr},
    {0x92503, "ERR_SP_BAD_NAME", nullptr},
    {0x92504, "ERR_SP_RAISE_ERROR", nullptr},

    {0x93000, "ERR_ZELKOVA_ERROR", nullptr},
    {0x93501, "ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS", nullptr},
    {0x93503, "ERR_ZELKOVA_ASSIGN_TO_SYSTEM_VARIABLE_ERROR", nullptr},

    {0x94000, "ERR_UDF_ERROR", nullptr},
    {0x94501, "ERR_UDF_NOT_SUPPORTED_RETURN_TYPE", nullptr},
    {0x94502, "ERR_UDF_MASK_STANDARD_FUNCTION", nullptr},
    {0x94503, "ERR_UDF_NAME_NOT_UNIQUE", nullptr},

    {0x97000, "ERR_VOLUME_ERROR", nullptr},
    {0x97500, "ERR_WRONG_SEGMENT", nullptr},

    {0x98000, "ERR_ASPECT_ERROR", nullptr},
    {0x98501, "ERR_ASPECT_BAD_ID", nullptr},
    {0x98502, "ERR_ASPECT_ALREADY_EXIST", nullptr},

    {0x99000, "ERR_INTERNAL_ERROR", nullptr},
    {0x99501, "ERR_INTERNAL_DATA_CORRUPTED", nullptr},
    {0x99503, "ERR_INTERNAL_VARCHAR_CORRUPTED", nullptr},
    {0x99507, "ERR_INTERNAL_EMBFILE_NOT_FOUND", nullptr},
    {0x99508, "ERR_INTERNAL_VARCHAR_PAGE_CORRUPTED", nullptr},
    {0x99509, "ERR_INTERNAL_OPEN_NEW_VERSION", nullptr},
    {0x9950A, "ERR_INTERNAL_READING_DOMAIN", nullptr},
    {0x9950B, "ERR_INTERNAL_BASE_OBJECT_NOT_FOUND", nullptr},
    {0x99513, "ERR_INTERNAL_INVALID_PARAMETER", nullptr},
    {0x99514, "ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED", nullptr},
    {0x99515, "ERR_INTERNAL_FUNC", nullptr},
    {0x99516, "ERR_INTERNAL_EMBFILE_IS_OPENED", nullptr},
    {0x99517, "ERR_INTERNAL_EMBFILE_IS_NOT_OPENED", nullptr},
    {0x99518, "ERR_INTERNAL_EMBFILE_EOF", nullptr},
    {0x99519, "ERR_INTERNAL_DUPLICATED_RECID_FOUND", nullptr},
    {0x9952A, "ERR_INTERNAL_SEGMENTMAP_CORRUPTED", nullptr},
    {0x9952B, "ERR_INTERNAL_WRONG_SEGMENT", nullptr},
    {0x9952C, "ERR_INTERNAL_FIELD_WRONG_LENGTH", nullptr},

    {0xF0000, "ERR_CONFIG_FILE_ERROR", nullptr},
};

// The count follows the initialiser by itself when rows are added. It has to be taken here,
// because sizeof needs the complete array type and the header declares the array without a bound.
// A const at namespace scope is local to its file unless declared extern. The value is a
// compile-time constant, so it already holds while other static objects are being constructed.
extern const uint32_t gErrorMapSize = sizeof(gErrorMap) / sizeof(gErrorMap[0]);

// Gives the exclusive upper bound for GetErrorMapEntry: a walk from 0 to GetErrorMapSize() - 1
// visits the rows in ascending order of code. The count is fixed for the life of the process.
uint32_t GetErrorMapSize()
{
    return gErrorMapSize;
}

// The index is a position and not a code: 1 gives the row of 0x1000, while the code 0x1 has no
// row. A row added in the middle shifts the positions after it, so the lasting identity of an
// error is its code. The row comes back writable, which lets a walk fill in messages; changing a
// code through it would break the order that the search by code needs.
ErrorEntry* GetErrorMapEntry(uint32_t index)
{
    // The strict comparison keeps out an index equal to the size, which is one past the last row.
    // The index is unsigned, so one test is enough: -1 arrives as 0xFFFFFFFF and gives null.
    return index < gErrorMapSize ? &gErrorMap[index] : nullptr;
}

// The type of the argument chooses between this and the lookup by name. A plain literal 0 converts
// equally well to an integer and to a null pointer, so such a call is ambiguous and does not
// compile; 0u selects this one and finds ERR_OK. A code without a row of its own does not fall
// back to the general error of its class: 0x59599 gives null, not the row of 0x59000.
ErrorEntry* FindErrorEntry(uint32_t code)
{
    return FindErrorEntryIn(gErrorMap, gErrorMapSize, code);
}

// The rows must ascend by code, or the result is meaningless. Halving the range each time takes
// about nine comparisons for the few hundred rows of the main table. If a table held the same code
// twice, the first of the two would be returned. With size 0 the search ends at once and the
// answer is null.
ErrorEntry* FindErrorEntryIn(ErrorEntry* table, uint32_t size, uint32_t code)
{
    // One past the last row. It serves as a bound and as the search's sign that no row is large
    // enough, and must not be read.
    ErrorEntry* end = table + size;
    // The search gives the first row whose code is not less than the one sought, which need not be
    // a match. In the main table 0x59504 lands on its own row, 0x59515 on the row of 0x60000, and
    // 0xF0001, above the last code, on `end`. The comparison takes the row first and the bare code
    // second, as lower_bound calls it, so no ErrorEntry has to be built just to hold the code.
    ErrorEntry* row =
        std::lower_bound(table, end, code, [](const ErrorEntry& entry, uint32_t c) { return entry.code < c; });
    // The test against `end` has to come first: for a code above the last one, reading row->code
    // would go past the table. The equality test then turns a mere neighbour into null, as for
    // 0x59515, where the row found holds 0x60000.
    return row != end && row->code == code ? row : nullptr;
}

namespace
{

// Folds the 26 ASCII letters by arithmetic, so the result does not depend on the C locale as that
// of tolower does. Bytes above 0x7F pass through unchanged, whether char is signed or not.
char AsciiLower(char c)
{
    // 'Q' is 81, and 81 - 65 + 97 = 113 is 'q'. The underscore (95) and the digits lie outside the
    // range and stay as they are. The sum is an int, hence the cast back.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both texts must be non-null and zero-terminated. "err_ok" equals "ERR_OK", and two empty texts
// are equal.
bool AsciiEqualIgnoringCase(const char* a, const char* b)
{
    // Stops at whichever terminator comes first, so neither text is read beyond its end.
    for (; *a && *b; ++a, ++b)
    {
        if (AsciiLower(*a) != AsciiLower(*b))
            return false;
    }
    // At least one text has ended here, so the two units are equal only if both have. "ERR_LINK"
    // against "ERR_LINK_ERROR" stops with the terminator against '_' and is unequal; without this
    // test a mere prefix would count as a match.
    return *a == *b;
}

} // namespace

// The whole name is compared, its "ERR_" included: "err_field_in_use" finds the row of 0x80512,
// while "FIELD_IN_USE" finds nothing.
ErrorEntry* FindErrorEntry(const char* name)
{
    return FindErrorEntryIn(gErrorMap, gErrorMapSize, name);
}

// Walks the rows one by one, since an order by code says nothing about the names; this lookup
// would therefore also work on an unsorted table. A miss costs a comparison with each row. The
// names in the table must not be null, because they are compared without a test.
ErrorEntry* FindErrorEntryIn(ErrorEntry* table, uint32_t size, const char* name)
{
    // The comparison reads the name at once, so null has to be answered before the loop. An empty
    // name needs no such case: it differs from the names of the main table at their first letter
    // and ends in the null below.
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < size; ++i)
    {
        if (AsciiEqualIgnoringCase(table[i].name, name))
            return &table[i];
    }
    return nullptr;
}

} // namespace qmx
