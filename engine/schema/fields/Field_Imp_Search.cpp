// The searches of the field base: by value, range, lists of values and ranges,
// LIKE and regular-expression patterns, NULL, and DISTINCT, each through the
// field's index or by a scan of the records.
#include "engine/schema/fields/Field_Imp.h"

#include <cmath>
#include <limits>

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "engine/expr/Node_Explain.h"
#include "engine/index/I_Index.h"
#include "engine/index/sorting/I_TableSorter.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/index/sorting/TableSorter.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/NumberSlotScan.h"
#include "engine/schema/fields/Predicate_Field_Like.h"
#include "engine/schema/fields/Predicate_Field_Range.h"
#include "engine/schema/fields/Predicate_Field_RegEx.h"
#include "engine/schema/fields/Predicate_Field_Values.h"
#include "engine/schema/fields/SearchFormulas.h"
#include "engine/schema/fields/UseFormula.h"

namespace qmx
{

namespace
{

// SearchIndex compares the mode with this value, so a mode other than 0 gets no index there.
// FindNulls_WithExplain tests against kSearchScan instead, so for a calculated field a mode other
// than 1 may use the index.
constexpr ESearch kSearchIndexed = static_cast<ESearch>(0);
constexpr ESearch kSearchScan = static_cast<ESearch>(1);
// Serves as the limit both of a record walk and of an index search that must give all its matches.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr uint32_t kErrNoConversion = 0x62000;
// A selection with fewer members than one in this many ids is walked record by record.
constexpr uint64_t kSparseSelection = 32;
// Fields longer than this answer LIKE and regular expressions by scanning.
constexpr uint32_t kMaxPatternIndexedLength = 255;

// The searches report "nothing found" as a null pointer. ValueExists relies on this: it answers
// from the pointer alone after KeepSelected.
smart_ptr<BitSet> NullIfEmpty(const smart_ptr<BitSet>& set)
{
    return set && !set->get_IsEmpty() ? set : smart_ptr<BitSet>();
}

// An index road's answer: the index's own set, kept to the selection.
smart_ptr<BitSet> KeepSelected(const smart_ptr<BitSet>& found, const smart_ptr<const BitSet>& selection)
{
    // The intersection changes the found set in place, so what is passed in must be a set the
    // search may alter. A null selection means no restriction, while a selection without members
    // leaves nothing and the answer becomes null.
    if (found && selection)
        found->Intersection(*selection);
    return NullIfEmpty(found);
}

void Count(const Field_Imp& field, Field_Statistics::ECounter counter)
{
    // The searches are const but still have to raise the field's counters, hence the cast.
    const_cast<Field_Imp&>(field).get_Statistics()->Increment(counter);
}

smart_ptr<I_FieldEx> Self(const Field_Imp& field)
{
    // The walk takes a non-const interface pointer, so const is removed from a field that the
    // search itself only reads.
    return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(const_cast<Field_Imp*>(&field)));
}

smart_ptr<I_TableEx> TableOf(const Field_Imp& field)
{
    return field.get_TableEx();
}

// The index of a search in `mode`: the storage's index (built when missing) in
// mode 0, none otherwise.
smart_ptr<I_Index> SearchIndex(const Field_Imp& field, ESearch mode)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    // A field without storage gets a null index, which sends the caller down its scan road. Asking
    // in mode 0 may build the index, so callers put cheaper tests that could rule the index out
    // before this call.
    return mode == kSearchIndexed && storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
}

// The records a search visits: the selection, else every existing record.
smart_ptr<const BitSet> Visited(const Field_Imp& field, const smart_ptr<const BitSet>& selection)
{
    // Null and empty differ here: a null selection visits all existing records, an empty one
    // visits none. Callers must not turn an empty selection into null on the way in.
    return selection ? selection : smart_ptr<const BitSet>(TableOf(field)->SelectAllRecords());
}

void Walk(const Field_Imp& field, const smart_ptr<ConstFormula>& formula, const smart_ptr<const BitSet>& set,
          uint32_t limit)
{
    RunUseFormula(Self(field), formula, smart_ptr<const Set>(set.get()), limit);
}

// The explain child of a _WithExplain search: started at once, finished by Finish.
class ExplainStep
{
public:
    // With a null parent no node is made and the other methods do nothing, so a search runs the
    // same code with or without explain. get() is then null too, which switches off the steps
    // nested below.
    ExplainStep(Node_Explain* parent, const Field_Imp& field, const char16_t* kind)
        : mNode(parent ? parent->MakeNewChild() : smart_ptr<Node_Explain>())
    {
        if (!mNode)
            return;
        mNode->mKind = String(kind);
        mNode->mObject = field.get_Name();
        mNode->mStartTime = GetMiliseconds();
    }

