/*
 * Answers conditions on one field, by a search of that field or, for the RecID list, from the
 * table's own record sets. Each Execute hands RunSearch a lambda and a DO text; the entry is
 * opened, the lambda runs, and the entry is closed with its answer. The array-set path is
 * separate: it takes no selection, writes no explain entry, and returns false when the node has no
 * such answer.
 */
#include "engine/search/plan/PNode_Field.h"

#include <algorithm>

#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableQuery.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kAllRecords = 0xFFFFFFFF;

} // namespace

// Depends on the field alone, not on the kind of search. PNode_Pred moves children that answer
// true ahead of the others, and some array-set answers are gated by it.
bool PNode_Field::CanDoIndexedSearch() const
{
    return mField->get_Indexed();
}

// Converts the field pointer to the string interface. A null result becomes the exception here, so
// callers can use the returned pointer without a test.
smart_ptr<I_FldString> PNode_Field::StringSide() const
{
    smart_ptr<I_FldString> side(mField);
    if (!side)
        throw xFieldError(kErrFieldWrongType, mField->get_Name().c_str(), mField->get_TypeString("en_US").c_str());
    return side;
}

// Sorts `found` itself, not a copy. A null `found` still returns true, with a null answer and
// `inIndexOrder` left as it was: the search was done and found nothing.
bool PNode_Field::AnswerSorted(const smart_ptr<ArraySet>& found, smart_ptr<ArraySet>& answer,
                               IndexOrderedAnswer* inIndexOrder) const
{
    // The index order must be saved before the sort below destroys it. For 7, 3, 5 the ids get a
    // copy that stays so while the answer becomes 3, 5, 7; for 3, 5, 7 both pointers share one
    // set, and a later change through one shows in the other.
    if (inIndexOrder && found)
    {
        inIndexOrder->field = mField;
        // Found in RecID order already, the one set serves both orders.
        inIndexOrder->ids = std::is_sorted(found->get_Begin(), found->get_End())
                                ? found
                                : smart_ptr<ArraySet>(new ArraySet(*found));
    }
    if (found)
        found->Sort();
    answer = found;
    return true;
}

smart_ptr<Node_Explain> PNode_Field::OpenFieldEntry(const smart_ptr<Node_Explain>& explain) const
{
    smart_ptr<Node_Explain> entry = OpenEntry(explain);
    LabelEntry(entry.get(), "Field", mField->get_Name());
    return entry;
}

void PNode_Field::CloseFieldEntry(Node_Explain& entry, const String& action, bool showsIndex,
                                  const smart_ptr<BitSet>& answer) const
{
    // mUsesIndex repeats whether the field has an index; it is not a report from the search. When
    // `showsIndex` is false both members stay untouched.
    if (showsIndex)
    {
        entry.mUsesIndex = mField->get_Indexed();
        entry.mUsesIndexShown = true;
    }
    CloseEntry(&entry, action, answer);
}

void PNode_Field_Value::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Value");
}

smart_ptr<BitSet> PNode_Field_Value::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, true, [&] { return mField->FindValue(mValue, selection, kSearchAsFieldChooses); },
        [this] {
            String action("FindValue(");
            action += mValue->get_String(-1);
            action += ")";
            return action;
        });
}

// Without an index it returns false before any search, leaving both out-parameters untouched.
// Otherwise it searches with a null selection, so a caller that has a selection must apply it to
// the answer itself.
bool PNode_Field_Value::ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder)
{
    return CanDoIndexedSearch() &&
           AnswerSorted(mField->FindValueAsArraySet(mValue, nullptr, kAllRecords, kSearchAsFieldChooses), answer,
                        inIndexOrder);
}

void PNode_Field_NotValue::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_NotValue");
}

smart_ptr<BitSet> PNode_Field_NotValue::Execute(const smart_ptr<BitSet>& selection,
                                                const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, true, [&] { return mField->FindNotValue(mValue, selection, kSearchAsFieldChooses); },
        "FindNotValue");
}

void PNode_Field_Range::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Range");
}

smart_ptr<BitSet> PNode_Field_Range::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, true, [&] { return mField->FindRange(mRange, selection, kSearchAsFieldChooses); },
        [this] {
            String action("FindRange ");
            action += mRange->get_String();
            return action;
        });
}

bool PNode_Field_Range::ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder)
{
    return CanDoIndexedSearch() &&
           AnswerSorted(mField->FindRangeAsArraySet(mRange, nullptr, kAllRecords, kSearchAsFieldChooses), answer,
                        inIndexOrder);
}

void PNode_Field_AV::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_AV");
}

smart_ptr<BitSet> PNode_Field_AV::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, true, [&] { return mField->FindValues(mValues, selection, kSearchAsFieldChooses); }, "FindValues");
}

void PNode_Field_AR::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_AR");
}

