/*
 * Checks CreateEncryptor, which picks an implementation by type and direction, and the behaviour
 * of the objects it returns. A request it cannot serve is answered with null, so the result has to
 * be tested before use. Equality and the example text both depend on the key, which lets two
 * encryptors be compared without access to the key itself.
 */
#include "engine/storage/crypto/Encryptor.h"

#include <cctype>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/crypto/Blowfish.h"

namespace qmx
{
namespace
{

smart_ptr<EncryptionKey> Key(const std::vector<uint8_t>& bytes)
{
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

const std::vector<uint8_t> kKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

TEST(CreateEncryptor, MakesBlowfishOnlyForItsTypeAndARealKey)
{
    const smart_ptr<EncryptionKey> key = Key(kKey);
    EXPECT_EQ(nullptr, CreateEncryptor(static_cast<EncryptorTypes>(2), key, I_Encryptor::kEncrypt));
    // A null key and a key of no bytes give null here, whereas CreateBlowFish raises an error for
    // both.
    EXPECT_EQ(nullptr, CreateEncryptor(kEncryptorBlowfish, nullptr, I_Encryptor::kEncrypt));
    EXPECT_EQ(nullptr, CreateEncryptor(kEncryptorBlowfish, Key({}), I_Encryptor::kEncrypt));

    const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    const smart_ptr<I_Encryptor> decryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt);
    EXPECT_NE(nullptr, dynamic_cast<BlowfishEncryptor*>(encryptor.get()));
    EXPECT_NE(nullptr, dynamic_cast<BlowfishDecryptor*>(decryptor.get()));
    EXPECT_EQ(encryptor.get(), encryptor->QueryInterface(IID_I_Unknown));
}

TEST(CreateEncryptor, EqualityFollowsTheSubkeysAndTheirOrder)
{
    const smart_ptr<EncryptionKey> key = Key(kKey);
    const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    EXPECT_TRUE(encryptor->IsEqual(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt).get()));
    // Blowfish decrypts with the same subkeys in reverse order, so an equal key is not enough for
    // equality: the direction has to match too.
    EXPECT_FALSE(encryptor->IsEqual(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt).get()));
    EXPECT_FALSE(encryptor->IsEqual(nullptr));
}

TEST(CreateEncryptor, ExampleTextIsAStableHexKeyCheck)
{
    const smart_ptr<EncryptionKey> key = Key(kKey);
    const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    const char* text = encryptor->GetExampleString();
    ASSERT_NE(nullptr, text);
    // Two hex digits stand for one byte, so the 16 characters agree with the length of 8 that
    // GetExampleLength gives below.
    ASSERT_EQ(16u, std::strlen(text));
    for (const char* c = text; *c; ++c)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(*c)) || (*c >= 'A' && *c <= 'F')) << text;
    // This compares pointers, not characters: a second call has to return the same buffer, so the
    // text fetched earlier remains usable.
    EXPECT_EQ(text, encryptor->GetExampleString());
    EXPECT_EQ(8u, encryptor->GetExampleLength());

    const smart_ptr<I_Encryptor> same = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    EXPECT_STREQ(text, same->GetExampleString());
    const smart_ptr<I_Encryptor> other = CreateEncryptor(kEncryptorBlowfish, Key({1, 2, 3}), I_Encryptor::kEncrypt);
    EXPECT_STRNE(text, other->GetExampleString());
    EXPECT_EQ(nullptr, CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt)->GetExampleString());
}

} // namespace
} // namespace qmx