    Node_Explain* get() const { return mNode.get(); }

    void put_Kind(const char16_t* kind)
    {
        if (mNode)
            mNode->mKind = String(kind);
    }

    // The separate flag tells a known count of 0 rows from a count that was not given.
    void put_RowsToScan(uint32_t rows)
    {
        if (!mNode)
            return;
        mNode->mRowsToScan = rows;
        mNode->mRowsToScanShown = true;
    }

    // A null result is reported as 0 rows, since the searches return null when nothing matches.
    void Finish(const char16_t* action, const smart_ptr<BitSet>& result)
    {
        if (!mNode)
            return;
        mNode->mEndTime = GetMiliseconds();
        mNode->mAction = String(action);
        mNode->mRows = result ? result->get_Count() : 0;
        mNode->mRowsShown = true;
    }

private:
    smart_ptr<Node_Explain> mNode;
};

// Drops, in place, the values that no value of the field equals.
void DropNoValuesOfIntegerField(ArrayOfSmartPtrs<smart_ptr<I_Value>>* values, const I_Value& fieldValue)
{
    // Positions run from 1 to the count. Going backwards keeps removal simple: when item 2 of 3 is
    // removed, the old item 3 moves to place 2, but it has been checked already. A null array
    // gives a count of 0 and the loop does not start.
    for (uint32_t i = values ? values->get_Count() : 0; i >= 1; --i)
    {
        const smart_ptr<I_Value>& value = values->get_ItemAt(i);
        // Null items stay in the array, and so do NULL values, because NumberOf gives no number
        // for them.
        if (value && IsNoValueOfIntegerField(*value, fieldValue))
            values->RemoveItemAt(i);
    }
}

// A string field's LIKE pattern that is a plain prefix followed by one "%" is a
// starts-with search, which a string index answers directly; an escaped final "%"
// is a literal percent sign. The prefix, or null.
smart_ptr<I_Value> StartsWithPrefix(const I_Value& pattern, uint16_t escape, I_Localizable* locale)
{
    const String units = pattern.get_String(-1);
    const int32_t length = units.length();
    // For the pattern 50\% with escape \, the length is 4, unit 3 is the percent sign and unit 2
    // the escape, so there is no prefix and the general LIKE road answers. The length test keeps
    // the index length - 2 from going below zero for a one-character pattern.
    if (length >= 2 && units.c_str()[length - 1] == u'%' && units.c_str()[length - 2] == escape)
        return smart_ptr<I_Value>();
    // The test works on a copy, because that same object is handed back as the prefix and the
    // caller's pattern must stay whole for the LIKE predicate.
    const smart_ptr<I_Value> prefix = pattern.Clone(true);
    return CanBe_Optimized_To_StartWith(*prefix, locale) ? prefix : smart_ptr<I_Value>();
}

} // namespace

// A string longer than the field can hold equals none of its values. With a maximum of 10
// characters, a string of 10 passes and one of 11 is ruled out. Values of other categories are not
// judged here.
bool ExceedsFieldValues(const I_Value& value, const I_Value& fieldValue)
{
    return value.get_Category() == kCategoryString && value.get_Length() > fieldValue.get_MaxChars();
}

// Both bounds are inclusive. For a type that is not listed the result is false and `greatest` is
// left as it was, so the bounds may be read only after a true result.
bool IntegerTypeBounds(uint32_t type, long double& least, long double& greatest)
{
    least = 0;
    switch (type)
    {
    case kTypeByte:
        greatest = std::numeric_limits<uint8_t>::max();
        return true;
    case kTypeShort:
        least = std::numeric_limits<int16_t>::min();
        greatest = std::numeric_limits<int16_t>::max();
        return true;
    case kTypeUShort:
        greatest = std::numeric_limits<uint16_t>::max();
        return true;
    // The medium types take the same 32-bit bounds as the long types, so a number is ruled out for
    // them only outside -2147483648 to 2147483647.
    case kTypeMedium:
    case kTypeLong:
        least = std::numeric_limits<int32_t>::min();
        greatest = std::numeric_limits<int32_t>::max();
        return true;
    case kTypeUMedium:
    case kTypeULong:
        greatest = std::numeric_limits<uint32_t>::max();
        return true;
    case kTypeLLong:
        least = std::numeric_limits<int64_t>::min();
        greatest = std::numeric_limits<int64_t>::max();
        return true;
    case kTypeULLong:
        greatest = std::numeric_limits<uint64_t>::max();
        return true;
    default:
        return false;
    }
}

