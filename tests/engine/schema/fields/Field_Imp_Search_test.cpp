// The field searches over real RAM tables: value, range and list searches on both
// roads, ValueExists, the ArraySet searches, LIKE and regular expressions, NULL
// searches with their explain entries, DISTINCT, the aggregates and the search
// counters.
#include "engine/schema/fields/Field_Imp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/Value_string.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/fields/FieldAggregates.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldSearchKit.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

// An indexed mode is a request, not a guarantee: on a field without an index the same call scans,
// which several tests use to check one expected result on both roads.
constexpr ESearch kByIndex = kSearch_Indexed;
constexpr ESearch kByScan = kSearch_Scan;
// The type numbers go to CreateField and CreateValue and are compared with what get_Type returns,
// so they must match the engine's own numbering.
constexpr uint32_t kLong = 8;
constexpr uint32_t kByte = 3;
constexpr uint32_t kUShort = 5;
constexpr uint32_t kString = 19;
// The largest uint32_t, so a limited search can never fill up before it has seen the whole table.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

using test::Ids;
using test::StyleDatabase;

// Each test starts with an empty table. A record is made in two steps: the values are put into the
// fields with kPlain, then AddRecord stores them as the next record. Record ids start at 1, so the
// expected sets can be read straight off the order of the values.
class FieldSearchTest : public test::TableFixture
{
protected:
    // The order matters: the base fixture comes first, then its services and its database are
    // replaced, and only then is the table made, so that it is created with StyleDatabase already
    // in place.
    void SetUp() override
    {
        TableFixture::SetUp();
        test::InstallIcuServices();
        styles = new StyleDatabase();
        mDatabase = styles;
        table = MakeTable();
    }

    // Lets go of the table before the base fixture is torn down, and puts the test services back
    // last so that the ICU ones do not carry over into other tests.
    void TearDown() override
    {
        table = nullptr;
        TableFixture::TearDown();
        test::InstallTestServices();
    }

    // Creates the column in the current table and hands back its I_FieldEx side, the one with the
    // searches. A test that replaces the table must add its fields again.
    smart_ptr<I_FieldEx> Add(const char16_t* name, uint32_t type, uint16_t flags,
                             const smart_ptr<PropertyContainer>& properties = nullptr)
    {
        return FieldEx(table->CreateField(String(name), type, flags, properties));
    }

    // The length limit travels as a Prop_MaxLen property. Fields are nullable unless flags are
    // passed, so a test that wants a NOT NULL string has to give 0.
    smart_ptr<I_FieldEx> AddString(const char16_t* name, uint32_t maxLength, uint16_t flags = kFldNullable)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
        return Add(name, kString, flags, properties);
    }

    // One record per value; a null text is NULL.
    void AddTexts(I_Field& field, std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* text : texts)
        {
            if (text)
                field.get_Value(kPlain)->put_String(String(text));
            else
                field.put_IsNull(true, kPlain);
            table->AddRecord();
        }
    }

    // One record per value; kNull is NULL.
    static constexpr int32_t kNull = -999;
    // Since kNull is an ordinary int32_t, -999 can't be used as a real test value: it would be
    // stored as NULL. The field must be nullable for a list that holds kNull.
    void AddValues(I_Field& field, std::initializer_list<int32_t> values)
    {
        for (const int32_t value : values)
        {
            if (value == kNull)
                field.put_IsNull(true, kPlain);
            else
                Set(field, value);
            table->AddRecord();
        }
    }

    // The value is made nullable whatever it holds, so one helper serves both real operands and
    // the NULL operand.
    static smart_ptr<I_Value> LongValue(int32_t value)
    {
        smart_ptr<I_Value> result(internal::CreateValue(kLong, kFldNullable));
        if (value == kNull)
            result->put_IsNull(true);
        else
            result->put_Long(value);
        return result;
    }

    // maxChars is the room the value is made with, not the length of the text. With the default of
    // 40 an operand may have far more room than the searched field, which the ValueExists test
    // relies on.
    static smart_ptr<I_Value> Text(const char16_t* text, int32_t maxChars = 40)
    {
        smart_ptr<I_Value> result(internal::CreateValue(kString, 0, &maxChars, nullptr));
        result->put_String(String(text));
        return result;
    }

    // Starts from the table's own empty set and appends record ids. An empty list gives an empty
    // selection, which is not the same as passing nullptr: nullptr searches the whole table, an
    // empty selection visits nothing.
    smart_ptr<BitSet> Selection(std::initializer_list<uint32_t> ids) const
    {
        smart_ptr<BitSet> set = table->SelectNoneRecords();
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    // Counters are running totals, so tests read one before a search and compare the difference
    // rather than an absolute number.
    static int64_t Counter(I_FieldEx& field, Field_Statistics::ECounter counter)
    {
        return field.get_Statistics()->Get(counter);
    }

    smart_ptr<StyleDatabase> styles;
    smart_ptr<Table> table;
};

