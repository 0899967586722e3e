// A qmx::Binary_Stream over a byte vector in memory, for tests of everything that
// writes or reads binary stream forms.
//
// One vector holds everything: DoPut appends to it, DoGet reads from a read
// position that starts at 0, so what was put can be got back in order. Limits make
// the medium write or deliver fewer bytes per call, and the counters tell what the
// stream asked of its medium.
#pragma once

#include <cstdint>
#include <vector>

#include "base/io/Binary_Stream.h"

namespace qmx
{
namespace test
{

class MemoryBinaryStream : public Binary_Stream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit MemoryBinaryStream(std::vector<uint8_t> bytes = {});

    const std::vector<uint8_t>& get_Bytes() const { return mBytes; }
    // The bytes after the read position.
    std::vector<uint8_t> get_Unread() const;

    // Each DoPut writes at most `limit` bytes; each DoGet delivers at most `limit`.
    void set_PutLimit(uint32_t limit) { mPutLimit = limit; }
    void set_GetLimit(uint32_t limit) { mGetLimit = limit; }
    // What CanRead answers while unread bytes remain (it is false at the end).
    void set_CanRead(bool canRead) { mCanRead = canRead; }

    int32_t get_DoPutCalls() const { return mDoPutCalls; }
    int32_t get_DoGetCalls() const { return mDoGetCalls; }
    // The byte counts that DoGet was asked for, in order.
    const std::vector<uint32_t>& get_DoGetRequests() const { return mDoGetRequests; }

    // Pushes bytes back in front of the unread data (AllocSpaceWBack).
    void PushBack(const std::vector<uint8_t>& bytes);
    using Binary_Stream::AllocSpaceWBack;
    using Binary_Stream::GetWBack;

    uint32_t DoPut(const void* buffer, uint32_t count) override;
    uint32_t DoGet(void* buffer, uint32_t count) override;
    bool get_Eof() const override { return mReadPos >= mBytes.size(); }
    bool CanRead() const override { return mCanRead && !get_Eof(); }
    // Moves the read position, kept within the bytes.
    uint64_t Seek(uint64_t position, ESeekMode origin) override;
    uint64_t Tell() const override { return mReadPos; }
    void Flush() override {}
    void Close() override {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    std::vector<uint8_t> mBytes;
    size_t mReadPos = 0;
    uint32_t mPutLimit = UINT32_MAX;
    uint32_t mGetLimit = UINT32_MAX;
    bool mCanRead = true;
    int32_t mDoPutCalls = 0;
    int32_t mDoGetCalls = 0;
    std::vector<uint32_t> mDoGetRequests;
};

} // namespace test
} // namespace qmx