// Gives a number only for a value that is numeric already. NULL, NaN and strings return false, so
// a string such as "2.5" is not judged as a number and goes on to the cast.
bool NumberOf(const I_Value& value, long double& number)
{
    if (value.get_IsNull())
        return false;
    switch (value.get_Category())
    {
    case kCategorySigned:
        number = static_cast<long double>(value.get_LLong());
        return true;
    case kCategoryUnsigned:
        number = static_cast<long double>(value.get_ULLong());
        return true;
    case kCategoryApproximate:
        number = value.get_Double();
        // NaN compares false with everything, so it would slip through the range tests of
        // IsNoValueOfIntegerField; it is reported as no number instead.
        return !std::isnan(number);
    default:
        return false;
    }
}

// True when no integer of the field's type can equal the value. For a kTypeShort field 2.5 is
// ruled out by its fraction and 40000 because it is above 32767, while 7.0 may still match.
// Callers must ask before the cast, since the converted value no longer shows what was lost.
bool IsNoValueOfIntegerField(const I_Value& value, const I_Value& fieldValue)
{
    const VALUE_CATEGORY category = fieldValue.get_Category();
    long double number = 0;
    if ((category != kCategorySigned && category != kCategoryUnsigned) || !NumberOf(value, number))
        return false;
    // The fraction test comes before the bounds, so it also holds for integer types without listed
    // bounds. An infinite number skips it and is caught by the bounds, being above or below both.
    if (std::isfinite(number) && std::trunc(number) != number)
        return true;
    long double least = 0;
    long double greatest = 0;
    // A type without known bounds answers false, which means "may match", and the search then runs
    // normally.
    return IntegerTypeBounds(fieldValue.get_Type(), least, greatest) && (number < least || number > greatest);
}

template <class Result, class Arg, class Param>
Result Field_Imp::DoIndexFind(const Arg& argument, Param parameter, Result (I_Index::*find)(const Arg&, Param)) const
{
    // The storage and the index are used without a null test, so callers must first have got an
    // index from SearchIndex. The member pointer picks the overload of the index's find by
    // argument and result type.
    const smart_ptr<I_Index> index = mStorage->get_IndexFile(true);
    return ((*index).*find)(argument, parameter);
}

// The value must not be null. When the type already fits, the caller's own object comes back with
// its const removed, so the result must not be changed. CastInPlace uses that identity to see that
// nothing was converted.
smart_ptr<I_Value> Field_Imp::CastValueType(const smart_ptr<const I_Value>& value) const
{
    const uint32_t type = mValue->get_Type();
    if (value->get_Type() == type)
        return smart_ptr<I_Value>(const_cast<I_Value*>(value.get()));
    smart_ptr<I_Value> converted = ConvertValue(*value, type);
    // A failed conversion ends the search with an exception that names the value and the field's
    // type. A null text pointer is replaced by an empty string so that the message can still be
    // built.
    if (!converted)
    {
        const String text = value->get_String(-1);
        const String typeName = TypeCode2String(type, nullptr);
        throw xValueError(kErrNoConversion, text.c_str() ? text.c_str() : u"",
                          typeName.c_str() ? typeName.c_str() : u"");
    }
    return converted;
}

// Walks the visited records and lets the predicate judge each value. `skipNulls` is true for the
// ordinary searches; the search for NULLs passes false, because there the NULL records are the
// ones wanted.
smart_ptr<BitSet> Field_Imp::Find_NotIndexed(const smart_ptr<const BitSet>& selection,
                                             const smart_ptr<Predicate_Field>& predicate, bool skipNulls,
                                             uint32_t* count) const
{
    const smart_ptr<SearchByFormula> formula(
        new SearchByFormula(TableOf(*this)->SelectNoneRecords(), predicate, skipNulls));
    const smart_ptr<const BitSet> visited = Visited(*this, selection);
    // The number of records to be visited, not of matches; FindNulls_WithExplain shows it as the
    // rows to scan.
    if (count)
        *count = visited->get_Count();
    Walk(*this, formula, visited, kNoLimit);
    Count(*this, Field_Statistics::kFindNotIndexed);
    return formula->get_Result();
}

