#include "engine/sql/grammar/Compare2String.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace zsql
{
namespace
{

TEST(Compare2StringTest, FoldsOnlyTheTextAndNeedsEqualLengths)
{
    struct Case
    {
        const char* text;
        const char* word;
        bool equal;
    } cases[] = {
        {"FIRST", "first", true},
        {"first", "first", true},
        {"First", "First", false}, // the word must be lower case
        {"first", "firs", false},
        {"firs", "first", false},
        {"", "", true},
        {"", "a", false},
        {"YEAR_2", "year_2", true},
        {"[A@Z]", "[a@z]", true},
        {"\xC9T\xC9", "\xC9t\xC9", true}, // bytes beyond ASCII are never folded
        {"\xC9T\xC9", "\xE9t\xE9", false},
        {nullptr, "", true},
        {"a", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, Compare2String(c.text, c.word))
            << (c.text ? c.text : "(null)") << " / " << (c.word ? c.word : "(null)");
}

} // namespace
} // namespace zsql
} // namespace qmx
