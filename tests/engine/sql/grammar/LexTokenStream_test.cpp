/*
 * Feeds texts to LexTokenStream and compares the tokens it hands out by type number, text and,
 * where it matters, line and column. Drain pulls tokens until the end of input and lets a scan
 * error pass to the caller. The ScannerTest fixture also watches the echo stream and the warning
 * counter, which outlive a single scan and so must be cleared or measured before it. The later
 * tests cover resets after failures, the limit on text length and the growth of the buffers.
 */
#include "engine/sql/grammar/LexTokenStream.h"

#include <antlr/CommonToken.hpp>
#include <antlr/TokenStreamIOException.hpp>

#include <cctype>
#include <cstdint>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"

namespace qmx
{
namespace zsql
{
namespace
{

struct Scanned
{
    int type;
    std::string text;
    int line = 0;
    int column = 0;

    // Positions take no part in equality, so a table may leave them out; tests that care compare
    // line and column separately.
    bool operator==(const Scanned& other) const { return type == other.type && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const Scanned& token)
{
    return out << "(" << token.type << ", \"" << token.text << "\" at " << token.line << ":" << token.column << ")";
}

// The tokens of `stream` up to the end of input (not included).
std::vector<Scanned> Drain(LexTokenStream& stream)
{
    std::vector<Scanned> tokens;
    for (;;)
    {
        const antlr::RefToken token = stream.nextToken();
        if (token->getType() == antlr::Token::EOF_TYPE)
            return tokens;
        tokens.push_back({token->getType(), token->getText(), token->getLine(), token->getColumn()});
    }
}

struct ScanCase
{
    std::string text;
    std::vector<Scanned> tokens;
};

// Warnings are counted whatever the mode; the mode only decides whether the log file
// is written, which these tests leave alone.
class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Each text gets its own stream, so no line count or open quote carries over. mEcho does
    // collect across calls, and a test that compares it must empty it first.
    std::vector<Scanned> Scan(const std::string& text)
    {
        std::istringstream in(text);
        LexTokenStream stream(in);
        stream.put_Echo(&mEcho);
        return Drain(stream);
    }

    void ExpectScans(const std::vector<ScanCase>& cases)
    {
        for (const ScanCase& c : cases)
            EXPECT_EQ(c.tokens, Scan(c.text)) << "text: " << c.text;
    }

    // The counter is global, so a test compares the difference around a scan and not the value
    // itself.
    int64_t Warnings() const { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }

