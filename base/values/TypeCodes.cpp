/*
 * Translates type codes to names and back from two constant tables. The public names live in
 * lTypeMap and are searched row by row in both directions, by code through FindName and by text
 * through EqualsAscii. The internal names sit in a second table that is read directly by index, so
 * a new code needs an entry in both.
 */
#include "base/values/TypeCodes.h"

namespace qmx
{

// Row index and code agree only up to 26: RecID, code 28, stands at index 27. The row count is
// fixed in the header, and a count larger than the list would leave rows with a null name, which
// String2TypeCode would read through.
const TypeMapItem lTypeMap[kTypeMapRows] = {
    {kTypeEmpty, "Empty"},
    {kTypeEnum, "Enum"},
    {kTypeBoolean, "Boolean"},
    {kTypeByte, "Byte"},
    {kTypeShort, "Short"},
    {kTypeUShort, "Unsigned Short"},
    {kTypeMedium, "Medium"},
    {kTypeUMedium, "Unsigned Medium"},
    {kTypeLong, "Long"},
    {kTypeULong, "Unsigned Long"},
    {kTypeLLong, "Long Long"},
    {kTypeULLong, "Unsigned Long Long"},
    {kTypeFloat, "Float"},
    {kTypeDouble, "Double"},
    {kTypeLDouble, "Long Double"},
    {kTypeDecimal, "Decimal"},
    {kTypeDate, "Date"},
    {kTypeTime, "Time"},
    {kTypeDateTime, "DateTime"},
    {kTypeString, "String"},
    {kTypeVarChar, "VarChar"},
    {kTypeFixedBinary, "Fixed Binary"},
    {kTypeVarBinary, "VarBinary"},
    {kTypeBLOB, "BLOB"},
    {kTypeText, "Text"},
    {kTypePicture, "Picture"},
    {kTypeSound, "Sound"},
    {kTypeRecID, "RecID"},
    {kTypeOID, "OID"},
    {kTypeObjectPtr, "ObjectPtr"},
    {kTypeObjectsPtr, "ObjectsPtr"},
    {kTypeTimeStamp, "TimeStamp"},
};

namespace
{

// The internal names, indexed by code.
const char* const kInternalNames[kTypeTimeStamp + 1] = {
    nullptr,       // 0
    nullptr,       // 1
    "BOOLEAN",     // 2
    "BYTE",        // 3
    "SHORT",       // 4
    "USHORT",      // 5
    "MEDIUM",      // 6
    "UMEDIUM",     // 7
    "LONG",        // 8
    "ULONG",       // 9
    "LLONG",       // 10
    "ULLONG",      // 11
    "FLOAT",       // 12
    "DOUBLE",      // 13
    "LDOUBLE",     // 14
    "DECIMAL",     // 15
    "DATE",        // 16
    "TIME",        // 17
    "DATETIME",    // 18
    "STRING",      // 19
    "VARCHAR",     // 20
    "FIXEDBINARY", // 21
    "VARBINARY",   // 22
    "BLOB",        // 23
    "TEXT",        // 24
    "PICTURE",     // 25
    "SOUND",       // 26
    "MOVIE",       // 27
    "RECID",       // 28
    "OID",         // 29
    "OBJECTPTR",   // 30
    "OBJECTSPTR",  // 31
    "TIMESTAMP",   // 32
};

const char* FindName(uint32_t code)
{
    for (const TypeMapItem& row : lTypeMap)
    {
        if (row.code == code)
            return row.name;
    }
    return nullptr;
}

// The names are ASCII, so an exact match is a unit-by-unit match; comparing here
// keeps the answer independent of which library's text routines are installed.
bool EqualsAscii(const UChar* text, const char* ascii)
{
    // A text shorter than the name fails inside the loop, because its terminating zero differs
    // from the next letter, so nothing past that zero is read.
    for (; *ascii != '\0'; ++text, ++ascii)
    {
        if (*text != static_cast<UChar>(static_cast<unsigned char>(*ascii)))
            return false;
    }
    // Rejects mere prefixes: "Long Long" matches the row "Long" for four units, then has a blank
    // here, and the search goes on to its own row.
    return *text == 0;
}

} // namespace

String TypeCode2String(uint32_t code, const char* /*encoding*/)
{
    const char* name = FindName(code);
    return name ? String(name) : String();
}

const char* GetInternalTypeCodeString(uint32_t code)
{
    // The code is unsigned, so the upper bound alone keeps the index inside the table.
    return code <= kTypeTimeStamp ? kInternalNames[code] : nullptr;
}

int32_t String2TypeCode(const UChar* name, const char* /*encoding*/)
{
    if (!name)
        return -1;
    for (const TypeMapItem& row : lTypeMap)
    {
        // Codes end at 32, so the signed result cannot collide with -1.
        if (EqualsAscii(name, row.name))
            return static_cast<int32_t>(row.code);
    }
    return -1;
}

} // namespace qmx
