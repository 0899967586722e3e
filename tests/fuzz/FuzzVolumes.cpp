#include "tests/fuzz/FuzzVolumes.h"

#include <string>

#include "base/io/I_File.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "tests/fuzz/FuzzStorage.h"

namespace qmx
{
namespace fuzz
{

namespace
{

constexpr uint16_t kVolumeKind = 1;
// What the harnesses do to an opened volume (reads, and in each of a few files a
// write, a cut and a growth of at most a MiB or so) grows it by a few MiB and a few
// segments, each at most half the image, which must hold two: a volume that
// trusts a segment number or a length it read grows far past this.
constexpr uint64_t kFixedGrowth = uint64_t(8) << 20;
constexpr uint64_t kGrowthPerImageByte = 16;
constexpr uint32_t kSegmentSize = 512;

uint64_t Name(uint16_t kind, uint32_t number)
{
    return uint64_t(number) | uint64_t(kind) << 32;
}

Bytes SeedVolume(bool bigEndian)
{
    CacheScope caches;
    const smart_ptr<File_RAM> file = MemoryFile();
    {
        smart_ptr<I_Volume> volume(new VolumeOnFile(kVolumeKind, smart_ptr<I_File>(file.get()), gCache));
        volume->put_SegmentSize(kSegmentSize);
        volume->put_BigEndian(bigEndian);
        volume->Create();
        for (const SeedFile& seed : kSeedFiles)
        {
            std::string bytes(seed.length, '\0');
            for (uint32_t i = 0; i < seed.length; ++i)
                bytes[i] = static_cast<char>(i % 251);
            smart_ptr<I_File> embedded = volume->MakeEmbeddedFile(seed.name);
            embedded->Create();
            if (!bytes.empty())
                embedded->Write(bytes.data(), 0, seed.length);
            embedded->Close();
        }
        volume->Close();
    }
    return ImageOf(file);
}

} // namespace

const SeedFile kSeedFiles[3] = {{Name(1, 1), 100}, {Name(5, 2), 3000}, {Name(7, 3), 0}};

std::vector<Bytes> SeedVolumes()
{
    return {SeedVolume(false), SeedVolume(true)};
}

smart_ptr<I_Volume> OpenVolume(const uint8_t* data, size_t size)
{
    const smart_ptr<File_RAM> file = RamFile(data, size, kFixedGrowth + kGrowthPerImageByte * size);
    smart_ptr<I_Volume> volume(new VolumeOnFile(kVolumeKind, smart_ptr<I_File>(file.get()), gCache));
    volume->Open();
    return volume;
}

} // namespace fuzz
} // namespace qmx
