#include "engine/index/Index_String.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_IndexStyle.h"
#include "base/sets/BitSet.h"
#include "base/values/Value_string.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/pages/Index_String_Page.h"
#include "engine/index/xIndexError.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace test
{
namespace
{

// A collator whose strength the test sets, that records the strength it compares
// at and that can be told to fail.
class ProbeCollator : public TestCollator
{
public:
    int32_t compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, int32_t& status) const override
    {
        if (failing)
            throw xIndexError(kErrIndexCorrupted, "probe");
        int32_t local = 0;
        strengths.push_back(getAttribute(kColAttr_Strength, local));
        ++compares;
        return TestCollator::compare(a, lengthA, b, lengthB, status);
    }

    // With `prefixes`: one byte a unit (the unit folded as the comparison folds it,
    // plus 1), for texts of units below 0xFF; none otherwise.
    int32_t getSortKeyPrefix(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const override
    {
        if (!prefixes)
            return 0;
        ++prefixesMade;
        const UColAttributeValue strength = Strength();
        const bool fold = strength == kColVal_Primary || strength == kColVal_Secondary;
        int32_t n = 0;
        for (int32_t i = 0; i < length && text[i] != 0; ++i)
        {
            UChar unit = text[i];
            if (unit >= 0xFF)
                return 0;
            if (fold && unit >= u'A' && unit <= u'Z')
                unit = static_cast<UChar>(unit + 32);
            if (n < capacity)
                key[n++] = static_cast<uint8_t>(unit + 1);
        }
        return n;
    }

    // With `ranks`: for texts of the letters a-z alone, one byte a unit, its place in
    // the alphabet (the comparison's order of such texts at every strength); none
    // otherwise.
    int32_t getPrimaryRanks(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const override
    {
        if (!ranks)
            return -1;
        int32_t n = 0;
        for (int32_t i = 0; i < length && text[i] != 0; ++i)
        {
            if (text[i] < u'a' || text[i] > u'z')
                return -1;
            if (n < capacity)
                key[n++] = static_cast<uint8_t>(text[i] - u'a' + 1);
        }
        ++ranksMade;
        return n;
    }

    void SetStrength(UColAttributeValue strength)
    {
        int32_t status = 0;
        setAttribute(kColAttr_Strength, strength, status);
    }
    UColAttributeValue Strength() const
    {
        int32_t status = 0;
        return getAttribute(kColAttr_Strength, status);
    }

    bool failing = false;
    bool prefixes = false;
    bool ranks = false;
    mutable uint32_t ranksMade = 0;
    mutable std::vector<UColAttributeValue> strengths;
    mutable uint32_t compares = 0;
    mutable uint32_t prefixesMade = 0;
};

class ProbeLocalizable : public TestLocalizable
{
public:
    I_Collator* get_Collator() const override { return &collator; }
    mutable ProbeCollator collator;
};

// An index style whose property container is a separate object.
class PropertyStyle : public I_IndexStyle
{
public:
    int32_t AddRef() const override { return ++mCount; }
    int32_t Release() const override
    {
        if (--mCount == 0)
        {
            delete this;
            return 0;
        }
        return mCount;
    }
    void* QueryInterface(uint32_t id) const override
    {
        if (id == IID_I_PropertyContainer)
            return static_cast<I_PropertyContainer*>(properties.get());
        if (id == IID_I_IndexStyle || id == IID_I_Unknown)
            return const_cast<I_IndexStyle*>(static_cast<const I_IndexStyle*>(this));
        return nullptr;
    }
    uint32_t get_ID() const override { return 1; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return false; }
    void put_Name(const String& name) override { mName = name; }

    smart_ptr<PropertyContainer> properties{new PropertyContainer};

private:
    mutable int32_t mCount = 0;
    String mName{"words"};
};

constexpr int32_t kChars = 300;

class StringIndexTest : public testing::Test
{
protected:
    StringIndexTest() { InstallTestServices(); }

    smart_ptr<const I_Value> Text(const std::u16string& text, ProbeLocalizable* at = nullptr)
    {
        smart_ptr<I_Value> value(new Value_string(kChars, smart_ptr<I_Localizable>(at ? at : localizable.get())));
        value->put_String(text.data(), text.data() + text.size());
        return smart_ptr<const I_Value>(value.get());
    }

    // A new index (word index when the style says so) over a new file.
    void Make(bool unique = false, int32_t ignoreLength = -1, const char16_t* stopWords = nullptr)
    {
        smart_ptr<PropertyStyle> made;
        if (ignoreLength >= 0 || stopWords)
        {
            made = new PropertyStyle;
            made->properties->Add(smart_ptr<I_Property>(new PropertyBoolean(String("bywords"), true)));
            if (ignoreLength >= 0)
                made->properties->Add(smart_ptr<I_Property>(new PropertyLong(String("ignorelength"), ignoreLength)));
            if (stopWords)
                made->properties->Add(
                    smart_ptr<I_Property>(new PropertyString(String("ignorewords"), String(stopWords))));
        }
        style = made;
        file = new RecordingFile;
        index = CreateIndex_NotUnique_String(Text(u""), smart_ptr<I_File>(file.get()), String("string index"),
                                             smart_ptr<I_IndexStyle>(made.get()), unique, nullptr);
        index->Create();
    }

    Index_String& Strings() const { return *static_cast<Index_String*>(index.get()); }

    void Add(const std::u16string& text, uint32_t recID) { index->AddPair(Text(text), recID); }
    void Delete(const std::u16string& text, uint32_t recID) { index->DeletePair(Text(text), recID); }

    // Every pair in index order as (text, RecID).
    std::vector<std::pair<std::u16string, uint32_t>> StoredPairs()
    {
        std::vector<std::pair<std::u16string, uint32_t>> pairs;
        const smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        const smart_ptr<I_Value> value = Text(u"")->Clone(false);
        for (uint32_t id = it->FirstPair(); id != 0; id = it->NextPair(nullptr))
        {
            it->get_Value(*value);
            const String text = value->get_String(-1);
            pairs.emplace_back(std::u16string(text.begin(), text.begin() + text.length()), id);
        }
        return pairs;
    }

    std::u16string Split(const std::u16string& text)
    {
        const String words = index->SplitToWords(String(text.data(), static_cast<int32_t>(text.size())));
        return std::u16string(words.begin(), words.begin() + words.length());
    }

    smart_ptr<ProbeLocalizable> localizable{new ProbeLocalizable};
    smart_ptr<PropertyStyle> style;
    smart_ptr<RecordingFile> file;
    smart_ptr<I_Index> index;
};

using PairList = std::vector<std::pair<std::u16string, uint32_t>>;

TEST_F(StringIndexTest, EntryIsLengthByteTextAndCount)
{
    Make();
    Add(u"abc", 5);
    Add(u"de", 9);
    Index_String_Page& page = *Strings().get_StringPage();
    ASSERT_TRUE(page.GoToLogicalPage(2));
    const char* data = page.get_Data();
    // L = 6, "abc" in UTF-16, ValueCount 1; then L = 4, "de", ValueCount 1.
    const std::string first = std::string("\x06", 1) + std::string("a\0b\0c\0", 6) + U32Bytes(1);
    const std::string second = std::string("\x04", 1) + std::string("d\0e\0", 4) + U32Bytes(1);
    EXPECT_EQ(first + second, std::string(data + 4, 11 + 9));
    EXPECT_EQ(std::vector<uint32_t>({0, 11}), page.get_Offsets());
    EXPECT_EQ(20u, page.get_ValueArraySize());
    EXPECT_EQ(U32Bytes(9) + U32Bytes(5), std::string(data + 4096 - 8, 8));
}

// Entries the header counts but the page does not hold whole are damage that the
// diagnosis names, and it reads no entry beyond those it found.
TEST_F(StringIndexTest, DiagnosisReportsCountedEntriesThatThePageDoesNotHold)
{
    Make();
    Add(u"abc", 5);
    Add(u"de", 9);
    // The entries lie at bytes 4 and 15; the two RecIDs at the page end.
    const struct
    {
        const char* name;
        std::string recIDsCount;
        std::string valuesCount;
        std::string secondLength;
    } cases[] = {
        // 1000 RecIDs leave the entries bytes 4 to 95.
        {"a length byte that leads into the RecIDs", std::string("\xE8\x03", 2), std::string("\x02\x00", 2),
         "\xFF"},
        // 1018 RecIDs leave the two entries alone.
        {"more values than the entries before the RecIDs", std::string("\xFA\x03", 2), std::string("\x03\x00", 2),
         "\x04"},
    };
    Index_String_Page& page = *Strings().get_StringPage();
    ASSERT_TRUE(page.GoToLogicalPage(2));
    const std::string healthy(page.get_Data(), 4096);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(page.GoToLogicalPage(2));
        page.UpgradeLockToWrite();
        std::memcpy(page.get_Data(), healthy.data(), healthy.size());
        std::memcpy(page.get_Data(), c.valuesCount.data(), 2);
        std::memcpy(page.get_Data() + 2, c.recIDsCount.data(), 2);
        page.get_Data()[15] = c.secondLength[0];
        page.SetPointersTo(page.get_Data(), true);
        String text;
        EXPECT_FALSE(index->Diagnose(smart_ptr<I_OStream>(new String_Stream(&text)), kVerbose_High));
        const std::string report = TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
        EXPECT_NE(std::string::npos, report.find("Corrupted Header (Values Count). ")) << report;
    }
}

TEST_F(StringIndexTest, LongTextIsIndexedOnItsFirst255Bytes)
{
    Make();
    const std::u16string head(127, u'k');
    Add(head + u"x-tail", 1);
    Add(head + u"y-other", 2);
    Index_String_Page& page = *Strings().get_StringPage();
    ASSERT_TRUE(page.GoToLogicalPage(2));
    EXPECT_EQ(255, uint8_t(page.get_Data()[4]));
    // Both texts share their first 255 bytes: one value with two RecIDs.
    EXPECT_EQ(1u, index->get_DistinctValuesCount());
    EXPECT_EQ(std::vector<uint32_t>({1, 2}), IdsOf(index->FindAsBitSet(Text(head + u"z"), 10)));
    EXPECT_EQ(nullptr, index->FindAsBitSet(Text(std::u16string(126, u'k')), 10).get());
}

TEST_F(StringIndexTest, UniqueFlagAndUniqueViolation)
{
    Make(false);
    EXPECT_FALSE(index->get_IsUnique());
    Add(u"same", 1);
    Add(u"same", 2);
    EXPECT_EQ(2u, index->get_RecordCount());

    Make(true);
    EXPECT_TRUE(index->get_IsUnique());
    Add(u"same", 1);
    EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), ErrorOf([&] { Add(u"same", 2); }).code);
    EXPECT_EQ(1u, index->get_RecordCount());
    EXPECT_EQ(PairList({{u"same", 1}}), StoredPairs());
}