TEST_F(FieldSearchTest, ValueSearchesOnBothRoadsSkipDeletedUnselectedAndNullRecords)
{
    // Two columns get identical values, so any difference in a result comes from the road and not
    // from the data. The index is made while the table is still empty, which means AddRecord and
    // DeleteRecord have to keep it up to date.
    const smart_ptr<I_FieldEx> plain = Add(u"plain", kLong, kFldNullable);
    const smart_ptr<I_FieldEx> indexed = Add(u"indexed", kLong, kFldNullable);
    indexed->get_Storage()->MakeIndexed();
    for (const int32_t value : {1, 2, kNull, 3, 2})
    {
        for (I_FieldEx* field : {plain.get(), indexed.get()})
        {
            if (value == kNull)
                field->put_IsNull(true, kPlain);
            else
                Set(*field, value);
        }
        table->AddRecord();
    }
    // Deleting does not renumber. What remains is 2 in record 2, NULL in record 3, 3 in record 4
    // and 2 in record 5; the value 1 is gone from the live records.
    table->DeleteRecord(1);

    // In the expected texts "null" stands for a null result pointer and "{}" for a set without
    // members. Here a search without a match must return no set at all.
    const struct
    {
        const char* name;
        std::function<smart_ptr<BitSet>(I_FieldEx&, ESearch)> search;
        const char* expected;
    } cases[] = {
        {"value held only by a deleted record",
         [](I_FieldEx& f, ESearch m) { return f.FindValue(LongValue(1), nullptr, m); }, "null"},
        {"value held only outside the selection",
         [&](I_FieldEx& f, ESearch m) {
             // Record 3 is NULL and record 4 holds 3, so the matches in records 2 and 5 both lie
             // outside the selection.
             return f.FindValue(LongValue(2), Selection({3, 4}), m);
         },
         "null"},
        {"value in the selection",
         [&](I_FieldEx& f, ESearch m) {
             return f.FindValue(LongValue(2), Selection({2, 3}), m);
         },
         "{2}"},
        {"value", [](I_FieldEx& f, ESearch m) { return f.FindValue(LongValue(2), nullptr, m); }, "{2,5}"},
        {"NULL value", [](I_FieldEx& f, ESearch m) { return f.FindValue(LongValue(kNull), nullptr, m); }, "null"},
        {"not value", [](I_FieldEx& f, ESearch m) { return f.FindNotValue(LongValue(2), nullptr, m); }, "{4}"},
        {"range [2, 3]",
         [](I_FieldEx& f, ESearch m)
         { return f.FindRange(smart_ptr<const Range>(new Range(true, LongValue(2), LongValue(3), true)), nullptr, m); },
         "{2,4,5}"},
        {"values 3 and 1",
         [](I_FieldEx& f, ESearch m)
         {
             // The 1 was held only by the deleted record 1, so just the 3 in record 4 is left to
             // find.
             smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(10, true));
             values->AddItem(LongValue(1));
             values->AddItem(LongValue(3));
             return f.FindValues(values, nullptr, m);
         },
         "{4}"},
        {"ranges (, 2) and (2, )",
         [](I_FieldEx& f, ESearch m)
         {
             // Both ranges leave out their bound, so records 2 and 5 fall between them. The lower
             // range could match only the deleted record 1, and the NULL in record 3 belongs to
             // neither range, which leaves record 4.
             smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges(new ArrayOfSmartPtrs<smart_ptr<Range>>(10, true));
             ranges->AddItem(smart_ptr<Range>(new Range(false, nullptr, LongValue(2), false)));
             ranges->AddItem(smart_ptr<Range>(new Range(false, LongValue(2), nullptr, false)));
             return f.FindRanges(ranges, nullptr, m);
         },
         "{4}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case runs three ways: index mode without an index, index mode with one, and a
        // forced scan of the indexed field. The last shows that having an index does not change
        // what a scan finds.
        EXPECT_EQ(c.expected, Ids(c.search(*plain, kByIndex))) << "scan";
        EXPECT_EQ(c.expected, Ids(c.search(*indexed, kByIndex))) << "index";
        EXPECT_EQ(c.expected, Ids(c.search(*indexed, kByScan))) << "scan of an indexed field";
    }
}

