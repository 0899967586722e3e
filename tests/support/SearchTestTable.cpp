/*
 * Answers table and field selections by reading stored values record by record, with no index
 * involved. A search method turns its arguments into a log text and a predicate, TestOf wraps the
 * predicate as a function, and Answer logs the call and scans the records. Inversions start from
 * the table's set of existing records, and a field's inversion passes through its table's, so the
 * explain entries nest. Scans read into a cloned value, which leaves the field's own value to
 * put_RecID. Record ids start at 1, as 0 ends an iteration.
 */
#include "tests/support/SearchTestTable.h"

#include <vector>

#include "base/sets/Range.h"
#include "base/sets/SetIterator.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "engine/expr/Node_Explain.h"
#include "engine/index/predicates/Predicate_Field_Text.h"
#include "engine/schema/fields/Predicate_Field_Like.h"
#include "engine/schema/fields/Predicate_Field_Range.h"
#include "engine/schema/fields/Predicate_Field_RegEx.h"
#include "engine/schema/fields/Predicate_Field_Values.h"

namespace qmx
{
namespace test
{

namespace
{

// The entry an inversion writes under `explain`, or null.
smart_ptr<Node_Explain> OpenInversion(Node_Explain* explain, const char* kind, const String& name)
{
    // A null `explain` means that no entry is wanted; the null returned here is accepted by
    // CloseInversion, so the inversions need no test of their own.
    if (!explain)
        return nullptr;
    smart_ptr<Node_Explain> entry = explain->MakeNewChild();
    entry->mKind = String(kind);
    entry->mObject = name;
    // Stamped before the caller starts its work, so OpenInversion has to come before the sets are
    // built; otherwise the entry would not cover that time.
    entry->mStartTime = GetMiliseconds();
    return entry;
}

// Completes the entry begun by OpenInversion with the end time and the row count. It has to run
// after the last change to `answer`, or mRows would differ from the set returned; a null answer
// counts as 0 rows.
void CloseInversion(Node_Explain* entry, const smart_ptr<BitSet>& answer)
{
    if (!entry)
        return;
    entry->mEndTime = GetMiliseconds();
    entry->mAction = String("InvertSelection");
    entry->mRows = answer ? answer->get_Count() : 0;
    entry->mRowsShown = true;
}

// Decides in QueryInterface whether a field offers the text searches of I_FldString.
bool IsStringType(uint32_t type)
{
    return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// A null pointer is written as "NUL"; a value object that holds NULL goes through get_String
// instead, so the log can tell the two apart.
String TextOf(const smart_ptr<const I_Value>& value)
{
    return value ? value->get_String(-1) : String("NUL");
}

// The texts of the items, ", " between them.
template <class Item, class Text>
String TextsOf(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Item>>>& items, Text text)
{
    // Positions run from 1 to the count, and the separator goes before each item but the first:
    // items 5, 7 and 9 give "5, 7, 9". A null array gives the empty text.
    String texts;
    const uint32_t count = items ? items->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        if (i > 1)
            texts += ", ";
        texts += text(items->get_ItemAt(i));
    }
    return texts;
}

String ValueTexts(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>& values)
{
    return TextsOf(values, [](const smart_ptr<I_Value>& value) { return TextOf(value); });
}

// Items must not be null here, since get_String is called on them directly, while ValueTexts goes
// through TextOf and accepts null.
String RangeTexts(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>& ranges)
{
    return TextsOf(ranges, [](const smart_ptr<Range>& range) { return range->get_String(); });
}

// The lambda captures the smart pointer by value, so the predicate lives as long as the function
// made from it.
std::function<bool(const I_Value&)> TestOf(const smart_ptr<Predicate_Field>& predicate)
{
    return [predicate](const I_Value& value) { return (*predicate)(value); };
}

} // namespace

// The physical count sets the highest slot, and the list says which slots exist: 5 with {1, 3}
// makes a table of 2 records and a physical count of 5.
SearchTestTable::SearchTestTable(const UChar* name, uint32_t physicalCount, std::initializer_list<uint32_t> records)
    : FakeTableEx(name), mRecords(physicalCount)
{
    for (const uint32_t recId : records)
        mRecords.Append(recId);
}

bool SearchTestTable::put_RecID(uint32_t recId)
{
    // Checked before anything changes, so a refused move leaves the current record, the move count
    // and the field values as they were.
    if (!mRecords.Include(recId))
        return false;
    mCurrent = recId;
    ++mMoves;
    // These are raw pointers, so a field given to AddSearchField must still exist whenever the
    // table moves.
    for (FakeFieldEx* field : mSearchFields)
        field->ReadValue(recId);
    return true;
}

smart_ptr<BitSet> SearchTestTable::SelectAllRecords() const
{
    // The copy lets callers change their set without touching mRecords. The null answer makes
    // Answer return null as well.
    return mHasRecordMap ? smart_ptr<BitSet>(new BitSet(mRecords)) : nullptr;
}

smart_ptr<BitSet> SearchTestTable::SelectNoneRecords() const
{
    return smart_ptr<BitSet>(new BitSet(mRecords.get_MaxValue()));
}

// Starts from mRecords and not from SelectAllRecords, so it works without a record map too. With
// records {1, 2, 4} and selection {2} the answer is {1, 4}; a null selection takes nothing away,
// which leaves {1, 2, 4}.
smart_ptr<BitSet> SearchTestTable::InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                                Node_Explain* explain) const
{
    const smart_ptr<Node_Explain> entry = OpenInversion(explain, "Table", get_Name());
    smart_ptr<BitSet> answer(new BitSet(mRecords));
    if (selection)
        answer->Difference(*selection);
    CloseInversion(entry.get(), answer);
    return answer;
}

SearchTestField::SearchTestField(const String& name, uint32_t type, const smart_ptr<I_Value>& value,
                                 SearchTestTable& table)
    : FakeFieldEx(name, type, value, &table), mSearchTable(table)
{
}

// Takes the table's inversion and then drops the records whose value is NULL. With records {1, 2,
// 3, 4}, selection {1} and NULL in record 3, the table answers {2, 3, 4} and the field {2, 4}.
// Passing its own entry down makes the table's entry a child of the field's.
smart_ptr<BitSet> SearchTestField::InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                                Node_Explain* explain) const
{
    const smart_ptr<Node_Explain> entry = OpenInversion(explain, "Field", get_Name());
    smart_ptr<BitSet> answer = mSearchTable.InvertSelection_WithExplain(selection, entry.get());
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    // The NULL records are gathered first and removed after the loop, so the set does not change
    // while its iterator walks it.
    std::vector<uint32_t> nulls;
    const smart_ptr<SetIterator> records = answer->get_Iterator();
    for (uint32_t recId = records->FirstItem(); recId != 0; recId = records->NextItem())
    {
        ReadValue(recId, value);
        if (value->get_IsNull())
            nulls.push_back(recId);
    }
    for (const uint32_t recId : nulls)
        answer->Remove(recId);
    CloseInversion(entry.get(), answer);
    return answer;
}