// The result tells whether this road was taken, not whether something matched. False leaves
// `found` alone and the caller goes on to Find_NotIndexed; true with a null `found` means the scan
// ran and nothing matched.
bool Field_Imp::Find_NumberSlots(const smart_ptr<const BitSet>& selection, const NumberSlotScan* scan,
                                 smart_ptr<BitSet>& found) const
{
    if (!scan)
        return false;
    const smart_ptr<const BitSet> visited = Visited(*this, selection);
    if (!visited)
        return false;
    // A run of slots is read whole: for a member or two in a run, the reads of the
    // members alone cost less.
    const uint32_t members = visited->get_Count();
    // With a highest id of 1000, 10 members give 320, which is less, so they are walked; 100
    // members give 3200 and the runs are scanned. The product is taken in 64 bits because
    // 200000000 members times 32 would overflow 32 bits.
    if (uint64_t(members) * kSparseSelection < visited->get_MaxValue())
        return false;
    const smart_ptr<BitSet> result = TableOf(*this)->SelectNoneRecords();
    // No result set, or one that gives no bit array, sends the search back to the record walk.
    // Nothing has been counted yet, so the statistics are not raised twice.
    if (!result || !result->get_ArrayPtr())
        return false;
    // Counted as the walk counts: one scan, one read per member.
    Count(*this, Field_Statistics::kFindNotIndexed);
    // The runs bypass the per-record reads, so the members are added to the read counter in one
    // step.
    if (uint64_t* reads = const_cast<Field_Statistics&>(mStatistics).get_Statistics(Field_Statistics::kReadValue))
        *reads += members;
    // Ids past the table's records are no members of the answer, whatever they read.
    I_FldStorageMaster& master = *get_StorageMaster();
    const I_Value& value = *mValue;
    // The scan asks for a run of slots by first id and count, and the callback fills the slots and
    // the null marks from the storage master. The scan itself thus needs no access to the storage.
    scan->Run(*visited, result->get_MaxValue(),
              [&master, &value](uint32_t first, uint32_t count, char* slots, uint8_t* nulls)
              { master.ReadNumberSlots(first, count, slots, nulls, value); },
              *result);
    found = NullIfEmpty(result);
    return true;
}

smart_ptr<BitSet> Field_Imp::FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                       ESearch search) const
{
    // This must come before the cast: a value such as 2.5, once converted to the field's integer
    // type, could match records that do not equal it.
    if (IsNoValueOfIntegerField(*value, *get_Value()))
        return smart_ptr<BitSet>();
    const smart_ptr<const I_Value> cast(CastValueType(value));
    if (SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<BitSet>>(cast, TableOf(*this)->get_PhysicalRecordCount(), &I_Index::FindAsBitSet),
            selection);
    smart_ptr<BitSet> found;
    // The temporary scan object lives until the whole condition is evaluated, so the raw pointer
    // stays valid during the call. A null scan makes Find_NumberSlots return false, and the walk
    // below answers.
    if (Find_NumberSlots(selection, NumberSlotScan::OfValue(mValue->get_Type(), get_NumberSlotSize(), *cast, false).get(),
                         found))
        return found;
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(cast)), true, nullptr);
}

smart_ptr<BitSet> Field_Imp::FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                          ESearch search) const
{
    // No stored value equals such a value, so each record that has a value differs from it. On an
    // integer field, "not 2.5" is therefore the same as "not NULL". NULL records stay out, as they
    // do on the scan roads.
    if (IsNoValueOfIntegerField(*value, *get_Value()))
        return FindNotNulls(selection, search);
    const smart_ptr<const I_Value> cast(CastValueType(value));
    if (!SearchIndex(*this, search))
    {
        smart_ptr<BitSet> found;
        if (Find_NumberSlots(selection,
                             NumberSlotScan::OfValue(mValue->get_Type(), get_NumberSlotSize(), *cast, true).get(), found))
            return found;
        return Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Not_Equal_Value(cast)), true,
                               nullptr);
    }
    // The values below and the values above, both ends excluded.
    const uint32_t size = TableOf(*this)->get_PhysicalRecordCount();
    // The index is asked for ranges, so "not 5" becomes everything below 5 joined with everything
    // above 5.
    const smart_ptr<const Range> below(new Range(false, nullptr, cast, false));
    const smart_ptr<const Range> above(new Range(false, cast, nullptr, false));
    smart_ptr<BitSet> found = DoIndexFind<smart_ptr<BitSet>>(below, size, &I_Index::FindAsBitSet);
    const smart_ptr<BitSet> more = DoIndexFind<smart_ptr<BitSet>>(above, size, &I_Index::FindAsBitSet);
    // Either half may be null when it has no matches. For the smallest value in the field the
    // lower half can be missing, and the upper half alone is then the answer.
    if (found && more)
        found->Union(*more);
    else if (more)
        found = more;
    return KeepSelected(found, selection);
}