TEST_F(FieldSearchTest, ListSearchesCastTheCallersElementsInPlace)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, 0);
    AddValues(*field, {4, 12});
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(10, true));
    // The operand is text while the field is Long, so the search has to cast it before it can
    // match the 12 in record 2.
    values->AddItem(Text(u"12"));
    EXPECT_EQ("{2}", Ids(field->FindValues(values, nullptr, kByIndex)));
    // The cast replaces or changes the element in the caller's own list: after the search it is a
    // Long. A caller that needs the original type must keep its own copy. Item positions start at
    // 1.
    EXPECT_EQ(kLong, values->get_ItemAt(1)->get_Type());
}

TEST_F(FieldSearchTest, ValueExistsRefusesTooLongValuesAndCountsEveryMatchWhenAsked)
{
    const smart_ptr<I_FieldEx> name = AddString(u"name", 5);
    AddTexts(*name, {u"ab", u"cd", u"ab", u"ab"});
    // 77 is a marker no search here could produce, so an untouched count can be told from one that
    // was set to 0.
    uint32_t count = 77;
    const int64_t scans = Counter(*name, Field_Statistics::kFindNotIndexed);
    // Six characters can't be in a field limited to five, so the answer is false before any search
    // starts: the count keeps its 77 and the scan counter does not move.
    EXPECT_FALSE(name->ValueExists(Text(u"abcdef", 10), nullptr, &count, kByIndex));
    EXPECT_EQ(77u, count);
    EXPECT_EQ(scans, Counter(*name, Field_Statistics::kFindNotIndexed));

    // Only the text counts, not the room the value was made with.
    EXPECT_TRUE(name->ValueExists(Text(u"ab", 40), nullptr, &count, kByIndex));
    EXPECT_EQ(3u, count);
    EXPECT_TRUE(name->ValueExists(Text(u"ab", 5), Selection({2, 3}), &count, kByIndex));
    EXPECT_EQ(1u, count);
    // A search that does run and finds nothing writes 0 to the count, unlike the refused value
    // above.
    EXPECT_FALSE(name->ValueExists(Text(u"zz", 5), nullptr, &count, kByIndex));
    EXPECT_EQ(0u, count);

    // Without a count the scan stops at the first match.
    const int64_t reads = Counter(*name, Field_Statistics::kReadValue);
    EXPECT_TRUE(name->ValueExists(Text(u"ab", 5), nullptr, nullptr, kByIndex));
    EXPECT_EQ(reads + 1, Counter(*name, Field_Statistics::kReadValue));

    name->get_Storage()->MakeIndexed();
    EXPECT_TRUE(name->ValueExists(Text(u"ab", 5), nullptr, &count, kByIndex));
    EXPECT_EQ(3u, count);
    // The index road keeps to the selection too.
    EXPECT_TRUE(name->ValueExists(Text(u"ab", 5), Selection({2, 3}), &count, kByIndex));
    EXPECT_EQ(1u, count);
    // Record 2 holds "cd". The index knows three records with "ab", but none is selected, so the
    // result is false and the count 0.
    EXPECT_FALSE(name->ValueExists(Text(u"ab", 5), Selection({2}), &count, kByIndex));
    EXPECT_EQ(0u, count);
}

