// Type codes and their names. A type code is an unsigned 32-bit number from 0 to
// 32; it selects value classes, field classes, storages and proxies, and its names
// appear in dumps (the XML dump writes TypeCode2String, the SQL dump the internal
// names). Codes without a value class (0, 1, 14, 15, 26, 27, 31, 32) still have
// names. Values made for 20, 23, 24, 25, 28 and 29 report the code of the class
// that serves them (19, 9 or 11).
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace qmx
{

constexpr uint32_t kTypeEmpty = 0;
constexpr uint32_t kTypeEnum = 1;
constexpr uint32_t kTypeBoolean = 2;
constexpr uint32_t kTypeByte = 3;
constexpr uint32_t kTypeShort = 4;
constexpr uint32_t kTypeUShort = 5;
constexpr uint32_t kTypeMedium = 6;
constexpr uint32_t kTypeUMedium = 7;
constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeLLong = 10;
constexpr uint32_t kTypeULLong = 11;
constexpr uint32_t kTypeFloat = 12;
constexpr uint32_t kTypeDouble = 13;
constexpr uint32_t kTypeLDouble = 14;
constexpr uint32_t kTypeDecimal = 15;
constexpr uint32_t kTypeDate = 16;
constexpr uint32_t kTypeTime = 17;
constexpr uint32_t kTypeDateTime = 18;
constexpr uint32_t kTypeString = 19;
constexpr uint32_t kTypeVarChar = 20;
constexpr uint32_t kTypeFixedBinary = 21;
constexpr uint32_t kTypeVarBinary = 22;
constexpr uint32_t kTypeBLOB = 23;
constexpr uint32_t kTypeText = 24;
constexpr uint32_t kTypePicture = 25;
constexpr uint32_t kTypeSound = 26;
constexpr uint32_t kTypeMovie = 27;
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kTypeOID = 29;
constexpr uint32_t kTypeObjectPtr = 30;
constexpr uint32_t kTypeObjectsPtr = 31;
constexpr uint32_t kTypeTimeStamp = 32;

// One row of lTypeMap: a code and its name.
struct TypeMapItem
{
    uint32_t code;
    const char* name;
};

// The one source of the type names, in code order; code 27 has no row.
constexpr uint32_t kTypeMapRows = 32;
extern const TypeMapItem lTypeMap[kTypeMapRows];

// The name of code's row in lTypeMap, from its 8-bit text in the default encoding;
// the empty string for a code without a row. The encoding is not used.
String TypeCode2String(uint32_t code, const char* encoding);

// The internal name of a code ("LONG", "MOVIE", ...): a constant text of the
// library, or null for 0, 1 and codes above 32.
const char* GetInternalTypeCodeString(uint32_t code);

// The code of the lTypeMap row whose name equals `name` exactly (case matters);
// -1 for a null or unknown name. The encoding is not used.
int32_t String2TypeCode(const UChar* name, const char* encoding);

} // namespace qmx
