// Cutting POSIX paths into folder, name, base and extension. The results point
// into the caller's text or go to the caller's buffer; nothing is allocated.
#pragma once

#include <cstddef>

#include "base/text/UChar.h"

namespace qmx
{

// The text after the last '/', or the whole path when it has none; null for null.
const char* ExtractNameFromFullPath(const char* path);
// The same on UTF-16 text with `separator` (0 means '/'); needs pzu_strrchr.
const UChar* ExtractNameFromFullPath(const UChar* path, UChar separator);

// Copies the path up to and including its last '/' into `directory` (an empty
// text when there is none, or for a null path). The unsized form trusts the caller
// to give strlen(path) + 1 bytes; the sized form throws xInternalError
// ERR_INTERNAL_INVALID_PARAMETER (0x99513) when the result and its terminator do
// not fit into `capacity` bytes, and then writes nothing.
void ExtractDirectoryFromPath(const char* path, char* directory);
void ExtractDirectoryFromPath(const char* path, char* directory, size_t capacity);

// The text after the first '.' (not the last), or the name itself when it has
// none; null for null.
const char* ExtractExtFromFileName(const char* name);

// Copies the part before the first '.' into `base` and returns `base`; a name
// without '.' (or null) gives null and leaves the buffer untouched. The unsized
// form trusts the caller to give strlen(name) + 1 bytes; the sized form throws
// like the sized ExtractDirectoryFromPath.
char* ExtractBaseFromFileName(const char* name, char* base);
char* ExtractBaseFromFileName(const char* name, char* base, size_t capacity);

} // namespace qmx
