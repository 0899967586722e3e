/*
 * Turns the scanner's matches into tokens that carry their position. nextToken runs yylex, which
 * leaves the token's text in mText and its place in mTokenStart and mPosition; quoted forms are
 * first collected in the literal buffer and handed over by finishQuoted. Input is counted as it is
 * read, and failures of the scanner or the buffer leave as TokenStreamIOException. The buffer is
 * malloc memory grown by realloc and owned by this object.
 */
#include "engine/sql/grammar/LexTokenStream.h"

#include <antlr/CommonToken.hpp>
#include <antlr/TokenStreamIOException.hpp>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/diagnostics/WarningLog.h"
#include "engine/sql/grammar/SourceSpan.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Offsets are size_t but columns are signed 32-bit: 3,000,000,000 becomes 2,147,483,647 instead of
// a negative number.
int32_t ClampToInt32(std::size_t value)
{
    return value > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

// The runtime's exception takes its message from a standard exception.
[[noreturn]] void ThrowStreamError(const char* message)
{
    throw antlr::TokenStreamIOException(std::runtime_error(message));
}

} // namespace

LexTokenStream::LexTokenStream(std::istream& input, std::size_t textLimit) : mTextLimit(textLimit)
{
    mLiteral = static_cast<char*>(std::malloc(mLiteralCapacity));
    if (!mLiteral)
        throw std::bad_alloc();
    mLiteral[0] = '\0';
    // The destructor does not run when a constructor throws, so the buffer has to be freed here.
    try
    {
        reset(input);
    }
    catch (...)
    {
        std::free(mLiteral);
        throw;
    }
}

LexTokenStream::~LexTokenStream()
{
    std::free(mLiteral);
}

void LexTokenStream::reset(std::istream& input)
{
    restartScanner(input);
    startlit();
    mQuotedText.reset();
    mText = "";
    mLine = 1;
    mLineStart = 0;
    mPosition = 0;
    mTokenStart = 0;
    mLastTokenEnd = 0;
    mLiteralStart = 0;
    // No real offset equals SIZE_MAX, so the first stray byte of a new text is logged.
    mStrayEnd = SIZE_MAX;
    mBytesRead = 0;
}

antlr::RefToken LexTokenStream::nextToken()
{
    const int type = yylex();
    if (type == 0)
        throw antlr::TokenStreamIOException();
    // The EOF token gets an empty span; other tokens end where matching has stopped.
    const SourceSpan span{mTokenStart, type == antlr::Token::EOF_TYPE ? mTokenStart : mPosition};
    antlr::RefToken token(new SpannedToken(type, mText, span, mLastTokenEnd));
    // Updated after the token is built, because the token also takes the end of the token before
    // it.
    mLastTokenEnd = span.end;
    // mText may point into this copy, so it is released only after the token has been constructed
    // from it.
    mQuotedText.reset();
    token->setLine(mLine);
    // A token at offset 12 on a line that starts at offset 10 gets column 3.
    token->setColumn(ClampToInt32(mTokenStart - mLineStart + 1));
    return token;
}

void LexTokenStream::newLine()
{
    if (mLine < INT32_MAX)
        ++mLine;
    // Relies on mPosition already standing just after the line end.
    mLineStart = mPosition;
}

void LexTokenStream::strayByte()
{
    LexerOutput(yytext, yyleng);
    // For a two-byte character at offsets 3 and 4, the first byte logs and sets mStrayEnd to 4;
    // the second starts at 4 and stays silent.
    if (mTokenStart != mStrayEnd)
    {
        // Skipping changes the text's meaning silently (the name café becomes caf), so
        // each place where it happens is logged.
        char text[128];
        std::snprintf(text, sizeof text,
                      "line %" PRId32 ", column %" PRId32 ": bytes outside quotes that belong to no token "
                      "(the first 0x%02X) are skipped",
                      mLine, ClampToInt32(mTokenStart - mLineStart + 1),
                      static_cast<unsigned>(static_cast<unsigned char>(yytext[0])));
        LogWarning("Stray bytes in SQL text", text, false);
    }
    mStrayEnd = mPosition;
}