    std::ostringstream mEcho;
    int32_t mSavedMode = 1;
};

TEST_F(ScannerTest, WordsNumbersAndOperatorsScanToTheirTypes)
{
    // The longest match wins: "*=*" is one operator, while a blank splits "*= =*" into two. A
    // number takes one point at most, so "1.2.3" becomes 1.2 and .3, and a leading point needs a
    // digit after it, which ".e5" lacks. There is no hexadecimal form: "0x1F" is the number 0 and
    // the word x1F. An exponent may lack digits, which leaves the plus of "1e+" as a token of its
    // own.
    const std::vector<ScanCase> cases = {
        {"SeLeCt", {{233, "SeLeCt"}}},
        {"selected", {{95, "selected"}}},
        {"select_1", {{95, "select_1"}}},
        {"int4", {{95, "int4"}}},
        {"x", {{98, "x"}}},
        {"X", {{98, "X"}}},
        {"x1", {{95, "x1"}}},
        {"@@v", {{95, "@@v"}}},
        {"_", {{95, "_"}}},
        {"@", {{95, "@"}}},
        {"007", {{101, "007"}}},
        {"1.2.3", {{102, "1.2"}, {102, ".3"}}},
        {"0x1F", {{101, "0"}, {95, "x1F"}}},
        {"1e+", {{102, "1e"}, {99, "+"}}},
        {"1E-3 1.5e10", {{102, "1E-3"}, {102, "1.5e10"}}},
        {"5.", {{102, "5."}}},
        {".5", {{102, ".5"}}},
        {".e5", {{160, "."}, {95, "e5"}}},
        {"*=*", {{244, "*=*"}}},
        {"*= =*", {{242, "*="}, {243, "=*"}}},
        {":=", {{336, ":="}}},
        {"**", {{226, "**"}}},
        {"||", {{205, "||"}}},
        {"->", {{161, "->"}}},
        {"!=", {{237, "!="}}},
        {"<> <= >= << >>", {{236, "<>"}, {240, "<="}, {241, ">="}, {203, "<<"}, {204, ">>"}}},
        {"{}", {{451, "{"}, {452, "}"}}},
        {"a.b(c,?);",
         {{95, "a"}, {160, "."}, {95, "b"}, {110, "("}, {95, "c"}, {137, ","}, {159, "?"}, {111, ")"}, {90, ";"}}},
    };
    ExpectScans(cases);
}

TEST_F(ScannerTest, CommentsAndBlanksProduceNoToken)
{
    // An opening mark without its close is no comment: the text falls back to operators, "/" and
    // "*", or "/" and "**" when two stars follow. The blank in "- -" keeps two minus signs from
    // opening a line comment.
    const std::vector<ScanCase> cases = {
        {"a--b", {{95, "a"}}},
        {"a//b\nc", {{95, "a"}, {95, "c"}}},
        {"a - -b", {{95, "a"}, {100, "-"}, {100, "-"}, {95, "b"}}},
        {"/** c **/y", {{95, "y"}}},
        {"/**/y", {{95, "y"}}},
        {"a/*b", {{95, "a"}, {206, "/"}, {165, "*"}, {95, "b"}}},
        {"a/**b", {{95, "a"}, {206, "/"}, {226, "**"}, {95, "b"}}},
        {"\t a \f", {{95, "a"}}},
        // With lines ended by CR alone a line comment runs to the next LF or the end.
        {"a\r--c\rb\rc", {{95, "a"}}},
    };
    ExpectScans(cases);
}

TEST_F(ScannerTest, LineEndsAreCountedOutsideCommentsAndLiterals)
{
    struct Case
    {
        const char* text;
        int line; // of the last token, b
    } cases[] = {
        {"a\r--c\rx\rc\nb", 3}, // the CRs inside the comment are not line ends
        {"a\n\rb", 3},          // LF then CR: two line ends
        {"a\r\nb", 2},          {"a\rb", 2}, {"/*\n\n*/b", 1}, {"'x\ny' b", 1}, {"\"x\ny\" b", 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<Scanned> tokens = Scan(c.text);
        ASSERT_FALSE(tokens.empty()) << c.text;
        EXPECT_EQ("b", tokens.back().text) << c.text;
        EXPECT_EQ(c.line, tokens.back().line) << c.text;
    }
}

// Single quotes know backslash escapes, while in double quotes the backslash is plain text. A
// doubled quote or backtick inside its own form stands for one, and a quoted keyword such as
// [select] is a name, type 95.
TEST_F(ScannerTest, QuotedFormsCollectTheirText)
{
    // An octal escape takes up to three digits and keeps the low byte: \101 is 65, the letter A;
    // \1234 is \123, or 0x53, followed by the character 4; \777 is 511 and leaves 0xFF. A
    // character without a meaning as an escape stands for itself, and case counts: \t is a tab but
    // \T is T. The last text is built with its length so that the NUL inside belongs to it.
    const std::vector<ScanCase> cases = {
        {"'it''s'", {{97, "it's"}}},
        {"'\\101\\tq\\q'", {{97, "\x41\x09\x71\x71"}}},
        {"'\\1234'", {{97, "\x53\x34"}}},
        {"'\\777'", {{97, "\xFF"}}},
        {"'\\n\\b\\f\\r\\T\\8\\''",
         {{97, "\x0A\x08\x0C\x0D"
               "T8'"}}},
        {"''", {{97, ""}}},
        {"'a\nb'", {{97, "a\nb"}}},
        {"\"a\"\"b\"", {{95, "a\"b"}}},
        {"`a``b`", {{95, "a`b"}}},
        {"\"a\\b\"", {{95, "a\\b"}}},
        {"[a[b]", {{95, "a[b"}}},
        {"[select]", {{95, "select"}}},
        {"\"\"", {{95, ""}}},
        {"x'41'", {{98, "x"}, {97, "41"}}},
        {std::string("'ab\0cd' e", 9), {{97, "ab"}, {95, "e"}}},
    };
    ExpectScans(cases);
}

TEST_F(ScannerTest, StrayBytesAreEchoedSkippedAndWarnedAbout)
{
    // A run of adjacent stray bytes costs one warning: the two bytes of the accented letter count
    // once, while the eight signs set apart by blanks count eight times. The same two bytes inside
    // a literal are text and cost nothing.
    struct Case
    {
        std::string text;
        std::vector<Scanned> tokens;
        std::string echo;
        int64_t warnings;
    } cases[] = {
        {"[a]]", {{95, "a"}}, "]", 1},
        {"caf\xC3\xA9", {{95, "caf"}}, "\xC3\xA9", 1},
        {"a # $ & ^ ~ ! | \\ b", {{95, "a"}, {95, "b"}}, "#$&^~!|\\", 8},
        {std::string("a\0\x0B"
                     "b",
                     4),
         {{95, "a"}, {95, "b"}},
         std::string("\0\x0B", 2),
         1},
        {"'caf\xC3\xA9'", {{97, "caf\xC3\xA9"}}, "", 0},
    };
    for (const Case& c : cases)
    {
        mEcho.str("");
        const int64_t before = Warnings();
        EXPECT_EQ(c.tokens, Scan(c.text)) << c.text;
        EXPECT_EQ(c.echo, mEcho.str()) << c.text;
        EXPECT_EQ(c.warnings, Warnings() - before) << c.text;
    }
}

TEST_F(ScannerTest, WithoutAnEchoStreamStrayBytesGoNowhere)
{
    std::istringstream in("a # b");
    LexTokenStream stream(in);
    // Flex's default action writes unmatched bytes to standard output, so the capture shows that
    // this does not happen here.
    testing::internal::CaptureStdout();
    const std::vector<Scanned> tokens = Drain(stream);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<Scanned>{{95, "a"}, {95, "b"}}), tokens);
}

TEST_F(ScannerTest, LongTokensAndLongTextsScanAcrossBufferRefills)
{
    const std::string literal(20000, 'z');
    EXPECT_EQ((std::vector<Scanned>{{97, literal}, {101, "1"}}), Scan("'" + literal + "' 1"));
    const std::string escaped = "a''b\\n" + std::string(70, 'c') + "\\101" + literal;
    EXPECT_EQ((std::vector<Scanned>{{97, "a'b\n" + std::string(70, 'c') + "A" + literal}}), Scan("'" + escaped + "'"));

    const std::string name(20000, 'n');
    for (const char* quotes : {"[]", "\"\"", "``"})
        EXPECT_EQ((std::vector<Scanned>{{95, name}}), Scan(quotes[0] + name + quotes[1])) << quotes;

    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "abc ";
    const std::vector<Scanned> tokens = Scan(text);
    ASSERT_EQ(10000u, tokens.size());
    EXPECT_EQ((Scanned{95, "abc"}), tokens.back());
    EXPECT_EQ(1, tokens.back().line);
    // The last word starts after 9999 words of four bytes, 39996 in all, hence column 39997.
    EXPECT_EQ(39997, tokens.back().column);

    const std::string comment = "/*" + std::string(40000, '*') + "*/y";
    EXPECT_EQ((std::vector<Scanned>{{95, "y"}}), Scan(comment));
}

// Every keyword of the vocabulary scans to its own type in lower and upper case, so
// the scanner's keyword rules and the token table hold the same 323 words.
TEST_F(ScannerTest, EveryKeywordOfTheTableScansToItsType)
{
    std::istringstream empty("");
    LexTokenStream stream(empty);
    ZSQL_Parser parser(stream);
    const char* const* names = parser.getTokenNames();
    int keywords = 0;
    for (int type = 90; type < parser.getNumTokens(); ++type)
    {
        const std::string name = names[type];
        // Keywords stand in the table in double quotes; entries without them are other token types
        // and are skipped.
        if (name.empty() || name[0] != '"')
            continue;
        ++keywords;
        const std::string word = name.substr(1, name.size() - 2);
        std::string upper = word;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The third form adds an underscore and must come out as one plain name, so a keyword is
        // not recognised at the front of a longer word.
        EXPECT_EQ((std::vector<Scanned>{{type, word}, {type, upper}, {95, word + "_"}}),
                  Scan(word + " " + upper + " " + word + "_"));
    }
    EXPECT_EQ(323, keywords);
}

TEST(LexTokenStreamTest, AnEmptyTextGivesEofAtLineOneOnEveryCall)
{
    std::istringstream in("");
    LexTokenStream stream(in);
    // The second call shows that reading past the end repeats the end token and does not fail.
    for (int call = 0; call < 2; ++call)
    {
        const antlr::RefToken token = stream.nextToken();
        EXPECT_EQ(1, token->getType());
        EXPECT_EQ("EOF", token->getText());
        EXPECT_EQ(1, token->getLine());
    }
}

TEST(LexTokenStreamTest, TokensCarryLineAndColumn)
{
    struct Case
    {
        const char* text;
        // Columns count from 1, and a quoted form begins at its opening mark: in "y 'ab' [c]" the
        // literal is at 3 and the name at 8.
        std::vector<Scanned> tokens; // with line and column
    } cases[] = {
        {"SELECT 1", {{233, "SELECT", 1, 1}, {101, "1", 1, 8}}},
        {"a\r\nb", {{95, "a", 1, 1}, {95, "b", 2, 1}}},
        {"a\n  b", {{95, "a", 1, 1}, {95, "b", 2, 3}}},
        {"y 'ab' [c]", {{95, "y", 1, 1}, {97, "ab", 1, 3}, {95, "c", 1, 8}}},
        // The literal's line end is not counted: d is on line 1, column 8.
        {"'a\nbc' d", {{97, "a\nbc", 1, 1}, {95, "d", 1, 8}}},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.text);
        LexTokenStream stream(in);
        const std::vector<Scanned> tokens = Drain(stream);
        ASSERT_EQ(c.tokens.size(), tokens.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i)
        {
            EXPECT_EQ(c.tokens[i], tokens[i]) << c.text;
            EXPECT_EQ(c.tokens[i].line, tokens[i].line) << c.text << " token " << i;
            EXPECT_EQ(c.tokens[i].column, tokens[i].column) << c.text << " token " << i;
        }
    }
}

TEST(LexTokenStreamTest, AnUnclosedQuotedFormFailsAndAResetStartsClean)
{
    for (const char* text : {"'", "[", "\"", "`", "SELECT 'abc", "'abc\\", "[a"})
    {
        std::istringstream in(text);
        LexTokenStream stream(in);
        try
        {
            Drain(stream);
            ADD_FAILURE() << "no error for " << text;
        }
        catch (const antlr::TokenStreamIOException& ex)
        {
            EXPECT_EQ("", ex.getMessage()) << text;
        }
        // Without a full reset the scanner would still be inside the quoted form and take SELECT 1
        // as more of its text.
        std::istringstream next("SELECT 1");
        stream.reset(next);
        EXPECT_EQ((std::vector<Scanned>{{233, "SELECT", 1, 1}, {101, "1", 1, 8}}), Drain(stream)) << text;
    }
}

TEST(LexTokenStreamTest, AResetStartsOverAtLineOne)
{
    std::istringstream first("a\n\nb");
    LexTokenStream stream(first);
    Drain(stream);
    std::istringstream second("c");
    stream.reset(second);
    const antlr::RefToken token = stream.nextToken();
    EXPECT_EQ("c", token->getText());
    EXPECT_EQ(1, token->getLine());
    EXPECT_EQ(1, token->getColumn());
}

// Serves its bytes once, then fails as a device would: the reading stream turns bad.
class FailingBuffer : public std::streambuf
{
public:
    explicit FailingBuffer(std::string bytes) : mBytes(std::move(bytes)) {}

protected:
    // The first call hands over the whole text. The second throws, which the istream reading the
    // buffer catches and turns into its bad state, so the scanner meets a failed stream and not
    // this exception.
    int_type underflow() override
    {
        if (mServed)
            throw std::ios_base::failure("device lost");
        mServed = true;
        setg(&mBytes[0], &mBytes[0], &mBytes[0] + mBytes.size());
        return traits_type::to_int_type(mBytes[0]);
    }

private:
    std::string mBytes;
    bool mServed = false;
};

TEST(LexTokenStreamTest, AnInputStreamThatGoesBadFailsTheScanNotTheProcess)
{
    FailingBuffer buffer("SELECT x");
    std::istream failing(&buffer);
    LexTokenStream stream(failing);
    try
    {
        Drain(stream);
        FAIL() << "the failure of the input stream went unnoticed";
    }
    catch (const antlr::TokenStreamIOException& ex)
    {
        EXPECT_EQ("input in flex scanner failed", ex.getMessage());
    }
    std::istringstream next("SELECT 1");
    stream.reset(next);
    EXPECT_EQ((std::vector<Scanned>{{233, "SELECT"}, {101, "1"}}), Drain(stream));
}

// A text held in memory whose reads the scanner's input makes are counted.
class CountingBuffer : public std::stringbuf
{
public:
    explicit CountingBuffer(const std::string& text) : std::stringbuf(text, std::ios::in) {}

