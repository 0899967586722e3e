#include "tests/fuzz/FuzzStorage.h"

#include <algorithm>
#include <vector>

#include "base/io/String_Stream.h"
#include "engine/storage/pages/Cache.h"

namespace qmx
{
namespace fuzz
{

namespace
{

// Small caches, so that a run of a few pages already evicts and reloads.
constexpr uint32_t kCachePages = 16;

// GCC 12 at -O2 turns AddRef through I_File of an object that it knows to be
// exactly a File_RAM into a call of a pure function; a subclass keeps the call
// virtual. Growing past the limit is a finding.
class FuzzFile : public File_RAM
{
public:
    explicit FuzzFile(uint64_t limit = kMaxLength) : mLimit(limit) {}

protected:
    void DoPutLength(uint64_t length) override
    {
        CheckBound(length);
        File_RAM::DoPutLength(length);
    }
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override
    {
        CheckBound(position + count);
        return File_RAM::DoWrite(buffer, position, count);
    }

private:
    void CheckBound(uint64_t end) const
    {
        if (end > mLimit)
            Finding("a file in memory grew past the bound of its harness");
    }

    uint64_t mLimit;
};

} // namespace

CacheScope::CacheScope()
{
    gCache = new Cache(kCachePages * Cache::kPageSize, Cache::kPageSize, 1);
    gCache2 = new Cache(kCachePages * Cache::kPageSize, Cache::kPageSize, 2);
    gCache3 = new Cache(kCachePages * Cache::kPageSize, Cache::kPageSize, 3);
}

CacheScope::~CacheScope()
{
    delete gCache3;
    delete gCache2;
    delete gCache;
    gCache = gCache2 = gCache3 = nullptr;
}

smart_ptr<File_RAM> MemoryFile()
{
    return smart_ptr<File_RAM>(new FuzzFile);
}

smart_ptr<File_RAM> RamFile(const uint8_t* data, size_t size)
{
    return RamFile(data, size, File_RAM::kMaxLength);
}

smart_ptr<File_RAM> RamFile(const uint8_t* data, size_t size, uint64_t limit)
{
    smart_ptr<File_RAM> file(new FuzzFile(std::max<uint64_t>(limit, size)));
    file->Create();
    if (size > 0)
        file->Write(reinterpret_cast<const char*>(data), 0, static_cast<uint32_t>(size));
    file->Close();
    return file;
}

Bytes ImageOf(const smart_ptr<File_RAM>& file)
{
    file->Open();
    Bytes image(static_cast<size_t>(file->get_Length()));
    if (!image.empty())
        file->Read(reinterpret_cast<char*>(image.data()), 0, static_cast<uint32_t>(image.size()));
    file->Close();
    return image;
}

void ReadFile(I_File& file, uint64_t limit)
{
    std::vector<char> piece(4096);
    const uint64_t length = std::min(file.get_Length(), limit);
    for (uint64_t at = 0; at < length; at += piece.size())
    {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(piece.size(), length - at));
        if (file.Read(piece.data(), at, count) == 0)
            return;
    }
}

smart_ptr<I_OStream> ReportTo(String& report)
{
    return smart_ptr<I_OStream>(new String_Stream(&report));
}

} // namespace fuzz
} // namespace qmx
