// Where the parts of an SQL text stand in it: byte offsets into the UTF-8 text the
// scanner read.
#pragma once

#include <antlr/AST.hpp>
#include <antlr/CommonToken.hpp>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace qmx
{
namespace zsql
{

// The bytes [begin, end) of the text.
struct SourceSpan
{
    std::size_t begin = 0;
    std::size_t end = 0;

    // Those bytes of `text`, clipped to it; empty when the span lies outside.
    std::string Of(const std::string& text) const
    {
        if (begin >= text.size() || end <= begin)
            return std::string();
        return text.substr(begin, end - begin);
    }
};

// Spans of parts of a text by the tree node that stands for each part. The nodes
// are not owned: the spans hold only while the tree they were recorded for lives.
using NodeSpans = std::unordered_map<const antlr::AST*, SourceSpan>;

// A token of LexTokenStream: its own bytes (a quoted form from its opening to its
// closing delimiter; the end-of-input token is empty at the end of the text) and the
// end of the token delivered before it (0 for the first), so that whoever stands at
// the token after a statement knows where the statement's last token ended.
class SpannedToken : public antlr::CommonToken
{
public:
    SpannedToken(int type, const std::string& text, const SourceSpan& span, std::size_t previousEnd)
        : antlr::CommonToken(type, text), mSpan(span), mPreviousEnd(previousEnd)
    {
    }

    const SourceSpan& get_Span() const { return mSpan; }
    std::size_t get_PreviousEnd() const { return mPreviousEnd; }

private:
    SourceSpan mSpan;
    std::size_t mPreviousEnd;
};

} // namespace zsql
} // namespace qmx
