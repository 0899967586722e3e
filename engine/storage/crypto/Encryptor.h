// qmx::Encryptor: the common part of the block ciphers behind qmx::I_Encryptor, and
// the factory that makes a cipher from a key.
//
// Data is enciphered block by block, each block on its own (electronic codebook:
// no chaining, no initial vector); a tail shorter than a block is left as it is.
// The example text of an encryptor is the encryption of one fixed plaintext block,
// in upper-case hexadecimal, so a candidate key can be checked against stored data
// by comparing texts. Stored files rely on both, so neither may change.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/EncryptionKey.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/crypto/I_Encryptor.h"

namespace qmx
{

class Encryptor : public I_Encryptor
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Encryptor(EDirection direction);
    ~Encryptor() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    EDirection get_Direction() const { return mDirection; }

    // Every whole block of `length` bytes, in place, without allocation.
    void ProcessBlock(uint8_t* data, uint32_t length) const override;
    // Built on the first call: two digits per byte, high digit first; null for a
    // decryptor.
    const char* GetExampleString() const override;
    // The block size: the number of plaintext bytes behind the example text.
    uint32_t GetExampleLength() const override { return BlockSize(); }

    virtual void DoProcessBlock(uint8_t* block) const = 0;
    virtual void DoProcessBlock(const uint8_t* input, uint8_t* output) const = 0;
    virtual uint32_t BlockSize() const = 0;

private:
    EDirection mDirection;
    mutable std::unique_ptr<char[]> mExample;
};

// A cipher of `type` for the key and direction; null for a type other than
// kEncryptorBlowfish, a null key or a key without bytes.
smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, const smart_ptr<EncryptionKey>& key,
                                       I_Encryptor::EDirection direction);

} // namespace qmx