smart_ptr<BitSet> PNode_Field_AR::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, true, [&] { return mField->FindRanges(mRanges, selection, kSearchAsFieldChooses); }, "FindRanges");
}

void PNode_Field_AVR::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_AVR");
}

smart_ptr<BitSet> PNode_Field_AVR::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    // One combined search takes both lists, so the node makes no union of its own; a record that
    // matches both a value and a range is in the set once.
    return RunSearch(
        explain, true,
        [&] { return mField->FindValuesAndRanges(mValues, mRanges, selection, kSearchAsFieldChooses); },
        "FindValuesAndRanges");
}

void PNode_Field_IsNull::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_IsNull");
}

smart_ptr<BitSet> PNode_Field_IsNull::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, false,
        [&] {
            // The flag is read here for the search and again below for the DO text. The two
            // choices must agree, or explain would name the search that did not run.
            return mNotNull ? mField->FindNotNulls(selection, kSearchAsFieldChooses)
                            : mField->FindNulls(selection, kSearchAsFieldChooses);
        },
        mNotNull ? "FindNotNulls" : "FindNulls");
}

void PNode_RecIDField_In::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_RecIDField_In");
}

smart_ptr<BitSet> PNode_RecIDField_In::Execute(const smart_ptr<BitSet>& selection,
                                               const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(explain, false, [&] { return ListedRecords(selection); }, "RecID IN (...)");
}

// NOT IN starts from all records and removes the listed ones; IN starts from none and adds them.
// With records 1 to 5, the list 2, 2, 9 gives {2} for IN and {1, 3, 4, 5} for NOT IN; a selection
// {1, 2} then leaves {2} or {1}.
smart_ptr<BitSet> PNode_RecIDField_In::ListedRecords(const smart_ptr<BitSet>& selection) const
{
    const smart_ptr<I_Table> table = mField->get_Table();
    // Both answers are new sets of the table's, so they are narrowed in place; the
    // set itself skips ids 0 and ids above its MaxValue. A table without records
    // may answer no set for all records: nothing is left, which is an empty set.
    smart_ptr<BitSet> records = mNegated ? table->SelectAllRecords() : nullptr;
    if (!records)
        records = table->SelectNoneRecords();
    // A null list counts as an empty one: IN then finds nothing and NOT IN keeps all records.
    // Items are numbered from 1.
    const uint32_t count = mValues ? mValues->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Value>& value = mValues->get_ItemAt(i);
        if (!value)
            continue;
        if (mNegated)
            records->Remove(value->get_ULong());
        else
            records->Append(value->get_ULong());
    }
    if (selection)
        records->Intersection(*selection);
    return records;
}

void PNode_Field_Like::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Like");
}

smart_ptr<BitSet> PNode_Field_Like::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, false, [&] { return mField->FindLike(mPattern, mEscape, selection, kSearchAsFieldChooses); },
        "FindLike");
}

// CanDoIndexedSearch is not asked here: FindLikeAsArraySet tells by its result whether it can
// answer this pattern. On false AnswerSorted is skipped, so `answer` and `inIndexOrder` stay as
// they were.
bool PNode_Field_Like::ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder)
{
    smart_ptr<ArraySet> found;
    return mField->FindLikeAsArraySet(mPattern, mEscape, found) && AnswerSorted(found, answer, inIndexOrder);
}

void PNode_Field_RegEx::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_RegEx");
}

smart_ptr<BitSet> PNode_Field_RegEx::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, false, [&] { return mField->FindRegEx(mPattern, selection, kSearchAsFieldChooses); }, "FindRegEx");
}

void PNode_Field_Left::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Left");
}

smart_ptr<BitSet> PNode_Field_Left::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    // StringSide is called inside the lambda, so a field that is not a string field throws only
    // after the explain entry has been opened.
    return RunSearch(
        explain, false, [&] { return StringSide()->FindStartsWith(mValue, selection, kSearchAsFieldChooses); },
        "FindStartsWith");
}

void PNode_Field_Right::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Right");
}

smart_ptr<BitSet> PNode_Field_Right::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain)
{
    return RunSearch(
        explain, false, [&] { return StringSide()->FindEndsWith(mValue, selection, kSearchAsFieldChooses); },
        "FindEndsWith");
}

void PNode_Field_Contains::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Field_Contains");
}

smart_ptr<BitSet> PNode_Field_Contains::Execute(const smart_ptr<BitSet>& selection,
                                                const smart_ptr<Node_Explain>& explain)
{
    // As in the prefix and suffix nodes, the string interface is fetched on each run and not kept
    // in the node.
    return RunSearch(
        explain, false, [&] { return StringSide()->FindContains(mValue, selection, kSearchAsFieldChooses); },
        "FindContains");
}

} // namespace qmx
