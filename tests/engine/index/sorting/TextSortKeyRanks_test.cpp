// The sort map of a text column of a result table (table id 0) without an index:
// filled from one collator sort key per record, it must rank every record exactly
// as the map filled from an index built on the same column, under every collation
// setting of the field.
#include "engine/index/sorting/SM_Factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/index/I_Index.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZString.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/index/sorting/MapKeys.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kString = 19;

// Ties under some strengths, case and accent variants, punctuation that a shifted
// alternate ignores, digits that numeric collation reads as numbers, UTF-16 text
// beyond one unit per character, the empty text and NULLs (null pointers), long
// texts whose index keys (the first 127 units) are equal though the texts differ, or
// differ just before that length, and texts of long sort keys.
std::vector<std::u16string> Texts()
{
    const std::u16string shared(120, u'x');
    std::vector<std::u16string> texts = {
        u"abc",    u"ABC",        u"Abc",         u"\u00e1bc",       u"abc ",       u"a-bc",    u"a bc",
        u"abc",    u"",           u"item10",      u"item9",          u"item09",     u"Stra\u00dfe", u"strasse",
        u"STRASSE", u"\u65e5\u672c", u"\u65e5",    u"\U0001D518x",    u"\U0001D518", u"co\u0302te", u"c\u00f4te",
        u"cote",   u"c\u00f4t\u00e9", u"\u00e4",   u"a\u0308",        u"z",          u"\u00c5",  u"aa",
    };
    for (const char16_t* tail : {u"zzzzzzzz1", u"zzzzzzzz2", u"a", u"b"})
        texts.push_back(shared + tail);
    // Hangul syllables weigh several bytes a level each: sort keys longer than 512
    // bytes.
    std::u16string syllables;
    for (char16_t c = 0xAC00; syllables.size() < 110; c = char16_t(c + 29))
        syllables += c;
    texts.push_back(syllables + u"\uD55C");
    texts.push_back(syllables + u"\uAE00");
    texts.push_back(shared.substr(0, 100) + u"b");
    texts.push_back(shared.substr(0, 100) + u"a");
    return texts;
}

struct CollationCase
{
    const char* name;
    const char* locale;
    std::vector<std::pair<UColAttribute, UColAttributeValue>> attributes;
};

class TextSortKeyRanksTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        test::InstallIcuServices();
        // A result table: a sorted column would get a temporary index.
        table->get_TestStorage().put_TableID(0);
    }
    void TearDown() override
    {
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }
    void ReleaseFields() override { fields.clear(); }

    // A nullable String field of `maxLen` characters holding `texts`, record k + 1
    // holding texts[k]; every third record after them is NULL.
    ZString& NewColumn(uint32_t maxLen, const std::vector<std::u16string>& texts, const CollationCase& collation)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLen)));
        smart_ptr<ZString> field(dynamic_cast<ZString*>(MakeNewField(String("s"), kString)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kString, kFldNullable, properties);
        field->get_Storage()->Create();
        if (collation.locale)
            field->put_LocaleName(collation.locale);
        for (const auto& attribute : collation.attributes)
            field->put_CollationAttribute(attribute.first, attribute.second);
        const uint32_t count = static_cast<uint32_t>(texts.size() + 3);
        table->put_RecordCount(count);
        for (uint32_t recId = 1; recId <= count; ++recId)
        {
            if (recId <= texts.size())
                field->get_Value()->put_String(String(texts[recId - 1].c_str()));
            else
                field->get_Value()->put_IsNull(true);
            field->WriteValue(recId);
        }
        fields.push_back(field);
        return *field;
    }

    static std::vector<uint32_t> Ranks(ZString& field)
    {
        return test::KeysOf(Get_SM(smart_ptr<I_FieldSortable>(&field), true));
    }

    std::vector<smart_ptr<ZString>> fields;
};

TEST_F(TextSortKeyRanksTest, SortKeyRanksAreTheRanksOfAnIndexOnTheColumnUnderEachCollation)
{
    const CollationCase cases[] = {
        {"root, defaults", nullptr, {}},
        {"primary strength", nullptr, {{kColAttr_Strength, kColVal_Primary}}},
        {"secondary strength", nullptr, {{kColAttr_Strength, kColVal_Secondary}}},
        {"identical strength", "de", {{kColAttr_Strength, kColVal_Identical}}},
        {"upper case first", nullptr, {{kColAttr_CaseFirst, kColVal_UpperFirst}}},
        {"case level at primary strength", "sv", {{kColAttr_Strength, kColVal_Primary}, {kColAttr_CaseLevel, kColVal_On}}},
        {"shifted punctuation", nullptr, {{kColAttr_AlternateHandling, kColVal_Shifted}}},
        {"numeric collation", "en", {{kColAttr_NumericCollation, kColVal_On}}},
        {"French accents", "fr_CA", {{kColAttr_FrenchCollation, kColVal_On}}},
        {"normalization", "de", {{kColAttr_NormalizationMode, kColVal_On}}},
    };
    const std::vector<std::u16string> texts = Texts();
    for (const CollationCase& collation : cases)
    {
        SCOPED_TRACE(collation.name);
        Restart();
        ZString& field = NewColumn(300, texts, collation);

        const std::vector<uint32_t> byKeys = Ranks(field);
        // No index was made to rank the column.
        EXPECT_FALSE(field.get_Indexed());
        EXPECT_FALSE(field.get_Storage()->get_IndexFile(false));

        field.put_Indexed(true);
        const smart_ptr<I_Index> index = field.get_Storage()->get_IndexFile(false);
        ASSERT_TRUE(index);
        const std::vector<uint32_t> byIndex = Ranks(field);
        ASSERT_EQ(texts.size() + 3, byIndex.size());
        EXPECT_EQ(byIndex, byKeys);
        // The index ranks every distinct text and leaves the NULL records at 0.
        EXPECT_EQ(index->get_DistinctValuesCount(), *std::max_element(byIndex.begin(), byIndex.end()));
        EXPECT_EQ(0u, byIndex.back());
    }
}

TEST_F(TextSortKeyRanksTest, EqualTextsAndTextsEqualAsIndexKeysTie)
{
    const std::vector<std::u16string> texts = Texts();
    ZString& field = NewColumn(300, texts, CollationCase{"root, defaults", nullptr, {}});
    const std::vector<uint32_t> ranks = Ranks(field);
    ASSERT_EQ(texts.size() + 3, ranks.size());
    EXPECT_FALSE(field.get_Indexed());
    EXPECT_EQ(ranks[0], ranks[7]);
    EXPECT_NE(ranks[0], ranks[1]);
    // The empty text comes first, NULL records have no rank.
    EXPECT_EQ(1u, ranks[8]);
    EXPECT_EQ(0u, ranks[texts.size()]);
    // Texts equal in their first 127 units tie; those differing at unit 121 or 101
    // do not.
    const size_t longs = texts.size() - 8;
    EXPECT_EQ(ranks[longs], ranks[longs + 1]);
    EXPECT_LT(ranks[longs + 2], ranks[longs + 3]);
    EXPECT_LT(ranks[texts.size() - 1], ranks[texts.size() - 2]);
}

} // namespace
} // namespace qmx