TEST_F(FieldSearchTest, ArraySetSearchesHonourTheirLimitOnlyWhereTheyCan)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, 0);
    AddValues(*field, {7, 5, 5, 9, 5});
    // A limit of 0 gives a null set even though three records match; with a limit of 1 the scan
    // keeps the first match, record 2.
    EXPECT_EQ("null", Ids(field->FindValueAsArraySet(LongValue(5), nullptr, 0, kByScan)));
    EXPECT_EQ("{2}", Ids(field->FindValueAsArraySet(LongValue(5), nullptr, 1, kByScan)));
    EXPECT_EQ("{3,5}", Ids(field->FindValueAsArraySet(LongValue(5), Selection({1, 3, 5}), kNoLimit, kByScan)));
    // FindSingleValue returns a record id rather than a set, here the first of records 2, 3 and 5.
    EXPECT_EQ(2u, field->FindSingleValue(LongValue(5), nullptr, kByScan));
    // The range is open upwards and leaves out 6, so it matches the 7 in record 1 and the 9 in
    // record 4.
    const smart_ptr<const Range> above6(new Range(false, LongValue(6), nullptr, false));
    EXPECT_EQ("{1}", Ids(field->FindRangeAsArraySet(above6, nullptr, 1, kByScan)));

    field->get_Storage()->MakeIndexed();
    // With an index and a selection together the limit of 1 is not applied: both matches, 3 and 5,
    // come back. Callers must not take the limit as an upper bound on the size of the result.
    EXPECT_EQ("{3,5}", Ids(field->FindValueAsArraySet(LongValue(5), Selection({1, 3, 5}), 1, kByIndex)));
    EXPECT_EQ("{1,4}", Ids(field->FindRangeAsArraySet(above6, Selection({1, 4}), 1, kByIndex)));
    EXPECT_EQ("null", Ids(field->FindValueAsArraySet(LongValue(5), Selection({1, 4}), 1, kByIndex)));
    // Without a selection the index road does keep to the limit. Only the count is checked, so no
    // promise is made about which of the three matching records is returned.
    const smart_ptr<ArraySet> one = field->FindValueAsArraySet(LongValue(5), nullptr, 1, kByIndex);
    ASSERT_TRUE(one);
    EXPECT_EQ(1u, one->get_Count());
}

TEST_F(FieldSearchTest, NoIntegerEqualsAFractionOnEitherRoadOrInEitherSetKind)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, 0);
    // The stored values are the two neighbours of 2.5. If the operand were rounded or cut to a
    // Long, it would become 2 or 3 and match something, so a null result shows that neither
    // happened.
    AddValues(*field, {2, 3, 2});
    const smart_ptr<I_Value> fraction(internal::CreateValue(13, kFldNullable));
    fraction->put_Double(2.5);
    // The scan has to come first, because the second pass indexes the same field. MakeIndexed is
    // called on a filled table here, so the index must take in the records that already exist.
    for (const bool indexed : {false, true})
    {
        if (indexed)
            field->get_Storage()->MakeIndexed();
        const ESearch road = indexed ? kByIndex : kByScan;
        EXPECT_EQ("null", Ids(field->FindValue(fraction, nullptr, road))) << indexed;
        EXPECT_EQ("null", Ids(field->FindValueAsArraySet(fraction, nullptr, kNoLimit, road))) << indexed;
        // The control: a whole number is still found in records 1 and 3 on the same road, so the
        // null results above do not come from a search that finds nothing at all.
        EXPECT_EQ("{1,3}", Ids(field->FindValueAsArraySet(LongValue(2), nullptr, kNoLimit, road))) << indexed;
    }
}

TEST_F(FieldSearchTest, LikeTakesTheStartsWithRoadOnlyForAPlainPrefix)
{
    const smart_ptr<I_FieldEx> name = AddString(u"name", 20);
    // The data holds the wildcards as plain characters too: "abc%" in record 2 and "a_cz" in
    // record 5. Record 6 is NULL and must not match any pattern, not even "%".
    AddTexts(*name, {u"abcd", u"abc%", u"xabc", u"ab", u"a_cz", nullptr});
    name->get_Storage()->MakeIndexed();
    I_FldString& text = *static_cast<I_FldString*>(name->QueryInterface(IID_I_FldString));

    const smart_ptr<I_Value> prefix = Text(u"abc%");
    const int64_t indexed = Counter(*name, Field_Statistics::kFindIndexed);
    // "abc%" has to give the same records as a starts-with search for "abc". Each of the two calls
    // adds one to kFindIndexed, hence the 2 below, which shows that FindLike took the same road.
    EXPECT_EQ(Ids(text.FindStartsWith(Text(u"abc"), nullptr, kByIndex)),
              Ids(name->FindLike(prefix, u'\\', nullptr, kByIndex)));
    EXPECT_EQ(indexed + 2, Counter(*name, Field_Statistics::kFindIndexed));
    // The search works with the prefix without its "%", but the caller's pattern value must come
    // back unchanged.
    EXPECT_EQ(String(u"abc%"), prefix->get_String(-1));

    // None of these is a plain prefix: "_" or a leading "%" needs real matching, "%" alone has no
    // prefix, and in "abc\\%" the escaped "%" is a literal character, so only record 2 fits. The
    // unchanged kFindIndexed counter shows that the starts-with road was not taken.
    const struct
    {
        const char16_t* pattern;
        const char* expected;
    } general[] = {{u"a_c%", "{1,2,5}"}, {u"%abc", "{3}"}, {u"%", "{1,2,3,4,5}"}, {u"abc\\%", "{2}"}};
    for (const auto& c : general)
    {
        SCOPED_TRACE(std::string(c.expected));
        const int64_t before = Counter(*name, Field_Statistics::kFindIndexed);
        EXPECT_EQ(c.expected, Ids(name->FindLike(Text(c.pattern), u'\\', nullptr, kByIndex)));
        EXPECT_EQ(before, Counter(*name, Field_Statistics::kFindIndexed));
        EXPECT_EQ(c.expected, Ids(name->FindLike(Text(c.pattern), u'\\', nullptr, kByScan)));
    }
    EXPECT_EQ("{2,3}", Ids(name->FindLike(Text(u"%abc%"), u'\\', Selection({2, 3, 4}), kByIndex)));
}