TEST_F(StringIndexTest, RecIDZeroIsRefused)
{
    for (const bool words : {false, true})
    {
        Make(false, words ? 0 : -1);
        EXPECT_EQ(uint32_t(kErrIndex), ErrorOf([&] { Add(u"one two", 0); }).code);
        EXPECT_EQ(uint32_t(kErrIndex), ErrorOf([&] { Delete(u"one two", 0); }).code);
        EXPECT_EQ(0u, index->get_RecordCount());
        EXPECT_EQ(0u, index->get_DataPageCount());
    }
}

TEST_F(StringIndexTest, WordIndexStoresKeptWords)
{
    const struct
    {
        std::u16string text;
        PairList pairs;
    } cases[] = {
        {u"a bb ccc", {{u"ccc", 7}}},
        // One pair per distinct word, in collation order.
        {u"zeta alpha zeta", {{u"alpha", 7}, {u"zeta", 7}}},
        // No letter or digit: the whole value.
        {u"+-+ !!", {{u"+-+ !!", 7}}},
        // Words, all too short: nothing.
        {u"a b, cd", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Make(false, 2);
        EXPECT_TRUE(Strings().get_IndexByWords());
        Add(c.text, 7);
        EXPECT_EQ(c.pairs, StoredPairs());
        EXPECT_EQ(1u, index->get_RecordCount());
        EXPECT_EQ(c.pairs.size(), index->get_DistinctValuesCount());
        Delete(c.text, 7);
        EXPECT_TRUE(StoredPairs().empty());
        EXPECT_EQ(0u, index->get_RecordCount());
        EXPECT_EQ(0u, index->get_DistinctValuesCount());
    }
}

TEST_F(StringIndexTest, NullValueCountsButStoresNothing)
{
    Make(false, 0);
    smart_ptr<I_Value> null(new Value_string_null(10, smart_ptr<I_Localizable>(localizable.get())));
    index->AddPair(smart_ptr<const I_Value>(null.get()), 3);
    EXPECT_EQ(1u, index->get_RecordCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
}

TEST_F(StringIndexTest, UniqueWordIndexRefusesAWordAndTakesBackTheOthers)
{
    Make(true, 0);
    Add(u"red green", 1);
    // "blue" sorts before "red" and is added first; "red" is refused.
    EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), ErrorOf([&] { Add(u"red blue", 2); }).code);
    EXPECT_EQ(PairList({{u"green", 1}, {u"red", 1}}), StoredPairs());
    EXPECT_EQ(1u, index->get_RecordCount());
    EXPECT_EQ(2u, index->get_DistinctValuesCount());
}

