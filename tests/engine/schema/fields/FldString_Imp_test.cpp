// The string mix-in over real RAM tables: indexing by words through the field's own
// temporary index style, the starts-with, ends-with and contains searches on both
// roads, and splitting into words.
#include "engine/schema/fields/FldString_Imp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/BitSet.h"
#include "base/values/Value_string.h"
#include "engine/index/I_Index.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldSearchKit.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FieldTestTable.h"

namespace qmx
{
namespace
{

using test::Ids;

constexpr ESearch kByIndex = kSearch_Indexed;
constexpr ESearch kByScan = kSearch_Scan;
constexpr uint32_t kString = 19;
constexpr uint32_t kLong = 8;

class FldStringTest : public test::TableFixture
{
protected:
    // Runs before each test. The same StyleDatabase object goes into mDatabase for the table to
    // use and into styles, so that a test can inspect the index styles a field registers. Number 3
    // given to the table comes back in the style name _tmp_3_7.
    void SetUp() override
    {
        TableFixture::SetUp();
        test::InstallIcuServices();
        styles = new test::StyleDatabase();
        mDatabase = styles;
        table = new Table(mDatabase.get(), String(u"T"), 3, kTblPermanent, kStorage_RAM, 1);
        table->get_Storage()->Create();
    }

    void TearDown() override
    {
        // The table goes before the base fixture is torn down, and the services that SetUp
        // replaced with the ICU ones are installed last, so the next test does not start with the
        // ICU binding.
        table = nullptr;
        TableFixture::TearDown();
        test::InstallTestServices();
    }

    // The length limit travels as a Prop_MaxLen property, in the characters that the pattern
    // length is later compared with.
    smart_ptr<I_FieldEx> AddString(const char16_t* name, uint32_t maxLength)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
        return FieldEx(table->CreateField(String(name), kString, kFldNullable, properties));
    }

    // Writes each text into the field's current value and then appends a record, so the texts
    // become records 1, 2, ... in list order when the table was empty before.
    void AddTexts(I_Field& field, std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* text : texts)
        {
            field.get_Value(kPlain)->put_String(String(text));
            table->AddRecord();
        }
    }

    // The field must offer I_FldString, because the queried pointer is dereferenced at once.
    static I_FldString& Text(I_FieldEx& field)
    {
        return *static_cast<I_FldString*>(field.QueryInterface(IID_I_FldString));
    }

    // maxChars is the room of the value, not the length of its text. The default of 40 exceeds the
    // 10 characters of the shorter fields, so a pattern can be longer than anything such a field
    // holds.
    static smart_ptr<I_Value> Pattern(const char16_t* text, int32_t maxChars = 40)
    {
        smart_ptr<I_Value> result(internal::CreateValue(kString, 0, &maxChars, nullptr));
        result->put_String(String(text));
        return result;
    }

    smart_ptr<test::StyleDatabase> styles;
    smart_ptr<Table> table;
};