TEST_F(FieldSearchTest, AFieldOfAnotherTypeMatchesPatternsAgainstItsText)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, kFldNullable);
    // Patterns run against the numbers as text: "1%" fits "12" and "13", and the expression "1$"
    // fits only "21". The NULL in record 4 has no text to match.
    AddValues(*field, {12, 21, 13, kNull});
    for (const ESearch mode : {kByIndex, kByScan})
    {
        EXPECT_EQ("{1,3}", Ids(field->FindLike(Text(u"1%"), 0, nullptr, mode)));
        EXPECT_EQ("{2}", Ids(field->FindRegEx(Text(u"1$"), nullptr, mode)));
    }
    field->get_Storage()->MakeIndexed();
    EXPECT_EQ("{1,3}", Ids(field->FindLike(Text(u"1%"), 0, nullptr, kByIndex)));
    // "1_" fits records 1 and 3, and the selection removes record 1. An escape character of 0 is
    // passed where the pattern needs none.
    EXPECT_EQ("{3}", Ids(field->FindLike(Text(u"1_"), 0, Selection({2, 3, 4}), kByIndex)));
}

TEST_F(FieldSearchTest, PatternSearchesUseTheIndexUpTo255Characters)
{
    // The length limit and the word flag each force a scan on their own: 255 characters still use
    // the index, 256 do not, and an index by words is not used for a regular expression even at
    // 255.
    const struct
    {
        uint32_t maxLength;
        uint16_t flags;
        bool scans;
    } cases[] = {{255, kFldNullable, false}, {256, kFldNullable, true}, {255, kFldNullable | kFldIndexByWords, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxLength);
        const smart_ptr<I_FieldEx> field = AddString(c.maxLength == 255 ? u"short" : u"long", c.maxLength, c.flags);
        AddTexts(*field, {u"one two", u"three"});
        field->get_Storage()->MakeIndexed();
        const int64_t scans = Counter(*field, Field_Statistics::kFindNotIndexed);
        EXPECT_EQ("{1}", Ids(field->FindRegEx(Text(u"^one"), nullptr, kByIndex)));
        // The LIKE search is left out for the field indexed by words, so that case runs one search
        // and the others two.
        if (!(c.flags & kFldIndexByWords))
        {
            EXPECT_EQ("{2}", Ids(field->FindLike(Text(u"th_ee"), 0, nullptr, kByIndex)));
        }
        // Expected scans are therefore 0 for 255 characters, 2 for 256 and 1 for the index by
        // words.
        const int64_t expected = c.scans ? (c.flags & kFldIndexByWords ? 1 : 2) : 0;
        EXPECT_EQ(scans + expected, Counter(*field, Field_Statistics::kFindNotIndexed));
        // Two cases use the name "short", and the expected ids assume that records start at 1, so
        // each case needs a fresh table.
        table->DropField(smart_ptr<I_Field>(field.get()));
        table = MakeTable();
    }
}