TEST_F(StringIndexTest, SplitToWords)
{
    Make(false, 2, u"stop, and");
    const struct
    {
        std::u16string text;
        std::u16string words;
    } cases[] = {
        {u"pear, apple; pear fig", u"apple fig pear"},
        {u"stop", u""},
        {u"and stop", u""},
        // Same length and first character as the stop word "stop".
        {u"stay", u"stay"},
        {u"stop stay it", u"stay"},
        {u"-- !", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, Split(c.text)) << std::string(c.text.begin(), c.text.end());

    localizable->collator.SetStrength(kColVal_Secondary);
    EXPECT_EQ(1u, Split(u"Word WORD word").size() / 4);
    EXPECT_EQ(u"word",
              [&]
              {
                  std::u16string w = Split(u"Word WORD word");
                  std::transform(w.begin(), w.end(), w.begin(), [](char16_t c) { return char16_t(c | 0x20); });
                  return w;
              }());

    Make();
    EXPECT_FALSE(Strings().get_IndexByWords());
    EXPECT_EQ(u"", Split(u"pear apple"));
}

TEST_F(StringIndexTest, StopWordsAreCopiedFromTheStyle)
{
    Make(false, 0, u"stop");
    style->properties->get_Property(u"ignorewords")->put_String(u"other");
    style->properties->Clear();
    style = nullptr;
    EXPECT_EQ(u"go", Split(u"stop go"));
    Add(u"stop go", 4);
    EXPECT_EQ(PairList({{u"go", 4}}), StoredPairs());
}

TEST_F(StringIndexTest, StartsWithComparesAtPrimaryStrengthAndRestoresIt)
{
    Make();
    localizable->collator.SetStrength(kColVal_Tertiary);
    const std::vector<std::u16string> texts = {u"APPLY", u"Apple", u"apple", u"apricot", u"banana", u"ap"};
    for (uint32_t i = 0; i < texts.size(); ++i)
        Add(texts[i], i + 1);

    // The searched value's own collator ignores case, so the result shows which
    // entries were tested: all those matching "app" at primary strength.
    smart_ptr<ProbeLocalizable> caseless(new ProbeLocalizable);
    caseless->collator.SetStrength(kColVal_Secondary);
    localizable->collator.strengths.clear();
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 3}), IdsOf(index->FindStartsWith(Text(u"app", caseless.get()), 20)));
    EXPECT_EQ(kColVal_Tertiary, localizable->collator.Strength());
    ASSERT_FALSE(localizable->collator.strengths.empty());
    for (UColAttributeValue strength : localizable->collator.strengths)
        EXPECT_EQ(kColVal_Primary, strength);

    // Under the index's own collator the predicate keeps case.
    EXPECT_EQ(std::vector<uint32_t>({3}), IdsOf(index->FindStartsWith(Text(u"app"), 20)));
    EXPECT_EQ(std::vector<uint32_t>({4}), IdsOf(index->FindStartsWith(Text(u"apr"), 20)));
    EXPECT_EQ(Span(1, 6), IdsOf(index->FindStartsWith(Text(u""), 20)));
    EXPECT_EQ(nullptr, index->FindStartsWith(Text(u"cherry"), 20).get());
    EXPECT_EQ(kColVal_Tertiary, localizable->collator.Strength());

    localizable->collator.failing = true;
    EXPECT_EQ(uint32_t(kErrIndexCorrupted), ErrorOf([&] { index->FindStartsWith(Text(u"app"), 20); }).code);
    localizable->collator.failing = false;
    EXPECT_EQ(kColVal_Tertiary, localizable->collator.Strength());
}