smart_ptr<BitSet> Field_Imp::FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                       ESearch search) const
{
    // The ends of the range must have the field's type before they reach the index, the slot scan
    // or the predicate. The const is removed only because CastRangeType takes a non-const range.
    const smart_ptr<const Range> cast(CastRangeType(smart_ptr<Range>(const_cast<Range*>(range.get()))));
    if (SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<BitSet>>(cast, TableOf(*this)->get_PhysicalRecordCount(), &I_Index::FindAsBitSet),
            selection);
    smart_ptr<BitSet> found;
    if (Find_NumberSlots(selection, NumberSlotScan::OfRange(mValue->get_Type(), get_NumberSlotSize(), *cast).get(),
                         found))
        return found;
    return Find_NotIndexed(selection, MakeRangePredicate(cast), true, nullptr);
}

namespace
{

// Replaces each element of the caller's array by its cast form, in place.
template <class Item, class Cast> void CastInPlace(ArrayOfSmartPtrs<smart_ptr<Item>>* items, Cast cast)
{
    // The caller's own array is changed, so after a search it holds the cast items. A null array
    // and null items are passed over.
    if (!items)
        return;
    for (uint32_t i = 1; i <= items->get_Count(); ++i)
    {
        const smart_ptr<Item> item = items->get_ItemAt(i);
        if (!item)
            continue;
        const smart_ptr<Item> converted = cast(item);
        // The cast gives back the same object when there was nothing to convert, so comparing
        // pointers is enough to leave the item in place.
        if (converted == item)
            continue;
        // Positions count from 1, so removing item i and inserting after i - 1 puts the new item
        // where the old one was; for i = 1 it goes in after position 0, the front. The count is
        // the same again before the loop tests it.
        items->RemoveItemAt(i);
        items->InsertAfterAt(converted, i - 1);
    }
}

} // namespace

smart_ptr<BitSet> Field_Imp::FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                        smart_ptr<const BitSet> selection, ESearch search) const
{
    // Values that cannot match are removed before the cast could turn them into ones that do. The
    // caller's array gets shorter by this.
    DropNoValuesOfIntegerField(values.get(), *get_Value());
    // A list that is empty, or became so just now, matches nothing, and neither the index nor the
    // records are touched. A null list is not caught here.
    if (values && values->get_Count() == 0)
        return smart_ptr<BitSet>();
    CastInPlace(values.get(), [this](const smart_ptr<I_Value>& v) { return CastValueType(v); });
    const smart_ptr<I_Index> index = SearchIndex(*this, search);
    if (index)
        return KeepSelected(index->FindAsBitSet(smart_ptr<const ArrayOfValues>(values.get()),
                                                TableOf(*this)->get_PhysicalRecordCount()),
                            selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Values(values)), true,
                           nullptr);
}

smart_ptr<BitSet> Field_Imp::FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                        smart_ptr<const BitSet> selection, ESearch search) const
{
    // The ranges are cast once for both roads, so the index and the predicate compare with ends of
    // the field's own type.
    CastInPlace(ranges.get(), [this](const smart_ptr<Range>& r) { return CastRangeType(r); });
    const smart_ptr<I_Index> index = SearchIndex(*this, search);
    if (index)
        return KeepSelected(
            index->FindAsBitSet(smart_ptr<const RangeList>(ranges.get()), TableOf(*this)->get_PhysicalRecordCount()),
            selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Ranges(ranges)), true, nullptr);
}

smart_ptr<BitSet> Field_Imp::FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                                 smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                                 smart_ptr<const BitSet> selection, ESearch search) const
{
    // Unlike in FindValues, an emptied value list does not end the search, since the ranges may
    // still match.
    DropNoValuesOfIntegerField(values.get(), *get_Value());
    CastInPlace(values.get(), [this](const smart_ptr<I_Value>& v) { return CastValueType(v); });
    CastInPlace(ranges.get(), [this](const smart_ptr<Range>& r) { return CastRangeType(r); });
    const smart_ptr<I_Index> index = SearchIndex(*this, search);
    if (index)
        return KeepSelected(index->FindAsBitSet(smart_ptr<const ArrayOfValues>(values.get()),
                                                smart_ptr<const RangeList>(ranges.get()),
                                                TableOf(*this)->get_PhysicalRecordCount()),
                            selection);
    return Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_ValuesAndRanges(values, ranges)),
                           true, nullptr);
}