int LexTokenStream::finishQuoted(int type)
{
    mQuotedText = litbufdup();
    mText = mQuotedText.get();
    mTokenStart = mLiteralStart;
    return type;
}

int LexTokenStream::LexerInput(char* buf, int max_size)
{
    const int read = yyFlexLexer::LexerInput(buf, max_size);
    if (read > 0)
    {
        // Only bytes actually delivered count, and a text of exactly mTextLimit bytes still
        // passes.
        mBytesRead += static_cast<std::size_t>(read);
        if (mBytesRead > mTextLimit)
            ThrowStreamError(("SQL text longer than " + std::to_string(mTextLimit) + " bytes").c_str());
    }
    return read;
}

void LexTokenStream::LexerOutput(const char* buf, int size)
{
    if (mEcho)
        mEcho->write(buf, size);
}

void LexTokenStream::LexerError(const char* msg)
{
    ThrowStreamError(msg);
}

unsigned char LexTokenStream::unescape_single_char(unsigned char c)
{
    switch (c)
    {
    case 'b':
        return 0x08;
    case 'f':
        return 0x0C;
    case 'n':
        return 0x0A;
    case 'r':
        return 0x0D;
    case 't':
        return 0x09;
    default:
        return c;
    }
}

std::size_t LexTokenStream::GrowLiteralCapacity(std::size_t capacity, std::size_t needed)
{
    // No capacity can exceed SIZE_MAX, so there would be no room for the NUL.
    if (needed == SIZE_MAX)
        ThrowStreamError("SQL literal too long");
    // Equality also grows, leaving a byte for the NUL: from 128, a need of 128 gives 256 and a
    // need of 300 gives 512. The capacity passed in must not be 0, which doubling never raises.
    while (needed >= capacity)
    {
        if (capacity > SIZE_MAX / 2)
            ThrowStreamError("SQL literal too long");
        capacity *= 2;
    }
    return capacity;
}

void LexTokenStream::reserveLiteral(std::size_t needed)
{
    if (needed < mLiteralCapacity)
        return;
    const std::size_t capacity = GrowLiteralCapacity(mLiteralCapacity, needed);
    // On failure realloc leaves the old block intact, so mLiteral is replaced only after the check
    // and the destructor can still free it.
    char* grown = static_cast<char*>(std::realloc(mLiteral, capacity));
    if (!grown)
        LexerError("out of dynamic memory for an SQL literal");
    mLiteral = grown;
    mLiteralCapacity = capacity;
}

void LexTokenStream::startlit()
{
    mLiteralLength = 0;
    mLiteral[0] = '\0';
}

void LexTokenStream::addlit(const char* bytes, int count)
{
    const std::size_t size = static_cast<std::size_t>(count);
    // Compared by subtraction, since the sum itself could wrap round.
    if (size > SIZE_MAX - mLiteralLength)
        LexerError("SQL literal too long");
    reserveLiteral(mLiteralLength + size);
    std::memcpy(mLiteral + mLiteralLength, bytes, size);
    mLiteralLength += size;
    mLiteral[mLiteralLength] = '\0';
}

void LexTokenStream::addlitchar(unsigned char c)
{
    reserveLiteral(mLiteralLength + 1);
    mLiteral[mLiteralLength++] = static_cast<char>(c);
    mLiteral[mLiteralLength] = '\0';
}

std::unique_ptr<char[]> LexTokenStream::litbufdup()
{
    const std::size_t length = getLiteralLen();
    std::unique_ptr<char[]> copy(new char[length + 1]);
    // The extra byte copies the terminating NUL.
    std::memcpy(copy.get(), mLiteral, length + 1);
    startlit();
    return copy;
}

} // namespace zsql
} // namespace qmx