TEST_F(StringIndexTest, StartsWithWithoutDataPagesIsNull)
{
    Make();
    EXPECT_EQ(nullptr, index->FindStartsWith(Text(u"a"), 10).get());
}

TEST_F(StringIndexTest, EndsWithAndContains)
{
    Make();
    EXPECT_EQ(nullptr, index->FindEndsWith(Text(u"ing"), 10).get());
    EXPECT_EQ(nullptr, index->FindContains(Text(u"ing"), 10).get());
    Add(u"running", 1);
    Add(u"jogging", 2);
    Add(u"run", 3);
    Add(u"running", 4);
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 4}), IdsOf(index->FindEndsWith(Text(u"ing"), 10)));
    EXPECT_EQ(std::vector<uint32_t>({1, 3, 4}), IdsOf(index->FindContains(Text(u"un"), 10)));
    EXPECT_EQ(std::vector<uint32_t>({2}), IdsOf(index->FindContains(Text(u"ggi"), 10)));
    EXPECT_EQ(nullptr, index->FindEndsWith(Text(u"runs"), 10).get());
    EXPECT_EQ(nullptr, index->FindContains(Text(u"xyz"), 10).get());
}

TEST_F(StringIndexTest, ManyValuesSplitAndJoinPages)
{
    Make();
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i <= 1200; ++i)
        order.push_back(i);
    std::mt19937 random(29);
    std::shuffle(order.begin(), order.end(), random);
    // Texts of 1 to 40 characters, so entries differ in length.
    const auto textOf = [](uint32_t i)
    {
        std::u16string text = u"v";
        for (uint32_t n = i; n != 0; n /= 10)
            text += char16_t(u'0' + n % 10);
        return text + std::u16string(i % 37, u'x');
    };
    for (uint32_t i : order)
        Add(textOf(i), i);
    EXPECT_GT(index->get_DataPageCount(), 3u);
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    for (uint32_t i : {1u, 77u, 600u, 1200u})
        EXPECT_EQ(std::vector<uint32_t>{i}, IdsOf(index->FindAsBitSet(Text(textOf(i)), 1300)));
    EXPECT_EQ(1200u, StoredPairs().size());

    std::shuffle(order.begin(), order.end(), random);
    for (uint32_t k = 0; k < 1100; ++k)
        Delete(textOf(order[k]), order[k]);
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    EXPECT_EQ(100u, index->get_DistinctValuesCount());
    for (uint32_t k = 1100; k < 1200; ++k)
        EXPECT_EQ(std::vector<uint32_t>{order[k]}, IdsOf(index->FindAsBitSet(Text(textOf(order[k])), 1300)));
}

