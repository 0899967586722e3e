// The cipher interface of stored data: pages of encrypted embedded files, encrypted
// field values and the key-check text that identifies the key data was written with.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

// The kinds of cipher that can be made from a key.
enum EncryptorTypes : uint32_t
{
    kEncryptorBlowfish = 1
};

// Reference counted. An encryptor never changes after construction except for its
// example text, built once, so one object may serve every page of a file.
class I_Encryptor : public I_Unknown
{
public:
    // No interface id: 0 is never answered, so holders of it upcast plainly.
    static constexpr uint32_t kIID = 0;

    enum EDirection : uint32_t
    {
        kEncrypt = 0,
        kDecrypt = 1
    };

    // True when both transform data identically.
    virtual bool IsEqual(const I_Encryptor* other) const = 0;
    // Transforms the whole cipher blocks of `length` bytes in place; the bytes after
    // the last whole block are left unchanged.
    virtual void ProcessBlock(uint8_t* data, uint32_t length) const = 0;
    // The key-check text, or null for a decryptor. Lives as long as the encryptor.
    virtual const char* GetExampleString() const = 0;
    virtual uint32_t GetExampleLength() const = 0;
};

} // namespace qmx