TEST_F(FldStringTest, IndexingByWordsUsesTheFieldsOwnStyleAndRebuildsTheIndex)
{
    // These four fields come first so that the string field gets ID 7. As 7 differs from table
    // number 3, a style name with the two swapped would be noticed.
    for (const char16_t* name : {u"a", u"b", u"c", u"d"})
        table->CreateField(String(name), kLong, 0, nullptr);
    const smart_ptr<I_FieldEx> field = AddString(u"s", 40);
    ASSERT_EQ(7u, field->get_ID());
    const smart_ptr<test::FieldTestSchema> schema(new test::FieldTestSchema());
    // The schema has to be attached before the switch below, since the test reads the by-words
    // setting back from it.
    dynamic_cast<I_SchemaStorable_Impl&>(*field).put_Schema(smart_ptr<I_Schema>(schema.get()));
    AddTexts(*field, {u"one two", u"three"});
    // Indexing happens after the records are in, so the index already covers whole values when the
    // switch to words has to replace it.
    field->get_Storage()->MakeIndexed();
    const smart_ptr<I_Index> first = field->get_Storage()->get_IndexFile(false);
    ASSERT_TRUE(first);
    // The schema looks properties up by storable item, so the same field is needed through that
    // interface.
    const smart_ptr<I_SchemaStorable> item(static_cast<I_SchemaStorable*>(dynamic_cast<Field_Imp*>(field.get())));
    bool found = false;

    Text(*field).put_IndexByWords(true);
    ASSERT_EQ(1u, styles->styles.size());
    // This reference stays usable after the switch back, because the database still lists the one
    // style then.
    const IndexStyle& style = *styles->styles[0];
    EXPECT_EQ(String(u"_tmp_3_7"), style.get_Name());
    EXPECT_TRUE(style.get_IsTemporary());
    const smart_ptr<I_Property> byWords = style.get_Property(String(u"bywords"));
    ASSERT_TRUE(byWords);
    EXPECT_TRUE(byWords->get_Boolean());
    EXPECT_TRUE(field->get_Storage()->get_Flags() & kFldIndexByWords);
    EXPECT_TRUE(Text(*field).get_IndexByWords());
    EXPECT_EQ(1, schema->GetPropertyAsLong(item, kSysItem_ByWords, &found));
    EXPECT_TRUE(found);
    const smart_ptr<I_Index> second = field->get_Storage()->get_IndexFile(false);
    ASSERT_TRUE(second);
    // Comparing pointers is sound because first still holds the old index, so its address cannot
    // have been reused.
    EXPECT_FALSE(second == first);
    // "tw" begins the second word of "one two", so record 1 answers only when words are indexed;
    // "three" begins with "th".
    EXPECT_EQ("{1}", Ids(Text(*field).FindStartsWith(Pattern(u"tw"), nullptr, kByIndex)));

    Text(*field).put_IndexByWords(false);
    // Switching back reuses the style: the list still has one entry, and the property is removed
    // from it instead of being set to false.
    EXPECT_EQ(1u, styles->styles.size());
    EXPECT_FALSE(style.get_Property(String(u"bywords")));
    EXPECT_FALSE(field->get_Storage()->get_Flags() & kFldIndexByWords);
    EXPECT_EQ(0, schema->GetPropertyAsLong(item, kSysItem_ByWords, &found));
    const smart_ptr<I_Index> third = field->get_Storage()->get_IndexFile(false);
    EXPECT_FALSE(third == second);
    // With whole values indexed again, "one two" starts with "one", so the same search finds
    // nothing and returns no set.
    EXPECT_EQ("null", Ids(Text(*field).FindStartsWith(Pattern(u"tw"), nullptr, kByIndex)));
}