void* SearchTestField::QueryInterface(uint32_t id) const
{
    // The cast to I_FldString must come before the pointer becomes void*: it is a second base,
    // whose address may differ from that of the object. Other types get null although the class
    // derives from the interface.
    if (id == IID_I_FldString)
        return IsStringType(get_Type()) ? const_cast<I_FldString*>(static_cast<const I_FldString*>(this)) : nullptr;
    return FakeFieldEx::QueryInterface(id);
}

String SearchTestField::get_TypeString(const char* locale) const
{
    return TypeCode2String(get_Type(), locale);
}

// As the engine's fields do, the ends are compared in the field's own type.
smart_ptr<const Range> SearchTestField::CastRange(const smart_ptr<const Range>& range) const
{
    // The type compared is that of the field's value object, not get_Type(). A range already of
    // that type is returned as the same object, unconverted.
    if (range->get_Type() == get_Value()->get_Type())
        return range;
    return smart_ptr<const Range>(range->ConvertToType(get_Value()->get_Type()).get());
}

// A null `ranges` gives an empty array, not null, so the predicate built from it has an array to
// work on.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> SearchTestField::CastRanges(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>& ranges) const
{
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> cast(new ArrayOfSmartPtrs<smart_ptr<Range>>(10, true));
    // const_cast fits the range to the array's element type. A range that needed no conversion is
    // shared with the caller, so it must not be changed through this array.
    for (uint32_t i = 1; ranges && i <= ranges->get_Count(); ++i)
        cast->AddItem(smart_ptr<Range>(const_cast<Range*>(CastRange(ranges->get_ItemAt(i)).get())));
    return cast;
}