// An add reads the entries of its page in one binary search: on a page of 63 texts,
// the page's first and last text, six halvings and the check of the place found,
// whether the text is new, a second RecID of a stored text, or a pair already there.
TEST_F(StringIndexTest, AnAddSearchesTheEntriesOfItsPageOnce)
{
    Make();
    const auto textOf = [](uint32_t i)
    { return u"t" + std::u16string(1, char16_t(u'A' + i / 10)) + char16_t(u'0' + i % 10); };
    for (uint32_t i = 0; i < 63; ++i)
        Add(textOf(2 * i), i + 1);
    ASSERT_EQ(1u, index->get_DataPageCount());
    const struct
    {
        std::u16string text;
        uint32_t recID;
    } adds[] = {{textOf(41), 100}, {textOf(60), 101}, {textOf(60), 101}, {u"a", 102}, {u"z", 103}};
    for (const auto& add : adds)
    {
        SCOPED_TRACE(std::string(add.text.begin(), add.text.end()));
        localizable->collator.compares = 0;
        Add(add.text, add.recID);
        EXPECT_LE(localizable->collator.compares, 2u + 6u + 1u);
    }
    EXPECT_EQ(67u, index->get_RecordCount());
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// Page searches decide by the sort-key prefixes of page fences wherever they differ,
// and by the collator where they are equal (texts that share their first 16
// characters), on a compare length and under a changed strength: every search finds
// what the collator alone finds, with fewer collator calls.
// Without prefixes, with sort-key prefixes, and with primary ranks for the texts of
// letters alone beside sort-key prefixes for the others (two kinds that order nothing
// between each other).
TEST_F(StringIndexTest, PageSearchesThroughSortKeyPrefixesFindWhatTheCollatorFinds)
{
    // Half the texts share a 20-character beginning, which no prefix tells apart; a
    // third of the others hold a capital, which has no rank.
    const auto textOf = [](uint32_t i)
    {
        std::u16string text = i % 2 ? u"common-beginning-of-" : u"";
        for (uint32_t n = i * 7919 % 1009; n != 0; n /= 10)
            text += char16_t(u'a' + n % 10);
        return text + char16_t((i % 3 ? u'a' : u'A') + i % 26) + std::u16string(i % 23, u'x');
    };
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i <= 1000; ++i)
        order.push_back(i);
    std::mt19937 random(5);
    std::shuffle(order.begin(), order.end(), random);
    localizable->collator.SetStrength(kColVal_Tertiary);
    uint32_t comparesOf[3] = {};
    PairList pairsOf[3];
    for (const int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        localizable->collator.prefixes = mode >= 1;
        localizable->collator.ranks = mode == 2;
        Make();
        for (uint32_t i : order)
            Add(textOf(i), i);
        ASSERT_GT(index->get_DataPageCount(), 5u);
        localizable->collator.compares = 0;
        for (uint32_t i : order)
            EXPECT_EQ(std::vector<uint32_t>{i}, IdsOf(index->FindAsBitSet(Text(textOf(i)), 1100))) << i;
        comparesOf[mode] = localizable->collator.compares;
        EXPECT_EQ(nullptr, index->FindAsBitSet(Text(u"common-beginning-of-zz"), 1100).get());
        // Upper case sorts first at tertiary strength: "COMMON..." is below every text.
        EXPECT_EQ(nullptr, index->FindAsBitSet(Text(u"COMMON-BEGINNING-OF-"), 1100).get());
        EXPECT_EQ(500u, IdsOf(index->FindStartsWith(Text(u"common-beginning"), 1100)).size())
            << "a search at primary strength";
        EXPECT_EQ(kColVal_Tertiary, localizable->collator.Strength());
        EXPECT_EQ(std::vector<uint32_t>{7}, IdsOf(index->FindAsBitSet(Text(textOf(7)), 1100)))
            << "after the strength came back";
        for (uint32_t k = 0; k < 300; ++k)
            Delete(textOf(order[k]), order[k]);
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        for (uint32_t k = 300; k < 1000; k += 7)
            EXPECT_EQ(std::vector<uint32_t>{order[k]}, IdsOf(index->FindAsBitSet(Text(textOf(order[k])), 1100)));
        pairsOf[mode] = StoredPairs();
    }
    EXPECT_EQ(pairsOf[0], pairsOf[1]);
    EXPECT_EQ(pairsOf[0], pairsOf[2]);
    EXPECT_LT(comparesOf[1], comparesOf[0]) << "the fences compare through their prefixes";
    EXPECT_LT(comparesOf[2], comparesOf[0]);
    EXPECT_GT(localizable->collator.ranksMade, 1000u);
}

