// The main error table: one row per error code, sorted by code.
//
// A code read in hexadecimal is the five characters of an SQLSTATE: the class is
// code >> 12, the subclass code & 0xFFF. Subclass 000 is the class's general
// error, subclasses from 0x500 on are the system's own, and classes from 0x51 on
// are the system's own areas (0x59504 is class 59, subclass 504).
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

struct ErrorEntry
{
    uint32_t code;    // error code
    const char* name; // "ERR_..." symbolic name, a constant
    // Message template with up to three "%S" placeholders; null until the engine's
    // message loader sets it. The loader owns it: a new[] array of length + 1
    // units, delete[]d when replaced or at shut-down.
    UChar* message;
};

// Ascending codes without duplicates; codes and names never change, only the
// message column is written (by the message loader).
extern ErrorEntry gErrorMap[];
extern const uint32_t gErrorMapSize;

uint32_t GetErrorMapSize();

// The row at a 0-based index, or null when index >= GetErrorMapSize().
ErrorEntry* GetErrorMapEntry(uint32_t index);

// The row with exactly this code, or null.
ErrorEntry* FindErrorEntry(uint32_t code);

// The first row whose name equals `name` ignoring the case of ASCII letters, or
// null (also for a null name).
ErrorEntry* FindErrorEntry(const char* name);

// The same two lookups in any table of `size` rows sorted by code, such as the SQL
// error table.
ErrorEntry* FindErrorEntryIn(ErrorEntry* table, uint32_t size, uint32_t code);
ErrorEntry* FindErrorEntryIn(ErrorEntry* table, uint32_t size, const char* name);

} // namespace qmx