    int32_t reads = 0;

protected:
    // Block reads of the istream arrive here, one call for each, so the count includes reads that
    // find nothing more.
    std::streamsize xsgetn(char* bytes, std::streamsize count) override
    {
        ++reads;
        return std::stringbuf::xsgetn(bytes, count);
    }
};

// Flex scans the token in progress again from its first byte after every read, so a
// long word, number or comment must take a read per doubling of the buffer, not one
// per block of the text (a 1 MiB token in blocks of 8 KiB would be 128 reads and as
// many rescans). Quoted forms are matched in short pieces and never hold a read up.
TEST(LexTokenStreamTest, ALongTokenIsReadInAFewReadsThatGrowWithTheBuffer)
{
    const std::string body(1 << 20, 'w');
    struct Case
    {
        std::string text;
        Scanned token;
    } cases[] = {{body, {95, body}},
                 {std::string(1 << 20, '7'), {101, std::string(1 << 20, '7')}},
                 {"/*" + body + "*/", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 3));
        CountingBuffer buffer(c.text);
        std::istream in(&buffer);
        LexTokenStream stream(in);
        const std::vector<Scanned> tokens = Drain(stream);
        if (c.token.text.empty())
            EXPECT_TRUE(tokens.empty());
        else
            EXPECT_EQ(std::vector<Scanned>{c.token}, tokens);
        // If the reads doubled from 8 KiB, eight of them would hold 8 + 16 + ... + 1024 = 2040
        // KiB, more than the text needs; twelve leaves room for reads that find the end.
        EXPECT_LE(buffer.reads, 12);
    }
}