TEST_F(FieldSearchTest, NotNullSearchesGiveTheVisitedRecordsEvenWhenEmpty)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, kFldNullable);
    AddValues(*field, {1, 2, 3});
    EXPECT_EQ("null", Ids(field->FindNulls(nullptr, kByIndex)));
    EXPECT_EQ("{1,2,3}", Ids(field->FindNotNulls(nullptr, kByIndex)));
    // An empty selection gives an empty set, not null, whereas FindNulls above returns null when
    // it finds nothing. Callers have to handle both forms.
    EXPECT_EQ("{}", Ids(field->FindNotNulls(Selection({}), kByIndex)));

    AddValues(*field, {kNull, 5});
    // Now records 1, 3 and 5 hold values, record 4 is NULL and record 2 is deleted; neither NULL
    // nor not-NULL searches may return record 2.
    table->DeleteRecord(2);
    EXPECT_EQ("{4}", Ids(field->FindNulls(nullptr, kByIndex)));
    EXPECT_EQ("null", Ids(field->FindNulls(Selection({1, 5}), kByIndex)));
    EXPECT_EQ("{1,3,5}", Ids(field->FindNotNulls(nullptr, kByIndex)));
    EXPECT_EQ("{3}", Ids(field->FindNotNulls(Selection({3, 4}), kByIndex)));
    // NOT of a condition never yields the NULL records.
    EXPECT_EQ("{3,5}", Ids(field->InvertSelection(Selection({1}))));
    // With every live record selected nothing is left to invert, and the result is null rather
    // than an empty set.
    EXPECT_EQ("null", Ids(field->InvertSelection(Selection({1, 3, 4, 5}))));
}

TEST_F(FieldSearchTest, CalculatedFieldsFindTheirNullsByIndexOrByScan)
{
    const smart_ptr<I_FieldEx> source = Add(u"a", kLong, kFldNullable);
    // The METHOD_TREE property makes the field a calculated one. Its tree is a single node that
    // reads the source field, so the method has the value of "a" in each record and nothing is
    // ever put into it directly.
    smart_ptr<PropertyContainer> tree(new PropertyContainer());
    tree->Add(smart_ptr<I_Property>(new PropertyIUnknown(
        String("METHOD_TREE"),
        smart_ptr<I_Unknown>(static_cast<I_Unknown*>(ENode_Field::Factory(nullptr, source, kTriggerRef_None).get())))));
    const smart_ptr<I_FieldEx> method = Add(u"m", kLong, kFldNullable, tree);
    ASSERT_TRUE(method->get_IsMethod());
    AddValues(*source, {1, kNull, 3, kNull});

    // Without an index the NULLs are found by calculating the records; once indexed, the same
    // answer must come from the index as well as from a forced scan.
    EXPECT_EQ("{2,4}", Ids(method->FindNulls(nullptr, kByIndex)));
    method->get_Storage()->MakeIndexed();
    ASSERT_TRUE(method->get_Indexed());
    EXPECT_EQ("{4}", Ids(method->FindNulls(Selection({1, 3, 4}), kByIndex)));
    EXPECT_EQ("{4}", Ids(method->FindNulls(Selection({1, 3, 4}), kByScan)));
    EXPECT_EQ("null", Ids(method->FindNulls(Selection({1, 3}), kByIndex)));
    EXPECT_EQ("{1,3}", Ids(method->FindNotNulls(nullptr, kByIndex)));
}

