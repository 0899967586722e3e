/*
 * Checks how a text becomes a sorted array of distinct words, and how that array answers lookups.
 * Most tests go through Split, which builds the array with the fixture's break iterator and
 * collator, keeps it in the fixture and returns copies of the kept words. A test can then ask the
 * same array for its counts or for a word. The last test fills an array by hand instead.
 */
#include "engine/index/WordArray.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/I_BreakIterator.h"
#include "engine/index/text/BreakIterator_ICU.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

class WordArrayTest : public testing::Test
{
protected:
    WordArrayTest() : locale("en_US"), breaker(CreateBreakIterator(&locale)) { InstallTestServices(); }

    // The kept words of the text in sorted order.
    std::vector<std::u16string> Split(const std::u16string& text)
    {
        // No array means no words, so the result is empty. A slot whose first is null holds no
        // word and is passed over.
        std::vector<std::u16string> kept;
        words = BuildArrayOfWords(*breaker, text.data(), text.data() + text.size(), &collator);
        if (!words)
            return kept;
        for (uint32_t i = 0; i < words->get_Count(); ++i)
        {
            const WordArray::Word& word = words->get_SortedWord(i);
            if (word.first)
                kept.emplace_back(word.first, word.length);
        }
        return kept;
    }

    // Members are built in this order and the breaker is made from the locale's address, so the
    // locale has to stay ahead of it.
    TestLocale locale;
    TestCollator collator;
    smart_ptr<I_BreakIterator> breaker;
    smart_ptr<WordArray> words;
};

using Words = std::vector<std::u16string>;

TEST_F(WordArrayTest, SplitsSortsAndDropsRepetitions)
{
    const struct
    {
        std::u16string text;
        Words kept;
        uint32_t removed;
    } cases[] = {
        {u"pear apple fig apple", {u"apple", u"fig", u"pear"}, 1},
        {u"  x1, 42; -- b ", {u"42", u"b", u"x1"}, 0},
        {u"one", {u"one"}, 0},
        // Case matters under the collator's default strength.
        {u"Word word", {u"Word", u"word"}, 0},
    };
    for (const auto& c : cases)
    {
        const std::u16string& text = c.text;
        EXPECT_EQ(c.kept, Split(text)) << std::string(text.begin(), text.end());
        EXPECT_EQ(c.removed, words->get_RemovedCount());
        EXPECT_EQ(CountWords(*breaker, text.data(), text.data() + text.size()), words->get_Count());
    }
}

TEST_F(WordArrayTest, OneWordInThreeCasesIsOneWordUnderCaseInsensitiveCollation)
{
    // Secondary strength compares letters and accents but not case, so three spellings leave one
    // word and two removals.
    int32_t status = 0;
    collator.setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    const Words kept = Split(u"Word WORD word");
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(2u, words->get_RemovedCount());
}

TEST_F(WordArrayTest, TextWithoutLetterOrDigitGivesNoArray)
{
    const std::u16string text = u" ,.;-- !";
    EXPECT_TRUE(Split(text).empty());
    EXPECT_EQ(nullptr, words.get());
    EXPECT_EQ(0u, CountWords(*breaker, text.data(), text.data() + text.size()));
    EXPECT_EQ(0u, CountWords(*breaker, nullptr, nullptr));
}

TEST_F(WordArrayTest, LongWordIsCappedAt255Characters)
{
    // The run of 300 gives one word of 255 characters, and the other 45 do not come back as a
    // second word.
    const std::u16string text = std::u16string(300, u'q') + u" z";
    const Words kept = Split(text);
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(std::u16string(255, u'q'), kept[0]);
    EXPECT_EQ(u"z", kept[1]);
}

TEST_F(WordArrayTest, ContainsMatchesWholeWordsExactly)
{
    const std::u16string text = u"stop go Stop stop";
    // The returned list is not needed; the call fills the words member that the cases below query.
    Split(text);
    const struct
    {
        std::u16string word;
        bool found;
    } cases[] = {
        {u"stop", true},
        {u"Stop", true},
        {u"go", true},
        // Same length, same first character, different later.
        {u"stay", false},
        {u"sto", false},
        {u"stops", false},
        {u"GO", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, words->Contains(c.word.data(), static_cast<uint32_t>(c.word.size())))
            << std::string(c.word.begin(), c.word.end());
}

TEST_F(WordArrayTest, AllocateArraysStartsOver)
{
    // An array constructed with 1 takes three words here. They are the single letters b, c and a
    // of one text, which sort to a, b, c.
    WordArray array(1, &collator);
    const std::u16string text = u"bca";
    array.AddWord(text.data(), 1);
    array.AddWord(text.data() + 1, 1);
    array.AddWord(text.data() + 2, 1);
    array.SortWords();
    EXPECT_EQ(u'a', *array.get_SortedWord(0).first);
    EXPECT_EQ(u'c', *array.get_SortedWord(2).first);
    // A second allocation forgets the words added before, for the count as well as for Contains.
    array.AllocateArrays(4);
    EXPECT_EQ(0u, array.get_Count());
    EXPECT_FALSE(array.Contains(text.data(), 1));
}

} // namespace
} // namespace test
} // namespace qmx
