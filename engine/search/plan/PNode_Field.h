// The field plan nodes: qmx::PNode_Field, the base of the nodes that answer a
// condition on one field of the plan's table with exactly one search of that field,
// and its thirteen concrete nodes. The field decides whether the search runs on its
// index or scans its values (every node passes the search preference 0); a node
// counts as indexed exactly when the field has an index, whatever search it calls.
//
// A node passes the selection to the search unchanged and answers the field's
// result as it comes (null or a set, which may be a set the field shares):
// consumers that narrow an answer in place copy a set they do not own first.
//
// Explain: one entry, FOR "Field" with the field's name, DO the search's text
// ("FindValue(42)", "FindRange [1, +inf)", "FindNulls" ...), ROWS; the searches of
// values and ranges also show USES INDEX (the field's get_Indexed). A node that
// fails after opening its entry leaves it there without end time, DO and ROWS.
//
// The value and range nodes of an indexed field, and the LIKE node of a prefix
// search on a string field's value index, also answer as an array set
// (ExecuteAsArraySet): the index's records, sorted, and as the index gave them
// (index order) for a caller that asks.
//
// Slot order: those of PNode, then get_FieldEx; the concrete nodes override
// DumpSelf and Execute only (the value, range and LIKE nodes also ExecuteAsArraySet).
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/plan/PNode.h"

namespace qmx
{

class I_FldString;

class PNode_Field : public PNode
{
public:
    using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
    using RangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;

    PNode_Field(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field) : PNode(plan), mField(field) {}

    // The field's get_Indexed.
    bool CanDoIndexedSearch() const override;
    // The searched field.
    virtual smart_ptr<I_FieldEx> get_FieldEx() const { return mField; }

protected:
    // Lets the field search its index when it has one and scan its values otherwise.
    static constexpr ESearch kSearchAsFieldChooses = static_cast<ESearch>(0);

    // Runs `search` (which answers the node's set) inside the node's explain entry;
    // `action` makes the DO text, and is called only when there is an entry.
    // `showsIndex` adds USES INDEX.
    template <class Search, class Action>
    smart_ptr<BitSet> RunSearch(const smart_ptr<Node_Explain>& explain, bool showsIndex, Search search,
                                Action action) const
    {
        const smart_ptr<Node_Explain> entry = OpenFieldEntry(explain);
        smart_ptr<BitSet> answer = search();
        if (entry)
            CloseFieldEntry(*entry, action(), showsIndex, answer);
        return answer;
    }
    template <class Search>
    smart_ptr<BitSet> RunSearch(const smart_ptr<Node_Explain>& explain, bool showsIndex, Search search,
                                const char* action) const
    {
        return RunSearch(explain, showsIndex, search, [action] { return String(action); });
    }

    // The field's string side (I_FldString). Throws xFieldError ERR_FIELD_WRONG_TYPE
    // (0x8050A) with the field's name and its "en_US" type name for a field that is
    // not a string field.
    smart_ptr<I_FldString> StringSide() const;
    // `found` sorted into `answer`, for the array-set answers of an index search;
    // `inIndexOrder`, when given, keeps them in the order found.
    bool AnswerSorted(const smart_ptr<ArraySet>& found, smart_ptr<ArraySet>& answer,
                      IndexOrderedAnswer* inIndexOrder) const;