TEST(LexTokenStreamTest, ATextBeyondTheLimitFailsTheScanAndAResetCountsAfresh)
{
    // Eight characters up to the opening quote, 55 of text and the closing quote make 64, exactly
    // the limit.
    const std::string fits = "SELECT '" + std::string(55, 'x') + "'";
    ASSERT_EQ(64u, fits.size());
    std::istringstream first(fits);
    LexTokenStream stream(first, 64);
    EXPECT_EQ(2u, Drain(stream).size());

    // One blank more makes 65 bytes; it would yield no token, yet it counts towards the limit.
    std::istringstream longer(fits + " ");
    stream.reset(longer);
    try
    {
        Drain(stream);
        FAIL() << "a text beyond the limit scanned";
    }
    catch (const antlr::TokenStreamIOException& ex)
    {
        EXPECT_EQ("SQL text longer than 64 bytes", ex.getMessage());
    }
    std::istringstream next(fits);
    // Had the count run on from the failed text, this one would exceed the limit at once.
    stream.reset(next);
    EXPECT_EQ(2u, Drain(stream).size());
}

TEST(LexTokenStreamTest, TheLiteralBufferDoublesOnlyWhenATextDoesNotFit)
{
    // The buffer needs one byte more than the text: 127 characters fit in 128, 128 take 256, and
    // 1000 take 1024 after three doublings.
    struct Case
    {
        size_t length;
        size_t capacity;
    } cases[] = {{127, 128}, {128, 256}, {200, 256}, {256, 512}, {1000, 1024}};
    for (const Case& c : cases)
    {
        std::istringstream in("'" + std::string(c.length, 'q') + "'");
        LexTokenStream stream(in);
        EXPECT_EQ(128u, stream.get_LiteralCapacity());
        EXPECT_EQ(c.length, stream.nextToken()->getText().size());
        EXPECT_EQ(c.capacity, stream.get_LiteralCapacity()) << c.length;
    }
}

