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

TEST(MyToLowerTest, LowersOnlyAsciiCapitalsAndKeepsTheLength)
{
    struct Case
    {
        std::string text;
        std::string lowered;
    } cases[] = {
        {"", ""},
        {"Ab_9Z", "ab_9z"},
        {"NEWROW", "newrow"},
        {"\xC3\x89T\xC3\xA9", "\xC3\x89t\xC3\xA9"}, // UTF-8 \u00C9T\u00E9: only the T changes
        {"\xE2\x82\xACX", "\xE2\x82\xACx"},
    };
    for (const Case& c : cases)
    {
        const std::string lowered = myToLower(c.text.c_str());
        EXPECT_EQ(c.lowered, lowered) << c.text;
        EXPECT_EQ(c.text.size(), lowered.size());
        // The alias that myToLower stores matches a qualifier in any case.
        EXPECT_TRUE(Compare2String(c.text.c_str(), lowered.c_str()));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
