#include "remote/stubs/BatchRowCount.h"

#include <algorithm>
#include <string>

#include "base/object/Array.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{
namespace zsql
{

namespace
{

enum class TokenKind
{
    kWord,  // a keyword or a plain name, lower-cased
    kName,  // a quoted name
    kOther, // a number or a string literal
    kPunct, // one character of anything else
    kEnd,
    kBroken // an open quote: the text cannot be read to its end
};

struct Token
{
    explicit Token(TokenKind kind, UChar punct = 0) : kind(kind), punct(punct) {}

    TokenKind kind;
    UChar punct;
    std::u16string word;
};

bool IsAsciiLetter(UChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(UChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsWordPart(UChar c)
{
    return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'@';
}

// The tokens of a statement, as far as the structure of an INSERT's rows needs
// them: what a quote or a comment holds never counts as a parenthesis or a comma.
// Reads the text unit by unit in the form the string holds, so that the string
// the request is made of stays as it is.
class StatementScanner
{
public:
    explicit StatementScanner(const String& text) : mText(text), mLength(text.isEmpty() ? 0 : text.length()) {}

    Token Next()
    {
        SkipBlanksAndComments();
        if (mAt >= mLength)
            return Token(TokenKind::kEnd);
        const UChar c = At(mAt);
        if (IsAsciiLetter(c) || c == u'_' || c == u'@')
        {
            Token token(TokenKind::kWord);
            for (; mAt < mLength && IsWordPart(At(mAt)); ++mAt)
            {
                const UChar part = At(mAt);
                token.word.push_back(part >= u'A' && part <= u'Z' ? static_cast<UChar>(part + 32) : part);
            }
            return token;
        }
        if (IsDigit(c))
        {
            while (mAt < mLength && (IsWordPart(At(mAt)) || At(mAt) == u'.'))
                ++mAt;
            return Token(TokenKind::kOther);
        }
        ++mAt;
        switch (c)
        {
        case u'\'':
            return SkipQuoted(u'\'', true) ? Token(TokenKind::kOther) : Token(TokenKind::kBroken);
        case u'"':
        case u'`':
            return SkipQuoted(c, false) ? Token(TokenKind::kName) : Token(TokenKind::kBroken);
        case u'[':
            return SkipQuoted(u']', false) ? Token(TokenKind::kName) : Token(TokenKind::kBroken);
        default:
            return Token(TokenKind::kPunct, c);
        }
    }

    // After an opening parenthesis: past the one that closes it. False when the
    // text ends first or cannot be read.
    bool SkipToClosingParenthesis()
    {
        for (uint32_t depth = 1;;)
        {
            const Token token = Next();
            if (token.kind == TokenKind::kEnd || token.kind == TokenKind::kBroken)
                return false;
            if (token.kind != TokenKind::kPunct)
                continue;
            if (token.punct == u'(')
                ++depth;
            else if (token.punct == u')' && --depth == 0)
                return true;
        }
    }

private:
    UChar At(int32_t position) const { return mText.charAt(position); }

    bool Follows(int32_t position, UChar c) const { return position < mLength && At(position) == c; }

    void SkipBlanksAndComments()
    {
        while (mAt < mLength)
        {
            const UChar c = At(mAt);
            if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\r' || c == u'\n')
                ++mAt;
            else if ((c == u'-' && Follows(mAt + 1, u'-')) || (c == u'/' && Follows(mAt + 1, u'/')))
            {
                while (mAt < mLength && At(mAt) != u'\n')
                    ++mAt;
            }
            else if (c == u'/' && Follows(mAt + 1, u'*') && SkipBlockComment())
                continue;
            else
                return;
        }
    }

    // At "/*": past the first "*/" after it. Without one the text is left as it is
    // (its characters are operators then).
    bool SkipBlockComment()
    {
        for (int32_t at = mAt + 2; at + 1 < mLength; ++at)
        {
            if (At(at) == u'*' && At(at + 1) == u'/')
            {
                mAt = at + 2;
                return true;
            }
        }
        return false;
    }

    // After an opening quote: past the `close` that ends it, a doubled one standing
    // for itself (but in brackets); with `backslash`, a backslash takes the next
    // character with it. False when the text ends inside.
    bool SkipQuoted(UChar close, bool backslash)
    {
        while (mAt < mLength)
        {
            const UChar c = At(mAt++);
            if (backslash && c == u'\\')
            {
                if (mAt >= mLength)
                    return false;
                ++mAt;
            }
            else if (c == close)
            {
                if (close == u']' || !Follows(mAt, close))
                    return true;
                ++mAt;
            }
        }
        return false;
    }

    const String& mText;
    const int32_t mLength;
    int32_t mAt = 0;
};

bool IsWord(const Token& token, const char16_t* word)
{
    return token.kind == TokenKind::kWord && token.word == word;
}

bool IsName(const Token& token)
{
    return token.kind == TokenKind::kWord || token.kind == TokenKind::kName;
}

bool IsPunct(const Token& token, UChar c)
{
    return token.kind == TokenKind::kPunct && token.punct == c;
}

} // namespace

std::optional<uint32_t> RowsPerRun(const String& statement)
{
    StatementScanner scan(statement);
    Token token = scan.Next();
    if (!IsWord(token, u"insert"))
        return std::nullopt;
    token = scan.Next();
    if (IsWord(token, u"into"))
        token = scan.Next();
    if (!IsName(token))
        return std::nullopt;
    for (token = scan.Next(); IsPunct(token, u'.'); token = scan.Next())
        if (!IsName(scan.Next()))
            return std::nullopt;
    // A parenthesis after the table opens the column list only around names; any
    // other (a query in parentheses) makes the source a query.
    if (IsPunct(token, u'('))
    {
        do
        {
            if (!IsName(scan.Next()))
                return std::nullopt;
            token = scan.Next();
        } while (IsPunct(token, u','));
        if (!IsPunct(token, u')'))
            return std::nullopt;
        token = scan.Next();
    }
    uint32_t rows = 0;
    if (IsWord(token, u"default"))
    {
        if (!IsWord(scan.Next(), u"values"))
            return std::nullopt;
        rows = 1;
        token = scan.Next();
    }
    else if (IsWord(token, u"values"))
    {
        do
        {
            if (!IsPunct(scan.Next(), u'(') || !scan.SkipToClosingParenthesis())
                return std::nullopt;
            if (rows == UINT32_MAX)
                return std::nullopt;
            ++rows;
            token = scan.Next();
        } while (IsPunct(token, u','));
    }
    else
        return std::nullopt;
    if (IsPunct(token, u';'))
        token = scan.Next();
    if (token.kind != TokenKind::kEnd)
        return std::nullopt;
    return rows;
}

uint32_t CheckBatchCount(const String& statement, const ValueLists* lists, uint32_t answered)
{
    uint64_t runs = 0;
    for (uint32_t j = 1; lists && j <= lists->get_Count(); ++j)
        if (const smart_ptr<ValueList>& list = lists->get_ItemAt(j))
            runs = std::max<uint64_t>(runs, list->get_Count());
    // Every bound is at least one row a run: a count within the runs needs no look
    // at the text.
    if (answered <= runs)
        return answered;
    const std::optional<uint32_t> perRun = RowsPerRun(statement);
    if (!perRun || answered <= runs * *perRun)
        return answered;
    const std::string about = "the server counted " + std::to_string(answered) + " records for an INSERT of " +
                              std::to_string(runs * *perRun) + " rows";
    throw xConnectionError(kErrBrokenPacket, about.c_str());
}

} // namespace zsql
} // namespace qmx