TEST(LexTokenStreamTest, RepeatedLongLiteralsReuseTheGrownBuffer)
{
    const std::string text = "'" + std::string(5000, 'q') + "' ";
    std::istringstream in("");
    LexTokenStream stream(in);
    for (int i = 0; i < 20; ++i)
    {
        std::istringstream next(text + text);
        stream.reset(next);
        EXPECT_EQ(2u, Drain(stream).size());
        // 5000 characters take the buffer from 128 through six doublings to 8192; later literals
        // and resets neither grow nor shrink it.
        EXPECT_EQ(8192u, stream.get_LiteralCapacity());
    }
}

TEST(LexTokenStreamTest, LiteralCapacityGrowthStopsBeforeOverflow)
{
    EXPECT_EQ(128u, LexTokenStream::GrowLiteralCapacity(128, 127));
    EXPECT_EQ(256u, LexTokenStream::GrowLiteralCapacity(128, 128));
    EXPECT_EQ(1024u, LexTokenStream::GrowLiteralCapacity(128, 1000));
    // The highest power of two that a size_t holds; doubling it would wrap to zero.
    const size_t top = SIZE_MAX / 2 + 1;
    EXPECT_THROW(LexTokenStream::GrowLiteralCapacity(top, top), antlr::TokenStreamIOException);
    // No capacity can exceed SIZE_MAX, so the growth has to fail and not loop on.
    EXPECT_THROW(LexTokenStream::GrowLiteralCapacity(128, SIZE_MAX), antlr::TokenStreamIOException);
}

} // namespace
} // namespace zsql
} // namespace qmx
