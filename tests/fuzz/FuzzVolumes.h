// Volume images for the volume and embedded file harnesses: the valid volumes they
// start from, made with the volume's own code, and a volume opened over an input.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/storage/volumes/I_Volume.h"
#include "tests/fuzz/FuzzHarness.h"

namespace qmx
{
namespace fuzz
{

// The embedded files of the seed volumes: name and length (bytes i % 251).
struct SeedFile
{
    uint64_t name;
    uint32_t length;
};
extern const SeedFile kSeedFiles[3];

// Volumes of 512-byte segments holding kSeedFiles, little- and big-endian.
std::vector<Bytes> SeedVolumes();

// A volume over a file in memory holding `data`, opened, its pages cached in gCache
// (a CacheScope must be alive). Open's own errors pass. The file growing to more
// than a few MiB and a multiple of the image is a finding.
smart_ptr<I_Volume> OpenVolume(const uint8_t* data, size_t size);

} // namespace fuzz
} // namespace qmx
