// qmx::RegEx: a compiled ICU regular expression, matched anywhere in a text. The
// pattern comes from SQL text, so every match runs under a time limit in steps of
// ICU's match engine: a pattern that backtracks without end stops the search with
// an error instead of stalling it. Not reference counted; a RegEx predicate holds
// one by value.
#pragma once

#include <cstdint>

#include "base/text/String.h"

struct URegularExpression;

namespace qmx
{

// Flags of the compilation, with ICU's values (URegexpFlag).
enum ERegexFlags : uint32_t
{
    kRegex_None = 0,
    kRegex_CaseInsensitive = 2,
    kRegex_Comments = 4,
    kRegex_Multiline = 8,
    kRegex_DotAll = 32
};

class RegEx
{
public:
    // ICU steps are of the order of a millisecond each: some seconds per match.
    static constexpr int32_t kDefaultTimeLimit = 5000;

    RegEx() = default;
    RegEx(const RegEx&) = delete;
    RegEx& operator=(const RegEx&) = delete;
    // Closes the compiled expression, if any.
    ~RegEx();

    // Closes the expression held, then compiles the pattern's units with the flags;
    // true when ICU reported no error, in the compilation or in setting
    // kDefaultTimeLimit. On failure the wrapper holds no expression.
    bool put_Pattern(const String& pattern, ERegexFlags flags);
    // The limit of the later matches, in steps of ICU's match engine (0: none);
    // put_Pattern sets kDefaultTimeLimit. False when ICU refuses the limit (a
    // negative one): the limit held before stays. Nothing without a compiled
    // expression.
    bool put_TimeLimit(int32_t steps);

    // Whether a search from the text's start finds a match anywhere in it; false
    // without a compiled expression. Throws xInterruptError
    // ERR_INTERRUPT_OPERATION (0x57000) with the pattern when the match fails
    // (the time limit reached, ICU's backtracking stack exhausted): the text is
    // neither a match nor known to be none.
    bool Is_Match(const String& text) const;

private:
    URegularExpression* mRegex = nullptr;
    String mPattern;
};

} // namespace qmx
