// What the storage harnesses share: the page caches of one run, files in memory
// made from an input or read back into one, and the report stream that Diagnose
// writes to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/io/File_RAM.h"
#include "base/io/I_Stream.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "tests/fuzz/FuzzHarness.h"

namespace qmx
{
namespace fuzz
{

// The three page caches of the engine, made for one run and deleted after it, so
// that no page of one input is seen by the next. Objects that use a cache must be
// gone before the scope ends.
class CacheScope
{
public:
    CacheScope();
    ~CacheScope();
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;
};

// A new, empty, closed file in memory.
smart_ptr<File_RAM> MemoryFile();

// A closed file in memory holding the bytes (its length rounded up to a whole
// page of File_RAM).
smart_ptr<File_RAM> RamFile(const uint8_t* data, size_t size);
// The same, for a file that may grow to `limit` bytes at most: a write or a length
// past it is a finding (Finding), before the memory is taken.
smart_ptr<File_RAM> RamFile(const uint8_t* data, size_t size, uint64_t limit);

// The whole content of a closed file in memory.
Bytes ImageOf(const smart_ptr<File_RAM>& file);

// Reads at most `limit` bytes of the file from position 0, in pieces; a claimed
// length beyond what a read can deliver ends the loop with the file's error.
void ReadFile(I_File& file, uint64_t limit);

// A stream that appends what is written to `report`.
smart_ptr<I_OStream> ReportTo(String& report);

} // namespace fuzz
} // namespace qmx
