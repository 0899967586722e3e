/*
 * Holds one heap copy of a key from construction to destruction, where the bytes are wiped and
 * then released through a replaceable function pointer.
 */
#include "base/object/EncryptionKey.h"

#include <cstring>
#include <string.h>

#include "base/errors/xException.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;

void FreeKeyBytes(uint8_t* bytes, uint32_t)
{
    delete[] bytes;
}
} // namespace

namespace internal
{
void (*pFreeKeyBytes)(uint8_t* bytes, uint32_t length) = FreeKeyBytes;
} // namespace internal

EncryptionKey::EncryptionKey(const uint8_t* key, uint32_t length) : mKey(nullptr), mLength(length)
{
    // Checked before the allocation, so a throw leaves nothing to free; a null key of length 0
    // passes.
    if (!key && length > 0)
        throw xInternalError(kErrInternalInvalidParameter);
    mKey = new uint8_t[length];
    // memcpy must not be given a null pointer, even for zero bytes.
    if (length > 0)
        std::memcpy(mKey, key, length);
}

EncryptionKey::~EncryptionKey()
{
    // explicit_bzero is a write that the compiler may not drop although the bytes
    // are never read again.
    explicit_bzero(mKey, mLength);
    internal::pFreeKeyBytes(mKey, mLength);
}

const INTERFACE_ITEM* EncryptionKey::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

String EncryptionKey::ToString() const
{
    String text;
    if (mLength == 0)
        return text;
    // A larger length would not fit the signed 32-bit count used below.
    if (mLength > INT32_MAX)
        throw xInternalError(kErrInternalInvalidParameter);
    const int32_t length = static_cast<int32_t>(mLength);
    UChar* units = text.getBuffer(length);
    for (int32_t i = 0; i < length; ++i)
        units[i] = static_cast<UChar>(static_cast<int16_t>(static_cast<int8_t>(mKey[i])));
    text.releaseBuffer(length);
    return text;
}

} // namespace qmx