smart_ptr<BitSet> Field_Imp::FindLike(smart_ptr<const I_Value> pattern, uint16_t escape,
                                      smart_ptr<const BitSet> selection, ESearch search) const
{
    const I_FieldEx& self = *this;
    // A non-null result marks a string field. It decides where the locale comes from, whether the
    // starts-with shortcut is tried and which LIKE predicate is made.
    I_FldString* text = static_cast<I_FldString*>(self.QueryInterface(IID_I_FldString));
    const smart_ptr<I_TableEx> table = TableOf(*this);
    const I_Unknown* localeOwner = text ? static_cast<const I_Unknown*>(&self) : table.get();
    // A string field supplies its own locale, another field that of its table. The locale may be
    // null, and then the predicate is made with a null collator.
    I_Localizable* locale =
        localeOwner ? static_cast<I_Localizable*>(localeOwner->QueryInterface(IID_I_Localizable)) : nullptr;
    if (text)
        if (const smart_ptr<I_Value> prefix = StartsWithPrefix(*pattern, escape, locale))
            return text->FindStartsWith(prefix, selection, kSearchIndexed);
    I_Collator* collator = locale ? locale->get_Collator() : nullptr;
    // One predicate serves both the index and the scan, so both judge a value by the same rule.
    // The cast is needed because the two branches create different classes.
    const smart_ptr<Predicate_Field> predicate(
        text ? static_cast<Predicate_Field*>(new Predicate_Field_Like_Value_String(pattern, escape, collator))
             : new Predicate_Field_Like_Value(pattern, escape, collator));
    // The length is tested first, so no index is built for a field whose index would not be used.
    // A maximum length of 255 still allows the index; 256 means a scan.
    if (get_MaxLength() <= kMaxPatternIndexedLength && SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<BitSet>>(*predicate, TableOf(*this)->get_PhysicalRecordCount(), &I_Index::FindLike),
            selection);
    return Find_NotIndexed(selection, predicate, true, nullptr);
}

// False means this road cannot answer, `found` is unchanged and the caller must search another
// way. True with a null `found` means the search was done and nothing starts with the prefix.
bool Field_Imp::FindLikeAsArraySet(const smart_ptr<const I_Value>& pattern, uint16_t escape,
                                   smart_ptr<ArraySet>& found) const
{
    const I_FieldEx& self = *this;
    // A word index holds a record once for each of its words.
    if (!self.QueryInterface(IID_I_FldString) || CheckFlags(kFldIndexByWords) || !get_Indexed())
        return false;
    const smart_ptr<I_Index> index = SearchIndex(*this, kSearchIndexed);
    if (!index)
        return false;
    const smart_ptr<I_Value> prefix =
        StartsWithPrefix(*pattern, escape, static_cast<I_Localizable*>(self.QueryInterface(IID_I_Localizable)));
    if (!prefix)
        return false;
    // As FindStartsWith: a prefix longer than a String field's values starts none.
    found = nullptr;
    // kTypeText fields are left out of the length test, so their prefix goes to the index whatever
    // its length.
    if (get_Type() != kTypeText && ExceedsFieldValues(*prefix, *mValue))
        return true;
    found = index->FindStartsWithAsArraySet(prefix);
    if (found && found->get_IsEmpty())
        found = nullptr;
    Count(*this, Field_Statistics::kFindIndexed);
    return true;
}

smart_ptr<BitSet> Field_Imp::FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                       ESearch search) const
{
    const smart_ptr<Predicate_Field> predicate(new Predicate_Field_RegEx_Value(pattern));
    // A by-words index holds words, not the values a pattern is matched against.
    if (!CheckFlags(kFldIndexByWords) && get_MaxLength() <= kMaxPatternIndexedLength && SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<BitSet>>(*predicate, TableOf(*this)->get_PhysicalRecordCount(), &I_Index::FindRegEx),
            selection);
    return Find_NotIndexed(selection, predicate, true, nullptr);
}

bool Field_Imp::ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                            ESearch search) const
{
    const smart_ptr<const I_Value> cast(CastValueType(value));
    // Tested on the cast value, so that it is the text as compared that is measured against the
    // field's maximum length.
    if (ExceedsFieldValues(*cast, *mValue))
        return false;
    if (const smart_ptr<I_Index> index = SearchIndex(*this, search))
    {
        // Without a selection the index can answer and count by itself, and no set of records has
        // to be made.
        if (!selection)
            return index->ValueExists(cast, count);
        // The index knows every record's value; only those of the selection count.
        const smart_ptr<BitSet> found =
            KeepSelected(index->FindAsBitSet(cast, TableOf(*this)->get_PhysicalRecordCount()), selection);
        if (count)
            *count = found ? found->get_Count() : 0;
        return found != nullptr;
    }
    const bool counting = count != nullptr;
    const smart_ptr<ValueExistsCount> formula(
        new ValueExistsCount(smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(cast)), counting));
    // Without a count the first match settles the answer, so the limit is 1. With a count the walk
    // must go through all visited records.
    Walk(*this, formula, Visited(*this, selection), counting ? kNoLimit : 1);
    const uint32_t matches = formula->get_Result();
    if (count)
        *count = matches;
    Count(*this, Field_Statistics::kFindNotIndexed);
    return matches != 0;
}

