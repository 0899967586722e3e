// The error codes of the index layer. Every failure of an index, its pages,
// inventory or iterators is thrown as a qmx::xIndexError (base/errors/EngineErrors.h)
// with a code below; the message template is the error table's row.
#pragma once

#include <cstdint>

#include "base/errors/EngineErrors.h"

namespace qmx
{

enum EIndexError : uint32_t
{
    // A pair with RecID 0 (no parameters).
    kErrIndex = 0x83000, // ERR_INDEX_ERROR
                         // The file contradicts itself: a delete of a value the page does not hold, or
                         // header counters that cannot be (the index name). Tables that catch it throw the
                         // index file out, so that it is rebuilt.
    kErrIndexCorrupted = 0x83500, // ERR_INDEX_CORRUPTED
                                  // An inventory entry that names no data page (no parameters).
    kErrIndexPageInventoryCorrupted = 0x83501, // ERR_INDEX_PAGE_INVENTORY_CORRUPTED
    kErrIndexPageCorrupted = 0x83502,          // ERR_INDEX_PAGE_CORRUPTED
    kErrIndexByteRecListCorrupted = 0x83503,   // ERR_INDEX_BYTE_RECLIST_CORRUPTED
    kErrIndexUniqueViolation = 0x83504,        // ERR_INDEX_UNIQUE_VIOLATION
    kErrIndexNotSorted = 0x83505,              // ERR_INDEX_NOT_SORTED
    kErrIndexBuild = 0x83506,                  // ERR_INDEX_BUILD
    kErrIndexNotFound = 0x83507                // ERR_INDEX_NOT_FOUND
};

} // namespace qmx