// Works like CastRanges for single values: null gives an empty array, and a value already of the
// field's type is shared, not copied. The items must not be null, since their type is read.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> SearchTestField::CastValues(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>& values) const
{
    const uint32_t type = get_Value()->get_Type();
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> cast(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(10, true));
    for (uint32_t i = 1; values && i <= values->get_Count(); ++i)
    {
        const smart_ptr<I_Value>& value = values->get_ItemAt(i);
        cast->AddItem(value->get_Type() == type ? value : ConvertValue(*value, type));
    }
    return cast;
}

smart_ptr<BitSet> SearchTestField::Answer(const char* search, const String& arguments,
                                          const smart_ptr<const BitSet>& selection, ESearch preference, bool nulls,
                                          const Test& test) const
{
    // Logged before any early return, so searches answered by the shared set or by null are
    // recorded too. The selection is kept as a raw pointer, good for comparing identity but not
    // for keeping the set alive.
    mCalls.push_back({String(search), arguments, selection.get(), static_cast<int32_t>(preference)});
    // Selection, `nulls` and `test` play no part here. The caller receives the very object, so a
    // change it makes would show in later answers.
    if (mSharedAnswer)
        return mSharedAnswer;
    const smart_ptr<BitSet> all = mSearchTable.SelectAllRecords();
    if (!all)
        return nullptr;
    smart_ptr<BitSet> answer(new BitSet(all->get_MaxValue()));
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    // A given selection is walked as it is, without being intersected with the existing records,
    // so it should name existing records only. Raw pointers bring the const and non-const sets to
    // one type for the choice.
    const smart_ptr<SetIterator> records = (selection ? selection.get() : all.get())->get_Iterator();
    for (uint32_t recId = records->FirstItem(); recId != 0; recId = records->NextItem())
    {
        ReadValue(recId, value);
        // Reads as: NULL qualifies when `nulls` is set, any other value when `nulls` is not set
        // and the test passes. With 5, NULL and 7 in records 1 to 3, FindValue(5) gives {1},
        // FindNulls {2} and FindNotNulls {1, 3}. As `!nulls` is checked first, FindNulls may pass
        // an empty test, which would throw if called.
        if (value->get_IsNull() ? nulls : !nulls && test(*value))
            answer->Append(recId);
    }
    return answer->get_IsEmpty() ? nullptr : answer;
}

smart_ptr<BitSet> SearchTestField::FindLike(smart_ptr<const I_Value> pattern, uint16_t escape,
                                            smart_ptr<const BitSet> selection, ESearch search) const
{
    // The escape character is part of the logged text: a pattern with the text a!% and the escape
    // ! is logged as "a!% ESCAPE !".
    String arguments = TextOf(pattern);
    arguments += " ESCAPE ";
    arguments += static_cast<UChar>(escape);
    const smart_ptr<Predicate_Field> like(new Predicate_Field_Like_Value(pattern, escape, nullptr));
    return Answer("FindLike", arguments, selection, search, false, TestOf(like));
}

smart_ptr<BitSet> SearchTestField::FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                             ESearch search) const
{
    const smart_ptr<Predicate_Field> regEx(new Predicate_Field_RegEx_Value(pattern));
    return Answer("FindRegEx", TextOf(pattern), selection, search, false, TestOf(regEx));
}