TEST_F(FieldSearchTest, NullSearchesExplainWhatTheyDid)
{
    const smart_ptr<I_FieldEx> stored = Add(u"a", kLong, kFldNullable);
    smart_ptr<PropertyContainer> tree(new PropertyContainer());
    tree->Add(smart_ptr<I_Property>(new PropertyIUnknown(
        String("METHOD_TREE"),
        smart_ptr<I_Unknown>(static_cast<I_Unknown*>(ENode_Field::Factory(nullptr, stored, kTriggerRef_None).get())))));
    const smart_ptr<I_FieldEx> method = Add(u"m", kLong, kFldNullable, tree);
    AddValues(*stored, {1, kNull, 3});

    // A stored field and a calculated one must explain the same NULL search differently: the
    // stored one names its BitSet file, the calculated one a scan with the number of rows to
    // visit.
    const struct
    {
        I_FieldEx* field;
        bool notNulls;
        const char* kind;
        const char* action;
        uint32_t rows;
        bool rowsToScanShown;
    } cases[] = {
        {stored.get(), false, "Field", "FindNulls using BitSet file", 1, false},
        {method.get(), false, "Method", "FindNulls using SCAN BY COLUMNS", 1, true},
        {stored.get(), true, "Field", "FindNotNulls", 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        // A new root for each case, because every search appends its entry as a child; item 1 is
        // then the entry of this search.
        const smart_ptr<Node_Explain> root(new Node_Explain());
        const smart_ptr<BitSet> all = table->SelectAllRecords();
        if (c.notNulls)
            c.field->FindNotNulls_WithExplain(all, kByIndex, root.get());
        else
            c.field->FindNulls_WithExplain(all, kByIndex, root.get());
        ASSERT_TRUE(root->mChildren);
        ASSERT_EQ(1u, root->mChildren->get_Count());
        const Node_Explain& child = static_cast<const Node_Explain&>(*root->mChildren->get_ItemAt(1));
        EXPECT_EQ(String(c.kind), child.mKind);
        EXPECT_EQ(c.field->get_Name(), child.mObject);
        EXPECT_EQ(String(c.action), child.mAction);
        EXPECT_TRUE(child.mRowsShown);
        EXPECT_EQ(c.rows, child.mRows);
        EXPECT_EQ(c.rowsToScanShown, child.mRowsToScanShown);
        if (c.rowsToScanShown)
        {
            // All three selected records have to be calculated, although only one of them turns
            // out to be NULL.
            EXPECT_EQ(3u, child.mRowsToScan);
        }
        EXPECT_FALSE(child.mUsesIndexShown);
        // The not-NULL search shows its NULL search as a grandchild.
        EXPECT_EQ(c.notNulls, child.mChildren && child.mChildren->get_Count() == 1);
    }

    // Indexing the method changes its explain entry: the action names the index and the rows to
    // scan are no longer shown.
    method->get_Storage()->MakeIndexed();
    const smart_ptr<Node_Explain> byIndex(new Node_Explain());
    EXPECT_EQ("{2}", Ids(method->FindNulls_WithExplain(nullptr, kByIndex, byIndex.get())));
    const Node_Explain& indexChild = static_cast<const Node_Explain&>(*byIndex->mChildren->get_ItemAt(1));
    EXPECT_EQ(String(u"Method"), indexChild.mKind);
    EXPECT_EQ(String(u"FindNulls using index of method"), indexChild.mAction);
    EXPECT_FALSE(indexChild.mRowsToScanShown);

    const smart_ptr<Node_Explain> inversion(new Node_Explain());
    // Without record 1 the inversion leaves records 2 and 3, and record 2 is dropped because it is
    // NULL. That is the single row the entry reports.
    EXPECT_EQ("{3}", Ids(stored->InvertSelection_WithExplain(Selection({1}), inversion.get())));
    const Node_Explain& invertChild = static_cast<const Node_Explain&>(*inversion->mChildren->get_ItemAt(1));
    EXPECT_EQ(String(u"Field"), invertChild.mKind);
    EXPECT_EQ(String(u"InvertSelection"), invertChild.mAction);
    EXPECT_EQ(1u, invertChild.mRows);
    // The table's inversion, then the not-NULL search.
    ASSERT_TRUE(invertChild.mChildren);
    EXPECT_EQ(2u, invertChild.mChildren->get_Count());
}

TEST_F(FieldSearchTest, DistinctKeepsTheFirstRecordOfEachValue)
{
    const smart_ptr<I_FieldEx> field = Add(u"n", kLong, 0);
    // An empty table without a selection gives null, while an empty selection on a filled table
    // gives an empty set further down.
    EXPECT_EQ("null", Ids(field->FindDistinct(nullptr, kByIndex)));
    AddValues(*field, {1, 1, 2});
    EXPECT_EQ("{1,3}", Ids(field->FindDistinct(nullptr, kByIndex)));
    // The first record is chosen within the selection: record 1 is not selected, so record 2
    // stands for the value 1.
    EXPECT_EQ("{2,3}", Ids(field->FindDistinct(Selection({2, 3}), kByIndex)));
    EXPECT_EQ("{}", Ids(field->FindDistinct(Selection({}), kByIndex)));
}

TEST_F(FieldSearchTest, AggregatesSkipNulls)
{
    const smart_ptr<I_FieldEx> n = Add(u"n", kLong, kFldNullable);
    const smart_ptr<I_FieldEx> u = Add(u"u", kUShort, kFldNullable);
    const smart_ptr<I_FieldEx> b = Add(u"b", kByte, kFldNullable);
    for (const int32_t value : {1, kNull, 2, 9})
    {
        if (value == kNull)
        {
            n->put_IsNull(true, kPlain);
            u->put_IsNull(true, kPlain);
            b->put_IsNull(true, kPlain);
        }
        else
        {
            Set(*n, value);
            Set(*u, value);
            Set(*b, value);
        }
        table->AddRecord();
    }
    // These records hold 1, NULL and 2. The 9 in record 4 stays outside, so a sum over them is 3,
    // against 12 for the whole table.
    const smart_ptr<BitSet> firstThree = Selection({1, 2, 3});
    const smart_ptr<I_Value> average = FindValue_Avg(n, firstThree);
    ASSERT_TRUE(average);
    EXPECT_EQ(13u, average->get_Type());
    EXPECT_DOUBLE_EQ(1.0, average->get_Double());
    EXPECT_EQ(12, FindValue_Sum(n, nullptr)->get_Long());
    const smart_ptr<I_Value> unsignedSum = FindValue_Sum(u, firstThree);
    EXPECT_EQ(11u, unsignedSum->get_Type());
    EXPECT_EQ(3, unsignedSum->get_Long());
    const smart_ptr<I_Value> byteSum = FindValue_Sum(b, nullptr);
    ASSERT_TRUE(byteSum);
    EXPECT_EQ(11u, byteSum->get_Type()) << "Byte values sum as Unsigned Long Long";
    EXPECT_EQ(12, byteSum->get_Long());
    // With nothing but NULL to work on, the aggregates return a null pointer and not a value of 0,
    // so callers must test the result before reading it.
    EXPECT_FALSE(FindValue_Sum(n, Selection({2})));
    EXPECT_FALSE(FindValue_Avg(n, Selection({2})));
    EXPECT_EQ(1, FindValue_Min(n, nullptr)->get_Long());
    EXPECT_EQ(2, FindValue_Max(n, firstThree)->get_Long());

    // The minimum and maximum of an indexed field are the extremes, not the values of
    // the first and last records.
    n->get_Storage()->MakeIndexed();
    EXPECT_EQ(1, FindValue_Min(n, Selection({3, 4, 1}))->get_Long());
    EXPECT_EQ(9, FindValue_Max(n, Selection({1, 4, 3}))->get_Long());
    EXPECT_FALSE(FindValue_Min(n, Selection({2})));
}

TEST_F(FieldSearchTest, CountersTellScansFromIndexSearches)
{
    const smart_ptr<I_FieldEx> field = AddString(u"name", 20, 0);
    AddTexts(*field, {u"a", u"b", u"c", u"a"});
    Field_Statistics& statistics = *field->get_Statistics();
    const int64_t scans = statistics.Get(Field_Statistics::kFindNotIndexed);
    const int64_t reads = statistics.Get(Field_Statistics::kReadValue);
    // The field has no index yet, so this counts as one scan, and the scan reads all four records
    // once each.
    EXPECT_EQ("{1,4}", Ids(field->FindValue(Text(u"a"), nullptr, kByIndex)));
    EXPECT_EQ(scans + 1, statistics.Get(Field_Statistics::kFindNotIndexed));
    EXPECT_EQ(reads + 4, statistics.Get(Field_Statistics::kReadValue));

    field->get_Storage()->MakeIndexed();
    // A snapshot of the counters by position. The loop below reads one entry for each of the
    // sElementCount counters, so a new counter needs another entry here.
    const int64_t counts[] = {statistics.Get(0), statistics.Get(1), statistics.Get(2), statistics.Get(3),
                              statistics.Get(4)};
    EXPECT_EQ("{1,4}", Ids(field->FindValue(Text(u"a"), nullptr, kByIndex)));
    EXPECT_EQ("{2}", Ids(field->FindRange(smart_ptr<const Range>(new Range(true, Text(u"b"), Text(u"b"), true)),
                                          nullptr, kByIndex)));
    // Value and range searches through the index leave every counter alone, including kFindIndexed
    // and kReadValue.
    for (uint32_t i = 0; i < Field_Statistics::sElementCount; ++i)
        EXPECT_EQ(counts[i], statistics.Get(i)) << i;

    I_FldString& text = *static_cast<I_FldString*>(field->QueryInterface(IID_I_FldString));
    // A starts-with search does count as an indexed search, unlike the value and range searches
    // before it.
    EXPECT_EQ("{1,4}", Ids(text.FindStartsWith(Text(u"a"), nullptr, kByIndex)));
    EXPECT_EQ(counts[0] + 1, statistics.Get(Field_Statistics::kFindIndexed));

    EXPECT_EQ("{1,2,3,4}", Ids(field->FindNotNulls(nullptr, kByIndex)));
    // One not-NULL search moves kFindNulls by two, so this counter is not a count of the callers'
    // searches.
    EXPECT_EQ(counts[2] + 2, statistics.Get(Field_Statistics::kFindNulls));
}

} // namespace
} // namespace qmx