TEST_F(FldStringTest, TextSearchesAnswerAlikeOnBothRoads)
{
    const smart_ptr<I_FieldEx> plain = AddString(u"plain", 10);
    const smart_ptr<I_FieldEx> indexed = AddString(u"indexed", 10);
    indexed->get_Storage()->MakeIndexed();
    for (const char16_t* text : {u"alpha", u"alphabet", u"beta", u"gamma", u"Alp"})
    {
        // Both fields are filled before the single AddRecord, so a record holds the same text in
        // each and the expected IDs apply to both.
        plain->get_Value(kPlain)->put_String(String(text));
        indexed->get_Value(kPlain)->put_String(String(text));
        table->AddRecord();
    }
    using Search = std::function<smart_ptr<BitSet>(I_FldString&, const smart_ptr<I_Value>&, ESearch)>;
    const Search startsWith = [](I_FldString& f, const smart_ptr<I_Value>& p, ESearch m)
    { return f.FindStartsWith(p, nullptr, m); };
    const Search endsWith = [](I_FldString& f, const smart_ptr<I_Value>& p, ESearch m)
    { return f.FindEndsWith(p, nullptr, m); };
    const Search contains = [](I_FldString& f, const smart_ptr<I_Value>& p, ESearch m)
    { return f.FindContains(p, nullptr, m); };
    // Records 1 to 5 hold alpha, alphabet, beta, gamma and Alp. Record 5 is missing from the first
    // answer because case counts, and a search without matches yields a null set, shown as "null".
    const struct
    {
        const char* name;
        Search search;
        const char16_t* pattern;
        const char* expected;
    } cases[] = {
        {"starts with alp", startsWith, u"alp", "{1,2}"},
        {"starts with what no value holds", startsWith, u"zeta", "null"},
        {"ends with a", endsWith, u"a", "{1,3,4}"},
        {"contains ph", contains, u"ph", "{1,2}"},
        {"contains mm", contains, u"mm", "{4}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The plain field has no index, yet asking for the indexed road must still give the right
        // answer.
        EXPECT_EQ(c.expected, Ids(c.search(Text(*plain), Pattern(c.pattern), kByIndex)));
        EXPECT_EQ(c.expected, Ids(c.search(Text(*indexed), Pattern(c.pattern), kByIndex)));
        EXPECT_EQ(c.expected, Ids(c.search(Text(*indexed), Pattern(c.pattern), kByScan)));
    }
    // The pattern matches records 1 and 2 and the selection holds 2 and 3, so only 2 is left on
    // either road.
    smart_ptr<BitSet> selection = table->SelectNoneRecords();
    selection->Append(2);
    selection->Append(3);
    for (const ESearch mode : {kByIndex, kByScan})
        EXPECT_EQ("{2}", Ids(Text(*indexed).FindStartsWith(Pattern(u"alp"), selection, mode)));
}

TEST_F(FldStringTest, APatternLongerThanAStringFieldsValuesFindsNothingWithoutSearching)
{
    const smart_ptr<I_FieldEx> field = AddString(u"s", 10);
    field->get_Storage()->MakeIndexed();
    AddTexts(*field, {u"abcdefghij"});
    Field_Statistics& statistics = *field->get_Statistics();
    // The counters are compared with these starting values, so earlier activity on the field does
    // not matter.
    const int64_t indexed = statistics.Get(Field_Statistics::kFindIndexed);
    const int64_t scans = statistics.Get(Field_Statistics::kFindNotIndexed);
    for (const ESearch mode : {kByIndex, kByScan})
    {
        // The pattern has 11 characters and the field allows 10, so no value can start with it or
        // contain it. Unchanged counters afterwards show that neither road was taken.
        EXPECT_EQ("null", Ids(Text(*field).FindStartsWith(Pattern(u"abcdefghijk"), nullptr, mode)));
        EXPECT_EQ("null", Ids(Text(*field).FindContains(Pattern(u"abcdefghijk"), nullptr, mode)));
    }
    EXPECT_EQ(indexed, statistics.Get(Field_Statistics::kFindIndexed));
    EXPECT_EQ(scans, statistics.Get(Field_Statistics::kFindNotIndexed));
    // The room a pattern was made with does not count, only its text.
    EXPECT_EQ("{1}", Ids(Text(*field).FindStartsWith(Pattern(u"abc", 200), nullptr, kByIndex)));
    // One more indexed search proves that this pattern, with room for 200 but only 3 characters of
    // text, was not turned away by the length check.
    EXPECT_EQ(indexed + 1, statistics.Get(Field_Statistics::kFindIndexed));
}

TEST_F(FldStringTest, SplittingIntoWordsNeedsAnIndex)
{
    const smart_ptr<I_FieldEx> field = AddString(u"s", 40);
    EXPECT_EQ(String(), Text(*field).SplitToWords(String(u"one two")));
    field->get_Storage()->MakeIndexed();
    Text(*field).put_IndexByWords(true);
    // Only a non-empty answer is required, so the form of the word list is not fixed here.
    EXPECT_FALSE(Text(*field).SplitToWords(String(u"one two")).isEmpty());
}

} // namespace
} // namespace qmx
