// Watches the blocks that secret-holding packet buffers free: while an instance
// lives, every such block goes through it, and it records whether the block was
// all zeros by the time it was freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmx
{
namespace test
{

class FreedSecretBlocks
{
public:
    FreedSecretBlocks();
    ~FreedSecretBlocks();
    FreedSecretBlocks(const FreedSecretBlocks&) = delete;
    FreedSecretBlocks& operator=(const FreedSecretBlocks&) = delete;

    size_t get_Count() const;
    bool get_AllWiped() const;
    void Clear();

private:
    void (*mOriginal)(uint8_t* bytes, uint32_t size);
};

} // namespace test
} // namespace qmx
