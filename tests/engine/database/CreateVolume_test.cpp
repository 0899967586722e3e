/*
 * Checks what each storage type gives: default and disk yield a volume on the global cache, RAM
 * one without a cache, and the values 3 and -1 yield null.
 */
#include "engine/database/CreateVolume.h"

#include <gtest/gtest.h>

#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

TEST(CreateVolumeTest, StorageTypeChoosesTheVolume)
{
    test::InstallTestServices();
    Cache cache(16 * Cache::kPageSize, Cache::kPageSize, 1);
    Cache* const saved = gCache;
    // CreateVolume takes no cache argument, so the test points gCache at its own cache and
    // compares the volume's pointer with that.
    gCache = &cache;
    for (EStorageType type : {kStorage_Default, kStorage_Disk})
    {
        smart_ptr<I_Volume> volume(CreateVolume(type, 3));
        ASSERT_TRUE(volume) << type;
        EXPECT_EQ(3u, volume->get_VolumeKind());
        EXPECT_EQ(&cache, static_cast<VolumeOnFile*>(volume.get())->get_Cache());
    }
    smart_ptr<I_Volume> ram(CreateVolume(kStorage_RAM, 2));
    ASSERT_TRUE(ram);
    EXPECT_EQ(nullptr, static_cast<VolumeOnFile*>(ram.get())->get_Cache()) << "memory volumes are not cached";
    EXPECT_EQ(nullptr, CreateVolume(static_cast<EStorageType>(3), 1));
    EXPECT_EQ(nullptr, CreateVolume(static_cast<EStorageType>(-1), 1));
    gCache = saved;
}

} // namespace
} // namespace qmx