// One text with thousands of RecIDs fills a run of big pages, and texts on either
// side of it keep coming: a page search through the fences' prefixes must treat the
// run's pages as CompareFence does, so that the file is the same with prefixes and
// without.
TEST_F(StringIndexTest, TextsBesideARunOfBigPagesGoWhereTheCollatorPutsThem)
{
    // The run is made first, so that its pages stay unwritten while the texts beside
    // it come; a few more of its RecIDs come among them.
    std::vector<std::pair<std::u16string, uint32_t>> adds;
    for (uint32_t id = 1; id <= 3000; ++id)
        adds.emplace_back(u"middle", id);
    std::vector<std::pair<std::u16string, uint32_t>> beside;
    for (uint32_t i = 0; i < 1500; ++i)
    {
        std::u16string text = i % 2 ? u"midd" : u"middlf";
        for (uint32_t n = i * 7919 % 1009; n != 0; n /= 10)
            text += char16_t(u'a' + n % 10);
        beside.emplace_back(text, 5000 + i);
    }
    for (uint32_t id = 3001; id <= 3020; ++id)
        beside.emplace_back(u"middle", id);
    std::mt19937 random(11);
    std::shuffle(beside.begin(), beside.end(), random);
    adds.insert(adds.end(), beside.begin(), beside.end());
    std::string bytesOf[2];
    PairList pairsOf[2];
    for (const bool prefixes : {false, true})
    {
        SCOPED_TRACE(prefixes);
        localizable->collator.prefixes = prefixes;
        Make();
        for (const auto& add : adds)
            Add(add.first, add.second);
        EXPECT_EQ(3020u, IdsOf(index->FindAsBitSet(Text(u"middle"), 7000)).size());
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Flush();
        bytesOf[prefixes] = file->Bytes(0, uint32_t(file->get_Length()));
        pairsOf[prefixes] = StoredPairs();
    }
    EXPECT_EQ(pairsOf[0], pairsOf[1]);
    EXPECT_TRUE(bytesOf[0] == bytesOf[1]);
}

// A search of a text's beginning runs at primary strength, and the fences it reads
// into the directory carry prefixes made at that strength, which order no case
// apart. The adds and searches on whole texts after it must leave those fences to
// the collator, so that they find and store what they do without prefixes.
TEST_F(StringIndexTest, FencePrefixesOfAStartsWithSearchPlaceNoLaterText)
{
    const auto textOf = [](uint32_t i)
    {
        std::u16string text;
        for (uint32_t n = i * 7919 % 100003; n != 0; n /= 7)
            text += char16_t((n % 3 == 0 ? u'A' : u'a') + n % 7);
        return text;
    };
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i <= 1200; ++i)
        order.push_back(i);
    std::mt19937 random(11);
    std::shuffle(order.begin(), order.end(), random);
    localizable->collator.SetStrength(kColVal_Tertiary);
    PairList pairsOf[2];
    std::vector<std::vector<uint32_t>> foundOf[2];
    for (const bool prefixes : {false, true})
    {
        SCOPED_TRACE(prefixes);
        localizable->collator.prefixes = prefixes;
        Make();
        for (uint32_t k = 0; k < 900; ++k)
            Add(textOf(order[k]), order[k]);
        ASSERT_GT(index->get_DataPageCount(), 5u);
        // Reopened, the directory knows no page: the searches below read the fences.
        index->Close();
        index->Open();
        for (const char16_t* start : {u"b", u"Ab", u"d", u"aC", u"f", u"g"})
            EXPECT_NE(nullptr, index->FindStartsWith(Text(start), 1300).get()) << std::u16string(start).size();
        for (uint32_t k = 900; k < order.size(); ++k)
            Add(textOf(order[k]), order[k]);
        for (uint32_t i = 1; i <= 1200; ++i)
            foundOf[prefixes].push_back(IdsOf(index->FindAsBitSet(Text(textOf(i)), 1300)));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        pairsOf[prefixes] = StoredPairs();
    }
    EXPECT_EQ(pairsOf[0], pairsOf[1]);
    EXPECT_EQ(foundOf[0], foundOf[1]);
}

// The offsets the index's page object holds for each data page, against offsets a
// second page object rebuilds from the same bytes.
void ExpectOffsetsOfEveryPageRebuilt(Index_String& strings)
{
    Index_String_Page& page = *strings.get_StringPage();
    const smart_ptr<Index_String_Page> fresh(new Index_String_Page(&strings));
    const uint32_t first = strings.get_CatalogPageCount() + 1;
    for (uint32_t logical = first; logical < first + strings.get_DataPageCount(); ++logical)
    {
        ASSERT_TRUE(page.GoToLogicalPage(logical));
        ASSERT_TRUE(fresh->GoToLogicalPage(logical));
        fresh->SetPointersTo(fresh->get_Data(), true);
        EXPECT_EQ(fresh->get_Offsets(), page.get_Offsets()) << "page " << logical;
    }
}

