/*
 * Enciphers or deciphers the leading part of a text under a key taken from the second argument.
 * Both directions share one template, whose parameter chooses the display name and the cipher's
 * mode. BuildValue turns the two texts into bytes, transforms whole blocks in place and joins the
 * bytes back into 16-bit units.
 */
#include "engine/expr/functions/ENode_Func_Cipher.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/object/EncryptionKey.h"
#include "engine/expr/functions/ArgumentTexts.h"
#include "engine/storage/crypto/Encryptor.h"

namespace qmx
{

namespace
{

constexpr uint32_t kBlockBytes = 8;

// The text's units as bytes, each unit's low byte first.
std::vector<uint8_t> BytesOf(const std::u16string& text)
{
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The unit 0x0416 becomes the bytes 0x16, 0x04; BuildValue must join the pairs in the same
        // order.
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return bytes;
}

} // namespace

template <int Direction> ENode_Func_Cipher<Direction>::ENode_Func_Cipher()
{
    InitInfo();
}

template <int Direction>
ENode_Func_Cipher<Direction>::ENode_Func_Cipher(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& key)
    : ENode_Func_String(text, key)
{
    InitInfo();
}

template <int Direction> void ENode_Func_Cipher<Direction>::InitInfo()
{
    ENode_Func::InitInfo(Direction == 0 ? "ENCODE" : "DECODE", 2, 2);
}

template <int Direction> bool ENode_Func_Cipher<Direction>::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    const smart_ptr<I_ENode> textNode = get_Child(1);
    const smart_ptr<I_ENode> keyNode = get_Child(2);
    std::u16string text;
    std::u16string keyText;
    // The region is measured on the whole text, so it is always read whole.
    if (!textNode || !ReadArgumentText(*textNode, recId, -1, text))
        return false;
    if (!keyNode || !ReadArgumentText(*keyNode, recId, -1, keyText))
        return false;
    std::vector<uint8_t> keyBytes = BytesOf(keyText);
    // The size passed is the number of units, half the number of bytes. Another size would make
    // another key, and texts enciphered before could no longer be deciphered.
    const smart_ptr<EncryptionKey> key(new EncryptionKey(keyBytes.data(), static_cast<uint32_t>(keyText.size())));
    std::fill(keyBytes.begin(), keyBytes.end(), uint8_t{0});
    const smart_ptr<I_Encryptor> cipher =
        CreateEncryptor(kEncryptorBlowfish, key,
                        Direction == 0 ? I_Encryptor::kEncrypt : I_Encryptor::kDecrypt);
    if (!cipher)
        return false;
    std::vector<uint8_t> bytes = BytesOf(text);
    // The integer division rounds down: 20 units give 16 bytes, which are the first 8 units, and 7
    // units give 0.
    const uint32_t region = static_cast<uint32_t>(text.size()) / kBlockBytes * kBlockBytes;
    cipher->ProcessBlock(bytes.data(), region);
    value.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        value[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

// The template's bodies live here, so users of the header link against these two instantiations.
template class ENode_Func_Cipher<0>;
template class ENode_Func_Cipher<1>;

} // namespace qmx
