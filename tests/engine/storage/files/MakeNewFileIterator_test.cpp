/*
 * Checks how MakeNewFileIterator picks its class from the file it is given. A file with a cache
 * aspect gets a cached iterator, and kinds 1 to 6 set what it may do; kind 7 gives null. A
 * File_RAM or File_Posix without a cache gets the class that fits the file, for whatever kind is
 * tried.
 */
#include "engine/storage/files/MakeNewFileIterator.h"

#include <gtest/gtest.h>

#include "base/io/File_Posix.h"
#include "engine/storage/files/FileIterator_Cached.h"
#include "engine/storage/files/FileIterator_NotCached.h"
#include "engine/storage/files/FileIterator_RAM.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

TEST(MakeNewFileIterator, TheFileDecidesTheIteratorClass)
{
    Cache cache(8 * Cache::kPageSize, Cache::kPageSize, 1);
    smart_ptr<test::RecordingFile> cached(new test::RecordingFile);
    cached->Fill("cached");
    // The pointer is not kept: the aspect attaches itself to the file and is found again below
    // through Get_Aspect_Cached.
    new File_Aspect_Cached(cached.get(), &cache);
    smart_ptr<test::RecordingFile> ram(new test::RecordingFile);
    ram->Fill("ram");
    const smart_ptr<I_File> posix(new File_Posix);

    for (uint32_t kind = 1; kind <= 6; ++kind)
    {
        const smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(smart_ptr<I_File>(cached.get()), kind);
        auto* typed = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
        ASSERT_NE(nullptr, typed) << kind;
        // Kinds 1 and 2 allow both reading and writing; 3 to 6 must lack at least one of them.
        EXPECT_EQ(kind == 1 || kind == 2, typed->CanDoRead() && typed->CanDoWrite()) << kind;
    }
    EXPECT_EQ(nullptr, MakeNewFileIterator(smart_ptr<I_File>(cached.get()), 7));

    // Files without a cache ignore the kind.
    for (uint32_t kind : {0u, 1u, 7u})
    {
        const smart_ptr<I_FileIterator> inMemory = MakeNewFileIterator(smart_ptr<I_File>(ram.get()), kind);
        EXPECT_NE(nullptr, dynamic_cast<FileIterator_RAM*>(inMemory.get())) << kind;
        const smart_ptr<I_FileIterator> plain = MakeNewFileIterator(posix, kind);
        EXPECT_NE(nullptr, dynamic_cast<FileIterator_NotCached*>(plain.get())) << kind;
        EXPECT_EQ(0u, plain->get_Pos());
    }

    // A cached iterator reads the file through the cache from position 0.
    char bytes[6] = {};
    EXPECT_EQ(6u, MakeNewFileIterator(smart_ptr<I_File>(cached.get()), 1)->Read(bytes, 6));
    EXPECT_EQ("cached", std::string(bytes, 6));
    // Locals are destroyed in reverse order, so the file goes before the cache; its pages are
    // freed while both exist.
    cache.FreePagesOf(Get_Aspect_Cached(cached.get()).get(), false);
}

} // namespace
} // namespace qmx
