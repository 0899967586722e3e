// The text importer's tokenizer over files that put texts, escapes, delimiters and
// multi-byte characters across the 4096-byte pieces in which the file is read.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "engine/exchange/ImporterText_Lexer.h"
#include "tests/engine/exchange/TextExchangeTestKit.h"

namespace qmx
{
namespace
{

// Taken from the lexer, so the case lengths move with the piece size.
constexpr uint32_t kChunk = ImporterText_Lexer::kChunkBytes;

// Turns a file's tokens into short strings, so that a whole token sequence can be compared in one
// expectation.
class ImporterTextLexerTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // The tokens of the bytes: "T:<text>" (UTF-8), "N" for the NULL marker, "F",
    // "R", and "E:<pending text>" at the end.
    std::vector<std::string> Tokens(const std::string& bytes, const char* encoding, const char* field = ",",
                                    const char* record = "\r\n")
    {
        const std::string path = mFolder.get_Path() + "/lex.txt";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the lexer opens the file. Each call overwrites the previous content.
        std::ofstream(path, std::ios::binary) << bytes;
        ImporterText_Lexer lexer;
        lexer.put_Encoding(encoding);
        lexer.put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        lexer.Reset();
        lexer.put_ColDelimiter(test::FromUtf8(field).c_str());
        lexer.put_RecDelimiter(test::FromUtf8(record).c_str());
        std::vector<std::string> tokens;
        for (;;)
        {
            const ImporterText_Lexer::EToken kind = lexer.NextToken();
            // Read for every kind, because the end token carries text too. The explicit length
            // keeps zero bytes, and the conversion copies the text before the next NextToken call.
            const std::string text =
                test::Utf8Of(String(lexer.get_TokenTextU(), static_cast<int32_t>(lexer.get_TokenTextLen())));
            if (kind == ImporterText_Lexer::kTokenText)
                tokens.push_back(lexer.get_TokenIsNull() ? "N" : "T:" + text);
            else if (kind == ImporterText_Lexer::kTokenFieldDelimiter)
                tokens.push_back("F");
            else if (kind == ImporterText_Lexer::kTokenRecordDelimiter)
                tokens.push_back("R");
            else
            {
                // The text after the last delimiter arrives with the end token: a file ending in
                // "\r\nx" gives "R" and then "E:x", one ending in "\r\n" gives "E:". This is the
                // only way out of the loop.
                tokens.push_back("E:" + text);
                break;
            }
        }
        return tokens;
    }

    test::ScratchFolder mFolder{"lexer"};
};

TEST_F(ImporterTextLexerTest, TextsAcrossPieceBoundariesAreReadWhole)
{
    // With 4096-byte pieces this fills offsets 0 to 4092. The comma falls on 4093, the opening
    // quotation mark on 4094 and 'a' on 4095, so 'b' begins the next piece inside the quoted text.
    const std::string filler(kChunk - 3, 'f');
    const std::string big(3 * kChunk, 'g');
    const struct
    {
        std::string name;
        // Lengths are chosen to cut a sequence in two. After kChunk - 1 letters, '\r' is the last
        // byte of the first piece and '\n' the first of the second; a quotation mark plus kChunk -
        // 2 letters puts the backslash or the first of two doubled marks on that last byte.
        std::string bytes;
        // An empty column without quotes gives no text token, only its delimiter, while a quoted
        // empty one gives "T:". So NULL,,"", becomes N, F, F, T:, F.
        std::vector<std::string> tokens;
    } cases[] = {
        {"quoted text across the boundary", filler + ",\"ab\"\"c,d\"\r\n",
         {"T:" + filler, "F", "T:ab\"c,d", "R", "E:"}},
        {"record delimiter split", std::string(kChunk - 1, 'h') + "\r\nx",
         {"T:" + std::string(kChunk - 1, 'h'), "R", "E:x"}},
        {"doubled quotation mark split", "\"" + std::string(kChunk - 2, 'i') + "\"\"\"",
         {"E:" + std::string(kChunk - 2, 'i') + "\""}},
        {"backslash escape split", "\"" + std::string(kChunk - 2, 'j') + "\\\"k\"",
         {"E:" + std::string(kChunk - 2, 'j') + "\"k"}},
        {"three-byte character split", std::string(kChunk - 1, 'e') + "\xE2\x82\xAC,z",
         {"T:" + std::string(kChunk - 1, 'e') + "\xE2\x82\xAC", "F", "E:z"}},
        {"text longer than a piece", big + ",\"" + big + "\"\r\n", {"T:" + big, "F", "T:" + big, "R", "E:"}},
        {"zero byte is text", std::string("a\0b,c", 5), {"T:" + std::string("a\0b", 3), "F", "E:c"}},
        {"NULL marker and empty columns", "NULL,,\"\",\r\n", {"N", "F", "F", "T:", "F", "R", "E:"}},
        {"open quotation runs to the end", "\"a,b\r\nc", {"E:a,b\r\nc"}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.tokens, Tokens(item.bytes, "UTF-8"));
    }
}

// Delimiters of several characters must match as a whole. In the UTF-16 case the seven bytes are
// three units, U+65E5, a comma and 'x', plus a lone '!' that cannot form a unit. The length is
// passed explicitly because the literal contains zero bytes.
TEST_F(ImporterTextLexerTest, LongDelimitersAndUtf16Units)
{
    EXPECT_EQ((std::vector<std::string>{"T:a", "F", "T:b", "R", "T:c", "F", "E:"}),
              Tokens("a<=>b<end>c<=>", "UTF-8", "<=>", "<end>"));
    // Little-endian UTF-16 without a converter; an odd last byte is kept as U+FFFD.
    EXPECT_EQ((std::vector<std::string>{"T:\xE6\x97\xA5", "F", "E:x\xEF\xBF\xBD"}),
              Tokens(std::string("\xE5\x65,\0x\0!", 7), "UTF-16"));
}

} // namespace
} // namespace qmx
