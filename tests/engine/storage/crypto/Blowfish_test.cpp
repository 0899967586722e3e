/*
 * Checks the Blowfish encryptor and decryptor against known results, then their handling of odd
 * lengths, long and short keys, and missing keys. FromHex turns hex text into bytes, Key wraps
 * bytes for CreateBlowFish, and the objects made there change a buffer in place through
 * ProcessBlock. The key schedule is observed through IsEqual, which holds for two objects whose
 * different keys lead to the same subkeys.
 */
#include "engine/storage/crypto/Blowfish.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

// Two digits make one byte, so "4EF9" gives 4E and F9. Testing hex[i] before hex[i + 1] keeps the
// loop from reading past the terminator; a lone last digit is dropped.
std::vector<uint8_t> FromHex(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

smart_ptr<EncryptionKey> Key(const std::vector<uint8_t>& bytes)
{
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

TEST(Blowfish, MeetsThePublishedTestVectors)
{
    struct Row
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Row rows[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        const smart_ptr<I_Encryptor> encryptor = CreateBlowFish(Key(FromHex(row.key)), I_Encryptor::kEncrypt);
        const smart_ptr<I_Encryptor> decryptor = CreateBlowFish(Key(FromHex(row.key)), I_Encryptor::kDecrypt);
        // One buffer goes through both objects: the decryptor receives the ciphertext just checked
        // and has to restore the plain text.
        std::vector<uint8_t> block = FromHex(row.plain);
        encryptor->ProcessBlock(block.data(), 8);
        EXPECT_EQ(FromHex(row.cipher), block);
        decryptor->ProcessBlock(block.data(), 8);
        EXPECT_EQ(FromHex(row.plain), block);
    }
}

TEST(Blowfish, ProcessesWholeBlocksOnlyAndRoundTrips)
{
    const smart_ptr<I_Encryptor> encryptor = CreateBlowFish(Key(FromHex("0123456789ABCDEF")), I_Encryptor::kEncrypt);
    const smart_ptr<I_Encryptor> decryptor = CreateBlowFish(Key(FromHex("0123456789ABCDEF")), I_Encryptor::kDecrypt);

    std::vector<uint8_t> data(20, 0x11);
    encryptor->ProcessBlock(data.data(), 20);
    // 20 bytes are two blocks of 8 and a rest of 4. The equal blocks give equal ciphertext, as no
    // block is chained to the one before, and the rest stays 11111111.
    EXPECT_EQ(FromHex("61F9C3802281B09661F9C3802281B09611111111"), data);
    decryptor->ProcessBlock(data.data(), 20);
    EXPECT_EQ(std::vector<uint8_t>(20, 0x11), data);

    // Fewer than 8 bytes make no block, so the buffer keeps its content; a null pointer is
    // accepted with length 0.
    std::vector<uint8_t> shortData(5, 0x11);
    encryptor->ProcessBlock(shortData.data(), 5);
    encryptor->ProcessBlock(nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(5, 0x11), shortData);

    const std::string text = test::Pattern(4096);
    std::vector<uint8_t> page(text.begin(), text.end());
    encryptor->ProcessBlock(page.data(), 4096);
    EXPECT_NE(std::vector<uint8_t>(text.begin(), text.end()), page);
    decryptor->ProcessBlock(page.data(), 4096);
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), page);
}

TEST(Blowfish, TakesKeyBytesCyclicallyUpToTheSeventySecond)
{
    // Blowfish mixes the key into 18 subkeys of 4 bytes, 72 bytes together. The byte 5A, repeated,
    // fills them just as 72 bytes of 5A do.
    const smart_ptr<I_Encryptor> single = CreateBlowFish(Key({0x5A}), I_Encryptor::kEncrypt);
    EXPECT_TRUE(single->IsEqual(CreateBlowFish(Key(std::vector<uint8_t>(72, 0x5A)), I_Encryptor::kEncrypt).get()));
    EXPECT_FALSE(single->IsEqual(CreateBlowFish(Key({0x5B}), I_Encryptor::kEncrypt).get()));

    std::vector<uint8_t> longKey(80, 0x21);
    const smart_ptr<I_Encryptor> first = CreateBlowFish(Key(longKey), I_Encryptor::kEncrypt);
    // Index 75 lies behind the 72 bytes used, so this change has no effect, while index 71 below
    // is the last byte that counts.
    longKey[75] = 0x7E;
    EXPECT_TRUE(first->IsEqual(CreateBlowFish(Key(longKey), I_Encryptor::kEncrypt).get()));
    longKey[71] = 0x7E;
    EXPECT_FALSE(first->IsEqual(CreateBlowFish(Key(longKey), I_Encryptor::kEncrypt).get()));
}

TEST(Blowfish, RefusesAKeyWithoutBytes)
{
    EXPECT_EQ(0x99513u, test::ErrorCodeOf([] { CreateBlowFish(Key({}), I_Encryptor::kEncrypt); }));
    EXPECT_EQ(0x99513u, test::ErrorCodeOf([] { CreateBlowFish(nullptr, I_Encryptor::kEncrypt); }));
}

} // namespace
} // namespace qmx
