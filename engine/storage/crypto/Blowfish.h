// qmx::Blowfish: the published 64-bit block cipher with keys of 1 to 72 bytes, on
// the encryptor frame of qmx::Encryptor. Blocks are read and written as two
// big-endian 32-bit words. A decryptor is built with its P-array reversed, so the
// one block routine serves both directions.
//
// The derived subkeys are as secret as the key: they are never shown, and they are
// wiped when the cipher dies.
#pragma once

#include <cstdint>

#include "base/object/EncryptionKey.h"
#include "engine/storage/crypto/Encryptor.h"

namespace qmx
{

class Blowfish : public Encryptor
{
public:
    static constexpr uint32_t kPCount = 18;
    static constexpr uint32_t kSCount = 1024;
    // The published initial P-array and S-boxes: the fractional hexadecimal digits
    // of pi, in 32-bit words.
    static const uint32_t p_init[kPCount];
    static const uint32_t s_init[kSCount];

    // The key schedule over the key's bytes, taken cyclically (bytes past the 72nd
    // change nothing). A key without bytes throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER.
    Blowfish(const EncryptionKey& key, EDirection direction);
    ~Blowfish() override;

    // True for another Blowfish cipher with the same subkeys in the same order: an
    // encryptor and a decryptor of one key are not equal.
    bool IsEqual(const I_Encryptor* other) const override;
    void DoProcessBlock(uint8_t* block) const override;
    void DoProcessBlock(const uint8_t* input, uint8_t* output) const override;
    uint32_t BlockSize() const override { return 8; }

private:
    uint32_t F(uint32_t x) const;
    void Encipher(uint32_t& left, uint32_t& right) const;

    uint32_t mP[kPCount];
    uint32_t mS[kSCount]; // the four boxes of 256 words one after another
};

class BlowfishEncryptor : public Blowfish
{
public:
    explicit BlowfishEncryptor(const EncryptionKey& key) : Blowfish(key, kEncrypt) {}
};

class BlowfishDecryptor : public Blowfish
{
public:
    explicit BlowfishDecryptor(const EncryptionKey& key) : Blowfish(key, kDecrypt) {}
};

// An encryptor for kEncrypt, a decryptor for any other direction. The key must
// hold at least one byte.
smart_ptr<I_Encryptor> CreateBlowFish(const smart_ptr<EncryptionKey>& key, I_Encryptor::EDirection direction);

} // namespace qmx
