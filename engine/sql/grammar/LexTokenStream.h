// LexTokenStream: the source of tokens for ZSQL_Parser. To the parser it is an
// antlr::TokenStream; privately it is the flex scanner of ZSQL_Scanner.l, whose rules
// are compiled into LexTokenStream::yylex (flex's yyclass) so that they reach the
// literal buffer, the line count and the positions kept here.
//
// Positions are byte offsets from the beginning of the text. A token's column is 1
// plus the bytes from the start of its line (the byte after the last line end
// outside quoted forms and block comments) to its first byte; a quoted form starts
// at its opening delimiter. Line ends inside a quoted form are not counted, so the
// token after a literal that spans lines keeps counting from the literal's line.
#pragma once

#include <antlr/TokenStream.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

// The generated scanner has included FlexLexer.h already, and a second inclusion
// there would declare yyFlexLexer twice.
#ifndef yyFlexLexerOnce
#include <FlexLexer.h>
#endif

namespace qmx
{
namespace zsql
{

class LexTokenStream : public antlr::TokenStream, private yyFlexLexer
{
public:
    // The most bytes of one text that the scanner reads (512 MiB). Flex counts its
    // buffer in int and doubles it until the longest token fits, so the limit keeps
    // the buffer at 1 GiB or less, where no doubling overflows.
    static constexpr std::size_t kTextLimit = std::size_t{1} << 29;

    // Reads `input`, which must outlive the stream or the next reset, up to
    // `textLimit` bytes of each text.
    explicit LexTokenStream(std::istream& input, std::size_t textLimit = kTextLimit);
    ~LexTokenStream() override;

    LexTokenStream(const LexTokenStream&) = delete;
    LexTokenStream& operator=(const LexTokenStream&) = delete;

    // Binds a new text: the scanner starts over in its initial condition at the
    // beginning of `input`, the literal buffer is emptied, the line is 1 and the text
    // limit counts from the new text's first byte. Also the way out of a failed scan.
    void reset(std::istream& input);

    // The next token (a SpannedToken) with its type, text, line, column and bytes.
    // After the end of input the EOF token (type 1, text "EOF") comes on every call.
    // Throws
    // antlr::TokenStreamIOException with an empty message for a quoted form that the
    // text does not close, with "SQL text longer than <limit> bytes" for a text beyond
    // the limit, and with the scanner's message for a fatal scanner failure (the input
    // stream went bad, memory ran out, a literal beyond any size).
    antlr::RefToken nextToken() override;

    // Stray bytes (those outside quotes that belong to no token) are copied here;
    // null, the default, drops them. Not owned.
    void put_Echo(std::ostream* echo) { mEcho = echo; }

    std::size_t get_LiteralCapacity() const { return mLiteralCapacity; }

    // The capacity that holds `needed` bytes plus a terminating NUL: `capacity`
    // doubled as often as that takes. Throws antlr::TokenStreamIOException when the
    // doubling would overflow.
    static std::size_t GrowLiteralCapacity(std::size_t capacity, std::size_t needed);

    // The byte that an escape "\c" stands for inside a string literal: b f n r t give
    // 08 0C 0A 0D 09, every other byte (upper case included) itself.
    static unsigned char unescape_single_char(unsigned char c);

private:
    // The scanner's rules (generated from ZSQL_Scanner.l).
    int yylex() override;
    // Empties the current input buffer (made on first use, remade when a failed
    // growth left it without storage) and enters the initial condition.
    void restartScanner(std::istream& input);

    // Flex's read, counted against the text limit.
    int LexerInput(char* buf, int max_size) override;
    // Stray bytes go only to the echo stream, never to the process's standard output.
    void LexerOutput(const char* buf, int size) override;
    // A fatal scanner failure becomes antlr::TokenStreamIOException carrying `msg`;
    // the host process goes on.
    [[noreturn]] void LexerError(const char* msg) override;

    // A byte that belongs to no token: echoed, and a warning logged at the first byte
    // of each run of adjacent stray bytes.
    void strayByte();
    // Ends a quoted form: its collected text becomes the token text and its position
    // that of the opening delimiter.
    int finishQuoted(int type);

    void newLine();

    // The literal buffer, always NUL-terminated.
    void startlit();
    void addlit(const char* bytes, int count);
    void addlitchar(unsigned char c);
    // A NUL-terminated copy of the collected text; the buffer is emptied.
    std::unique_ptr<char[]> litbufdup();
    std::size_t getLiteralLen() const { return mLiteralLength; }
    void reserveLiteral(std::size_t needed);

    int32_t mLine = 1;
    std::size_t mLineStart = 0;
    std::size_t mPosition = 0;        // bytes matched so far
    std::size_t mTokenStart = 0;      // first byte of the last match (or of the quoted form)
    std::size_t mLastTokenEnd = 0;    // just after the last token delivered
    std::size_t mLiteralStart = 0;    // opening delimiter of the quoted form being scanned
    std::size_t mStrayEnd = SIZE_MAX; // just after the last stray byte
    std::size_t mTextLimit;
    std::size_t mBytesRead = 0; // of the current text

    std::size_t mLiteralCapacity = 128;
    std::size_t mLiteralLength = 0;
    char* mLiteral = nullptr;

    // The text of the token yylex returned: into the scanner's buffer, "EOF", or the
    // copy of a quoted form held in mQuotedText.
    const char* mText = "";
    std::unique_ptr<char[]> mQuotedText;

    std::ostream* mEcho = nullptr;
};

} // namespace zsql
} // namespace qmx