smart_ptr<BitSet> SearchTestField::FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                             ESearch search) const
{
    // The value goes to the predicate as it came, with no CastValues step here, unlike in
    // FindValues.
    const smart_ptr<Predicate_Field> equal(new Predicate_Field_Equal_Value(value));
    return Answer("FindValue", TextOf(value), selection, search, false, TestOf(equal));
}

// NULL records are left out by Answer before the predicate sees them, so FindValue and
// FindNotValue together need not cover the table.
smart_ptr<BitSet> SearchTestField::FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                                ESearch search) const
{
    const smart_ptr<Predicate_Field> notEqual(new Predicate_Field_Not_Equal_Value(value));
    return Answer("FindNotValue", TextOf(value), selection, search, false, TestOf(notEqual));
}

smart_ptr<BitSet> SearchTestField::FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                             ESearch search) const
{
    // The log shows the range as the caller gave it, while the predicate gets the converted one.
    // The range must not be null.
    return Answer("FindRange", range->get_String(), selection, search, false,
                  TestOf(MakeRangePredicate(CastRange(range))));
}

smart_ptr<BitSet> SearchTestField::FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                              smart_ptr<const BitSet> selection, ESearch search) const
{
    // A null list is logged as the empty text and searched as an empty list.
    const smart_ptr<Predicate_Field> among(new Predicate_Field_Equal_Values(CastValues(values)));
    return Answer("FindValues", ValueTexts(values), selection, search, false, TestOf(among));
}

smart_ptr<BitSet> SearchTestField::FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                              smart_ptr<const BitSet> selection, ESearch search) const
{
    const smart_ptr<Predicate_Field> within(new Predicate_Field_Ranges(CastRanges(ranges)));
    return Answer("FindRanges", RangeTexts(ranges), selection, search, false, TestOf(within));
}

smart_ptr<BitSet> SearchTestField::FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                                       smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                                       smart_ptr<const BitSet> selection, ESearch search) const
{
    String arguments = ValueTexts(values);
    // The separator is written even when one side is empty, so the values 1 and 2 without ranges
    // are logged as "1, 2; ".
    arguments += "; ";
    arguments += RangeTexts(ranges);
    const smart_ptr<Predicate_Field> either(new Predicate_Field_ValuesAndRanges(CastValues(values), CastRanges(ranges)));
    return Answer("FindValuesAndRanges", arguments, selection, search, false, TestOf(either));
}

smart_ptr<BitSet> SearchTestField::FindNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return Answer("FindNulls", String(), selection, search, true, nullptr);
}

smart_ptr<BitSet> SearchTestField::FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    // The test can accept everything because Answer has already set the NULL values aside.
    return Answer("FindNotNulls", String(), selection, search, false, [](const I_Value&) { return true; });
}

smart_ptr<BitSet> SearchTestField::FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                  ESearch search) const
{
    // The text predicates take the pattern by reference, so here and in the two searches below it
    // must not be null, even though TextOf would accept that.
    const smart_ptr<Predicate_Field> startsWith(new Predicate_Field_StartsWith_Value(*pattern));
    return Answer("FindStartsWith", TextOf(pattern), selection, search, false, TestOf(startsWith));
}

smart_ptr<BitSet> SearchTestField::FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                ESearch search) const
{
    const smart_ptr<Predicate_Field> endsWith(new Predicate_Field_EndsWith_Value(*pattern));
    return Answer("FindEndsWith", TextOf(pattern), selection, search, false, TestOf(endsWith));
}

smart_ptr<BitSet> SearchTestField::FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                ESearch search) const
{
    const smart_ptr<Predicate_Field> contains(new Predicate_Field_Contains_Value(*pattern));
    return Answer("FindContains", TextOf(pattern), selection, search, false, TestOf(contains));
}

} // namespace test
} // namespace qmx