namespace
{

// The ArraySet searches' two roads. On the index road with a selection the index
// gives every match and the selection keeps its own; the limit is not applied.
smart_ptr<ArraySet> KeepSelected(const smart_ptr<ArraySet>& all, const smart_ptr<const BitSet>& selection)
{
    // This overload is chosen by the ArraySet argument and follows the same convention as the
    // BitSet one: nothing left is returned as null.
    if (!all || !selection)
        return all && !all->get_IsEmpty() ? all : smart_ptr<ArraySet>();
    const smart_ptr<ArraySet> selected(new ArraySet(*selection, kNoLimit));
    const smart_ptr<ArraySet> kept = all->Intersection(selected);
    return kept && !kept->get_IsEmpty() ? kept : smart_ptr<ArraySet>();
}

} // namespace

smart_ptr<ArraySet> Field_Imp::FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                                   uint32_t limit, ESearch search) const
{
    if (IsNoValueOfIntegerField(*value, *get_Value()))
        return smart_ptr<ArraySet>();
    const smart_ptr<const I_Value> cast(CastValueType(value));
    // With a selection the index must not be limited. If records 1, 2 and 8 match, the limit is 2
    // and the selection holds only 8, a limited index could give 1 and 2, and the intersection
    // would lose 8. The answer may therefore hold more records than `limit`.
    if (SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<ArraySet>>(cast, selection ? kNoLimit : limit, &I_Index::FindAsArraySet), selection);
    const smart_ptr<SearchByFormulaArraySet> formula(new SearchByFormulaArraySet(
        smart_ptr<ArraySet>(new ArraySet(10)), smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(cast))));
    // The walk visits just the selection, so here the limit can be applied directly without losing
    // selected matches.
    Walk(*this, formula, Visited(*this, selection), limit);
    Count(*this, Field_Statistics::kFindNotIndexed);
    return formula->get_Result();
}

smart_ptr<ArraySet> Field_Imp::FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                                   uint32_t limit, ESearch search) const
{
    const smart_ptr<const Range> cast(CastRangeType(smart_ptr<Range>(const_cast<Range*>(range.get()))));
    // The limit is dropped for the index when there is a selection, for the same reason as in
    // FindValueAsArraySet.
    if (SearchIndex(*this, search))
        return KeepSelected(
            DoIndexFind<smart_ptr<ArraySet>>(cast, selection ? kNoLimit : limit, &I_Index::FindAsArraySet), selection);
    const smart_ptr<SearchByFormulaArraySet> formula(
        new SearchByFormulaArraySet(smart_ptr<ArraySet>(new ArraySet(10)), MakeRangePredicate(cast)));
    Walk(*this, formula, Visited(*this, selection), limit);
    Count(*this, Field_Statistics::kFindNotIndexed);
    return formula->get_Result();
}

// A calculated field is answered from its index or by computing each visited record's value; an
// ordinary field is answered from the NULL set kept by the storage master, without an index and
// whatever the mode.
smart_ptr<BitSet> Field_Imp::FindNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                                   Node_Explain* explain) const
{
    const smart_ptr<I_TableEx> table = TableOf(*this);
    smart_ptr<BitSet> found;
    if (get_IsMethod())
    {
        ExplainStep step(explain, *this, u"Method");
        // Here the index is used only if the field is indexed already, so that looking for NULLs
        // does not cause one to be built.
        const smart_ptr<I_Index> index =
            get_Indexed() && search != kSearchScan ? mStorage->get_IndexFile(true) : smart_ptr<I_Index>();
        if (!index)
        {
            // The NULL to compare with is a copy of the field's value, so it has the right type
            // and the field's current value is not disturbed.
            const smart_ptr<I_Value> null = mValue->Clone(true);
            null->put_IsNull(true);
            uint32_t rows = 0;
            // skipNulls must be false, or the records sought would be passed over before the
            // predicate sees them.
            found = Find_NotIndexed(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(null)), false,
                                    &rows);
            step.put_RowsToScan(rows);
            step.Finish(u"FindNulls using SCAN BY COLUMNS", found);
        }
        else
        {
            // A calculated field's index holds no NULLs: the records without an entry
            // are the NULL ones.
            const smart_ptr<const Range> everything(new Range(false, nullptr, nullptr, false));
            // A range open at both ends asks the index for all its entries.
            const smart_ptr<BitSet> indexed = index->FindAsBitSet(everything, table->get_PhysicalRecordCount());
            // With records 1 to 5 and entries for 1, 2 and 4, the difference leaves 3 and 5 as the
            // NULL ones. If the index returns no set at all, all records count as NULL.
            found = table->SelectAllRecords();
            if (indexed)
                found->Difference(*indexed);
            found = KeepSelected(found, selection);
            step.Finish(u"FindNulls using index of method", found);
        }
    }
    else
    {
        ExplainStep step(explain, *this, u"Field");
        found = get_StorageMaster()->FindNulls();
        // The intersection is made even without a selection, so that ids which are not existing
        // records do not get into the answer.
        if (found)
            found->Intersection(*Visited(*this, selection));
        found = NullIfEmpty(found);
        step.Finish(u"FindNulls using BitSet file", found);
    }
    Count(*this, Field_Statistics::kFindNulls);
    return found;
}

