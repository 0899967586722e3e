// qmx::EncryptionKey: a reference-counted private copy of the bytes of an
// encryption key, handed to the encryption operations of the engine and the client.
// The copy is zeroed before it is freed, so no key bytes stay behind in freed memory.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class String;

class EncryptionKey : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Copies `length` bytes of `key`; the caller's buffer is not kept. A null key
    // with a length above 0 throws xInternalError ERR_INTERNAL_INVALID_PARAMETER.
    EncryptionKey(const uint8_t* key, uint32_t length);
    ~EncryptionKey() override;

    EncryptionKey(const EncryptionKey&) = delete;
    EncryptionKey& operator=(const EncryptionKey&) = delete;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const uint8_t* get_Key() const { return mKey; }
    uint32_t get_Length() const { return mLength; }

    // One UTF-16 unit per key byte, in order, each byte read as signed and widened:
    // 0x00..0x7F give 0x0000..0x007F, 0x80..0xFF give 0xFF80..0xFFFF.
    // The result is the secret itself in an ordinary string, which wipes nothing:
    // callers must never log, print or keep it beyond their use.
    String ToString() const;

private:
    uint8_t* mKey;
    uint32_t mLength;
};

namespace internal
{
// Frees the bytes of a dying key, which are already zeroed when it is called.
// Tests replace it to look at the bytes at that moment.
extern void (*pFreeKeyBytes)(uint8_t* bytes, uint32_t length);
} // namespace internal

} // namespace qmx
