/*
 * Gives block ciphers a common frame over the DoProcessBlock and BlockSize of the subclass:
 * processing of whole buffers, and a hex text made by encrypting a fixed plaintext.
 * CreateEncryptor accepts Blowfish alone and answers null for another type or for a missing or
 * empty key.
 */
#include "engine/storage/crypto/Encryptor.h"

#include "engine/storage/crypto/Blowfish.h"

namespace qmx
{

namespace
{

// The plaintext behind every example text. Stored key-check texts were made from
// these bytes: they never change.
constexpr uint8_t kExamplePlaintext[8] = {'Z', 'K', 'e', 'y', 'T', 'e', 's', 't'};
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

Encryptor::Encryptor(EDirection direction) : mDirection(direction) {}

Encryptor::~Encryptor() = default;

const INTERFACE_ITEM* Encryptor::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

// Works in place. A tail shorter than a block stays unchanged: of 20 bytes with 8-byte blocks, 16
// are processed. The subtraction cannot wrap, since done grows only by a block that still fits.
void Encryptor::ProcessBlock(uint8_t* data, uint32_t length) const
{
    const uint32_t size = BlockSize();
    for (uint32_t done = 0; length - done >= size; done += size)
        DoProcessBlock(data + done);
}

const char* Encryptor::GetExampleString() const
{
    if (mDirection != kEncrypt)
        return nullptr;
    // Built on the first call and kept; the encryptor owns the text. An 8-byte block gives 16
    // digits, high half first, so 0x3A becomes "3A".
    if (!mExample)
    {
        const uint32_t size = BlockSize();
        std::unique_ptr<uint8_t[]> block(new uint8_t[size]());
        for (uint32_t i = 0; i < size; ++i)
            block[i] = kExamplePlaintext[i % sizeof kExamplePlaintext];
        ProcessBlock(block.get(), size);
        std::unique_ptr<char[]> text(new char[2 * size + 1]);
        for (uint32_t i = 0; i < size; ++i)
        {
            text[2 * i] = kHexDigits[block[i] >> 4];
            text[2 * i + 1] = kHexDigits[block[i] & 0x0F];
        }
        text[2 * size] = '\0';
        mExample = std::move(text);
    }
    return mExample.get();
}

smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, const smart_ptr<EncryptionKey>& key,
                                       I_Encryptor::EDirection direction)
{
    if (type != kEncryptorBlowfish || !key || key->get_Length() == 0)
        return nullptr;
    return CreateBlowFish(key, direction);
}

} // namespace qmx