smart_ptr<BitSet> Field_Imp::FindNotNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                                      Node_Explain* explain) const
{
    ExplainStep step(explain, *this, u"Field");
    // The nested search gets this step's node, so its explain entry appears as a child of this
    // one.
    smart_ptr<BitSet> found = FindNulls_WithExplain(selection, search, step.get());
    if (!found || found->get_IsEmpty())
    {
        // Every visited record, even none: an empty selection stays an empty set.
        found = selection ? smart_ptr<BitSet>(new BitSet(*selection)) : TableOf(*this)->SelectAllRecords();
    }
    else
    {
        // Inverting also sets ids outside the selection and ids without a record, so the
        // intersection must follow. With records 1, 2 and 4 visited and 2 NULL, the inverted set
        // may hold 1, 3 and 4, and the intersection leaves 1 and 4.
        found->Invert();
        found->Intersection(*Visited(*this, selection));
        found = NullIfEmpty(found);
    }
    Count(*this, Field_Statistics::kFindNulls);
    step.Finish(u"FindNotNulls", found);
    return found;
}

smart_ptr<BitSet> Field_Imp::InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const
{
    ExplainStep step(explain, *this, u"Field");
    // The table gives the records outside the selection, and the search below then removes those
    // where this field is NULL. So the result is not a plain complement: a record with NULL here
    // is missing from it.
    const smart_ptr<BitSet> inverted = TableOf(*this)->InvertSelection_WithExplain(selection, step.get());
    // No record left: a null selection would stand for every record.
    smart_ptr<BitSet> found = inverted && !inverted->get_IsEmpty()
                                  ? FindNotNulls_WithExplain(inverted, kSearchIndexed, step.get())
                                  : smart_ptr<BitSet>();
    step.Finish(u"InvertSelection", found);
    return found;
}

// Sorts the visited records by this field and takes one record from each group of equal values.
// The search mode has no name because it plays no part. A table without records gives null, while
// later exits return a set that may be empty.
smart_ptr<BitSet> Field_Imp::FindDistinct(smart_ptr<const BitSet> selection, ESearch) const
{
    const smart_ptr<I_TableEx> table = TableOf(*this);
    if (table->get_RecordCount() == 0)
        return nullptr;
    const smart_ptr<SortOrder> order(new SortOrder(2));
    order->AddItem(new SortItem(const_cast<Field_Imp*>(this), 0, kOrderAscending));
    const smart_ptr<const BitSet> visited = Visited(*this, selection);
    const smart_ptr<I_TableSorter> sorter(CreateSorter(
        smart_ptr<I_Table>(table.get()), smart_ptr<Set>(const_cast<BitSet*>(visited.get())), order, false));
    sorter->Sort();
    // The result and the group map belong together: the map's members are positions in the sorted
    // list, not record ids, so both must come from the same finished sort.
    const smart_ptr<ArraySet> sorted = sorter->MakeResult();
    const smart_ptr<BitSet> groups = sorter->MakeGroupMap();
    smart_ptr<BitSet> found = table->SelectNoneRecords();
    if (!sorted || !groups)
        return found;
    const uint32_t* ids = sorted->get_Begin();
    const uint32_t count = sorted->get_Count();
    const smart_ptr<SetIterator> starts = groups->get_Iterator();
    // Positions count from 1 and 0 ends the iteration. If the sorted ids are 5, 2, 9, 4 with
    // values a, a, b, c, the groups start at positions 1, 3 and 4, and records 5, 9 and 4 are
    // taken.
    for (uint32_t position = starts->FirstItem(); position != 0; position = starts->NextItem())
    {
        // Keeps a position past the end of the sorted list from reading outside the id array.
        if (position <= count)
            found->Append(ids[position - 1]);
    }
    return found;
}

} // namespace qmx
