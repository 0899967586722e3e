/*
 * Points the packet buffers' free hook at a recorder for the lifetime of one object; the hook is a
 * plain function pointer, so its results go to a file-level list that construction empties.
 */
#include "tests/remote/support/FreedSecretBlocks.h"

#include <algorithm>
#include <vector>

#include "remote/packets/ZNETW_Buffer.h"

namespace qmx
{
namespace test
{
namespace
{

std::vector<bool> gFreedBlocksWiped;

void RecordFreedBlock(uint8_t* bytes, uint32_t size)
{
    // Checked before delete[], since the bytes may not be read afterwards.
    gFreedBlocksWiped.push_back(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; }));
    delete[] bytes;
}

} // namespace

FreedSecretBlocks::FreedSecretBlocks() : mOriginal(internal::pFreeSecretBytes)
{
    gFreedBlocksWiped.clear();
    internal::pFreeSecretBytes = RecordFreedBlock;
}

FreedSecretBlocks::~FreedSecretBlocks()
{
    internal::pFreeSecretBytes = mOriginal;
}

size_t FreedSecretBlocks::get_Count() const
{
    return gFreedBlocksWiped.size();
}

bool FreedSecretBlocks::get_AllWiped() const
{
    // An empty list also gives true, so a test needs get_Count to know that a block was freed.
    return std::all_of(gFreedBlocksWiped.begin(), gFreedBlocksWiped.end(), [](bool wiped) { return wiped; });
}

void FreedSecretBlocks::Clear()
{
    gFreedBlocksWiped.clear();
}

} // namespace test
} // namespace qmx