    const smart_ptr<I_FieldEx> mField;

private:
    smart_ptr<Node_Explain> OpenFieldEntry(const smart_ptr<Node_Explain>& explain) const;
    void CloseFieldEntry(Node_Explain& entry, const String& action, bool showsIndex,
                         const smart_ptr<BitSet>& answer) const;
};

// field = value: FindValue; DO "FindValue(" + the value's text + ")".
class PNode_Field_Value : public PNode_Field
{
public:
    PNode_Field_Value(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<I_Value>& value)
        : PNode_Field(plan, field), mValue(value)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mValue;
};

// field <> value: FindNotValue.
class PNode_Field_NotValue : public PNode_Field
{
public:
    PNode_Field_NotValue(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                         const smart_ptr<I_Value>& value)
        : PNode_Field(plan, field), mValue(value)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mValue;
};

// field within one range: FindRange; DO "FindRange " + the range's text.
class PNode_Field_Range : public PNode_Field
{
public:
    PNode_Field_Range(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<Range>& range)
        : PNode_Field(plan, field), mRange(range)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<Range> mRange;
};

// field among values: FindValues.
class PNode_Field_AV : public PNode_Field
{
public:
    PNode_Field_AV(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<ValueArray>& values)
        : PNode_Field(plan, field), mValues(values)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<ValueArray> mValues;
};

// field within some range: FindRanges.
class PNode_Field_AR : public PNode_Field
{
public:
    PNode_Field_AR(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<RangeArray>& ranges)
        : PNode_Field(plan, field), mRanges(ranges)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<RangeArray> mRanges;
};

// field among values or within some range: FindValuesAndRanges.
class PNode_Field_AVR : public PNode_Field
{
public:
    PNode_Field_AVR(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                    const smart_ptr<ValueArray>& values, const smart_ptr<RangeArray>& ranges)
        : PNode_Field(plan, field), mValues(values), mRanges(ranges)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<ValueArray> mValues;
    const smart_ptr<RangeArray> mRanges;
};

// field IS NULL (FindNulls) or, with the not-null flag, IS NOT NULL (FindNotNulls);
// no USES INDEX.
class PNode_Field_IsNull : public PNode_Field
{
public:
    PNode_Field_IsNull(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, bool notNull)
        : PNode_Field(plan, field), mNotNull(notNull)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

    bool get_NotNull() const { return mNotNull; }

private:
    const bool mNotNull;
};

// RecID [NOT] IN (values), on the RecID field: no search; the listed records of the
// field's table (all records but the listed ones for NOT IN), within the selection.
// Ids 0, ids beyond the table and repeated ids change nothing. The answer is a new
// set, empty rather than null when nothing is listed or left. DO "RecID IN (...)"
// for both; no USES INDEX.
class PNode_RecIDField_In : public PNode_Field
{
public:
    PNode_RecIDField_In(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                        const smart_ptr<ValueArray>& values, bool negated)
        : PNode_Field(plan, field), mValues(values), mNegated(negated)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    smart_ptr<BitSet> ListedRecords(const smart_ptr<BitSet>& selection) const;

    const smart_ptr<ValueArray> mValues;
    const bool mNegated;
};

// field LIKE pattern ESCAPE one UTF-16 unit: FindLike; no USES INDEX.
class PNode_Field_Like : public PNode_Field
{
public:
    PNode_Field_Like(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<I_Value>& pattern,
                     uint16_t escape)
        : PNode_Field(plan, field), mPattern(pattern), mEscape(escape)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    // A prefix search that the field's value index answers (FindLikeAsArraySet).
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mPattern;
    const uint16_t mEscape;
};

// field REGEX pattern: FindRegEx; no USES INDEX.
class PNode_Field_RegEx : public PNode_Field
{
public:
    PNode_Field_RegEx(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                      const smart_ptr<I_Value>& pattern)
        : PNode_Field(plan, field), mPattern(pattern)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mPattern;
};

// The string searches, through the field's I_FldString, which only string fields
// have: any other field fails with ERR_FIELD_WRONG_TYPE before any search. No USES
// INDEX.
// Values that start with the prefix: FindStartsWith.
class PNode_Field_Left : public PNode_Field
{
public:
    PNode_Field_Left(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<I_Value>& value)
        : PNode_Field(plan, field), mValue(value)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mValue;
};

// Values that end with the suffix: FindEndsWith.
class PNode_Field_Right : public PNode_Field
{
public:
    PNode_Field_Right(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<I_Value>& value)
        : PNode_Field(plan, field), mValue(value)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mValue;
};

// Values that hold the text: FindContains.
class PNode_Field_Contains : public PNode_Field
{
public:
    PNode_Field_Contains(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field,
                         const smart_ptr<I_Value>& value)
        : PNode_Field(plan, field), mValue(value)
    {
    }

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    const smart_ptr<I_Value> mValue;
};

} // namespace qmx