TEST_F(StringIndexTest, OffsetsTakenBackMatchTheirPagesThroughSplitsJoinsAndReopening)
{
    Make();
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i <= 1500; ++i)
        order.push_back(i);
    std::mt19937 random(41);
    std::shuffle(order.begin(), order.end(), random);
    const auto textOf = [](uint32_t i) { return u"w" + std::u16string(i % 23, u'q') + char16_t(u'a' + i % 26); };
    for (uint32_t k = 0; k < order.size(); ++k)
    {
        Add(textOf(order[k]) + char16_t(u'0' + order[k] % 10), order[k]);
        if (k % 250 == 249)
            ExpectOffsetsOfEveryPageRebuilt(Strings());
    }
    std::shuffle(order.begin(), order.end(), random);
    for (uint32_t k = 0; k < 1300; ++k)
    {
        Delete(textOf(order[k]) + char16_t(u'0' + order[k] % 10), order[k]);
        if (k % 250 == 249)
            ExpectOffsetsOfEveryPageRebuilt(Strings());
    }
    index->Close();
    index->Open();
    ExpectOffsetsOfEveryPageRebuilt(Strings());
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(StringIndexTest, OffsetsOfAPageAreNotTakenBackAfterAnotherObjectRewritesIt)
{
    Make();
    for (uint32_t i = 1; i <= 600; ++i)
        Add(u"text " + std::u16string(i % 17, u'z') + char16_t(u'a' + i % 26), i);
    ASSERT_GT(index->get_DataPageCount(), 2u);
    const uint32_t first = Strings().get_CatalogPageCount() + 1;
    Index_String_Page& page = *Strings().get_StringPage();
    const auto bytesOf = [&page] { return std::vector<char>(page.get_Data(), page.get_Data() + 4096); };
    ASSERT_TRUE(page.GoToLogicalPage(first + 1));
    const std::vector<char> secondBytes = bytesOf();
    const std::vector<uint32_t> secondOffsets = page.get_Offsets();
    ASSERT_TRUE(page.GoToLogicalPage(first));
    const std::vector<char> firstBytes = bytesOf();
    const std::vector<uint32_t> firstOffsets = page.get_Offsets();
    ASSERT_NE(secondOffsets, firstOffsets);

    const smart_ptr<Index_String_Page> writer(new Index_String_Page(&Strings()));
    const auto rewriteFirst = [&](const std::vector<char>& bytes)
    {
        ASSERT_TRUE(writer->GoToLogicalPage(first));
        writer->UpgradeLockToWrite();
        std::memcpy(writer->get_Data(), bytes.data(), bytes.size());
        writer->SetPointersTo(writer->get_Data(), true);
        writer->UnlockAll();
    };
    // Rewritten while the work page stands on it: the offsets it leaves with are stale.
    rewriteFirst(secondBytes);
    ASSERT_TRUE(page.GoToLogicalPage(first + 1));
    ASSERT_TRUE(page.GoToLogicalPage(first));
    EXPECT_EQ(secondOffsets, page.get_Offsets());
    // Rewritten while its offsets are kept.
    ASSERT_TRUE(page.GoToLogicalPage(first + 1));
    rewriteFirst(firstBytes);
    ASSERT_TRUE(page.GoToLogicalPage(first));
    EXPECT_EQ(firstOffsets, page.get_Offsets());
}

// The searches of a page's entries decide by sort-key prefixes wherever they differ,
// each entry's made once and kept with the page while the page object stands on
// others: a look-up then asks the collator only about the entry that holds its text
// (and a fence that holds it), and the stored pairs are those the collator alone
// makes. The page the object stands on is compared by the directory's fence too.
TEST_F(StringIndexTest, EntrySearchesDecideByPrefixesKeptWithTheirPage)
{
    const auto textOf = [](uint32_t i)
    {
        std::u16string text = u"k";
        for (uint32_t n = 100000 + i * 7919 % 100003, d = 0; d < 6; ++d, n /= 10)
            text += char16_t(u'a' + n % 10);
        return text;
    };
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i <= 3000; ++i)
        order.push_back(i);
    std::mt19937 random(17);
    std::shuffle(order.begin(), order.end(), random);
    PairList pairsOf[2];
    uint32_t comparesOf[2] = {};
    for (const bool prefixes : {false, true})
    {
        SCOPED_TRACE(prefixes);
        localizable->collator.prefixes = prefixes;
        Make();
        for (uint32_t i : order)
            Add(textOf(i), i);
        ASSERT_GT(index->get_DataPageCount(), 20u);
        for (uint32_t k = 0; k < order.size(); k += 3)
            Delete(textOf(order[k]), order[k]);
        for (uint32_t k = 0; k < order.size(); k += 3)
            Add(textOf(order[k]), order[k]);
        ExpectOffsetsOfEveryPageRebuilt(Strings());
        for (uint32_t i : order)
            ASSERT_EQ(std::vector<uint32_t>{i}, IdsOf(index->FindAsBitSet(Text(textOf(i)), 4000))) << i;
        localizable->collator.compares = 0;
        for (uint32_t i : order)
            EXPECT_EQ(std::vector<uint32_t>{i}, IdsOf(index->FindAsArraySet(Text(textOf(i)), 4000))) << i;
        comparesOf[prefixes] = localizable->collator.compares;
        EXPECT_EQ(nullptr, index->FindAsBitSet(Text(u"kzzzzzz"), 4000).get());
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        pairsOf[prefixes] = StoredPairs();
    }
    EXPECT_EQ(pairsOf[0], pairsOf[1]);
    // Without prefixes about fourteen collator calls a look-up.
    EXPECT_GT(comparesOf[0], 10 * order.size());
    EXPECT_LT(comparesOf[1], 3 * order.size());
}

