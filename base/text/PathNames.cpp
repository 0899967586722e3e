/*
 * Cuts paths by finding one separator, the last slash for folder and name or the first dot for
 * base and extension. The copying functions turn its position into a byte count and share
 * CopyText, and the sized forms call CheckFits before they write.
 */
#include "base/text/PathNames.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Bytes of the folder part of `path`, its last '/' included.
size_t DirectoryLength(const char* path)
{
    // In "/a/b.txt" the last slash has index 2, so the folder part is 3 bytes, "/a/".
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// Copies `n` bytes and a terminator; `text` may be null when `n` is 0.
char* CopyText(const char* text, size_t n, char* destination)
{
    // memcpy must not get a null pointer even for zero bytes.
    if (n)
        std::memcpy(destination, text, n);
    destination[n] = 0;
    return destination;
}

void CheckFits(size_t n, size_t capacity)
{
    // Equality fails too, because the terminator needs a byte: 3 characters take a capacity of 4.
    if (n >= capacity)
        throw xInternalError(kErrInternalInvalidParameter);
}

} // namespace

const char* ExtractNameFromFullPath(const char* path)
{
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const UChar* ExtractNameFromFullPath(const UChar* path, UChar separator)
{
    if (!path)
        return nullptr;
    const UChar* found = pzu_strrchr(path, separator ? separator : u'/');
    return found ? found + 1 : path;
}

void ExtractDirectoryFromPath(const char* path, char* directory)
{
    CopyText(path, DirectoryLength(path), directory);
}

void ExtractDirectoryFromPath(const char* path, char* directory, size_t capacity)
{
    const size_t n = DirectoryLength(path);
    CheckFits(n, capacity);
    CopyText(path, n, directory);
}

const char* ExtractExtFromFileName(const char* name)
{
    if (!name)
        return nullptr;
    // "a.tar.gz" gives "tar.gz". A dot in a folder name would match first, so pass a name already
    // cut from its path.
    const char* dot = std::strchr(name, '.');
    return dot ? dot + 1 : name;
}

char* ExtractBaseFromFileName(const char* name, char* base)
{
    const char* dot = name ? std::strchr(name, '.') : nullptr;
    return dot ? CopyText(name, static_cast<size_t>(dot - name), base) : nullptr;
}

char* ExtractBaseFromFileName(const char* name, char* base, size_t capacity)
{
    const char* dot = name ? std::strchr(name, '.') : nullptr;
    // Tested before the capacity, so a name without a dot gives null and never throws.
    if (!dot)
        return nullptr;
    const size_t n = static_cast<size_t>(dot - name);
    CheckFits(n, capacity);
    return CopyText(name, n, base);
}

} // namespace qmx