// An added text's entry takes the prefix its add made of the text: look-ups of the
// texts of a page make the prefixes of the values they look up and of no entry.
TEST_F(StringIndexTest, AnAddedEntryTakesThePrefixOfItsText)
{
    localizable->collator.prefixes = true;
    Make();
    const auto textOf = [](uint32_t i)
    { return u"p" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'A' + i); };
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < 50; ++i)
        order.push_back(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (uint32_t i : order)
        Add(textOf(i), i + 1);
    ASSERT_EQ(1u, index->get_DataPageCount());
    localizable->collator.prefixesMade = 0;
    for (uint32_t i : order)
        EXPECT_EQ(std::vector<uint32_t>{i + 1}, IdsOf(index->FindAsArraySet(Text(textOf(i)), 100)));
    EXPECT_EQ(order.size(), localizable->collator.prefixesMade);
}

// A split hands each half the prefixes its entries had, whichever half the add that
// split the page goes to: look-ups of every text after the split make the prefixes of
// the values looked up and of the new fences, and find every text where it was added.
TEST_F(StringIndexTest, EntriesKeepTheirPrefixesThroughASplit)
{
    localizable->collator.prefixes = true;
    const auto textOf = [](char16_t first, uint32_t i)
    { return first + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'A' + i / 26); };
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < 40; ++i)
        order.push_back(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Until the page splits, each text below all others (the last lands in the lower
    // half) or above all others (in the upper half).
    for (const bool lower : {true, false})
    {
        SCOPED_TRACE(lower);
        Make();
        std::vector<std::u16string> texts;
        for (uint32_t i : order)
        {
            texts.push_back(textOf(u'p', i));
            Add(texts.back(), static_cast<uint32_t>(texts.size()));
        }
        ASSERT_EQ(1u, index->get_DataPageCount());
        for (uint32_t i = 0; i < 400 && index->get_DataPageCount() == 1; ++i)
        {
            texts.push_back(lower ? textOf(u'a', 399 - i) : textOf(u'z', i));
            Add(texts.back(), static_cast<uint32_t>(texts.size()));
        }
        ASSERT_EQ(2u, index->get_DataPageCount());
        localizable->collator.prefixesMade = 0;
        for (uint32_t k = 0; k < texts.size(); ++k)
            EXPECT_EQ(std::vector<uint32_t>{k + 1}, IdsOf(index->FindAsArraySet(Text(texts[k]), 500)));
        EXPECT_LE(localizable->collator.prefixesMade, texts.size() + 4);
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    }
}

TEST_F(StringIndexTest, ReopenedIndexReadsItsPages)
{
    Make();
    Add(u"kiwi", 2);
    Add(u"fig", 1);
    index->Close();
    index = CreateIndex_NotUnique_String(Text(u""), smart_ptr<I_File>(file.get()), String("string index"), nullptr,
                                         false, nullptr);
    index->Open();
    EXPECT_EQ(PairList({{u"fig", 1}, {u"kiwi", 2}}), StoredPairs());
    EXPECT_EQ(std::vector<uint32_t>{2}, IdsOf(index->FindAsBitSet(Text(u"kiwi"), 10)));
}

TEST_F(StringIndexTest, BaseValueMustBeText)
{
    smart_ptr<RecordingFile> other(new RecordingFile);
    const smart_ptr<const I_Value> number(new Value_string_null(5, nullptr));
    EXPECT_EQ(uint32_t(kErrIndex), ErrorOf(
                                       [&] {
                                           CreateIndex_NotUnique_String(nullptr, smart_ptr<I_File>(other.get()),
                                                                        String("x"), nullptr, false, nullptr);
                                       })
                                       .code);
    // A Text value becomes half a page wide.
    smart_ptr<I_Value> text(new Value_text_null(smart_ptr<I_Localizable>(localizable.get())));
    const smart_ptr<I_Index> made = CreateIndex_NotUnique_String(
        smart_ptr<const I_Value>(text.get()), smart_ptr<I_File>(other.get()), String("x"), nullptr, false, nullptr);
    EXPECT_EQ(2048u, made->get_BaseValue()->get_Allocated());
}

} // namespace
} // namespace test
} // namespace qmx
