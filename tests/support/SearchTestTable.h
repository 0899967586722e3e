// Doubles of a table and its fields for the plan tests, keeping the contracts the
// plan nodes rely on:
// - SearchTestTable: record slots 1..n (the physical count), of which the ones given
//   exist. SelectAllRecords answers a new set of them (null when told the table has
//   no record map); put_RecID makes a record current and reads it into every field
//   added with AddSearchField, so that expressions reading RecID 0 see it; it counts
//   the moves. InvertSelection_WithExplain answers the existing records not in the
//   set and writes the table's explain entry.
// - SearchTestField: a FakeFieldEx whose InvertSelection_WithExplain answers, through
//   its table's, the records not in the set whose value is not NULL, with the field's
//   explain entry; whether it is indexed is what the test sets. Its searches (those
//   of I_Field and, for a String, VarChar or Text field, of I_FldString, which it
//   then answers) log each call and answer from the stored values by the engine's
//   field predicates (values and range ends first converted to the field's own
//   type, as the engine's fields convert them): the records of the selection (all existing records without
//   one) whose value is not NULL and qualifies, or whose value is NULL for
//   FindNulls; null when none does. Told to, every search answers one shared set
//   instead, as a field answering a set it keeps. The RegEx and text searches
//   compare through the patterns' own collators, LIKE unit by unit.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

class SearchTestTable : public FakeTableEx
{
public:
    SearchTestTable(const UChar* name, uint32_t physicalCount, std::initializer_list<uint32_t> records);

    // Fields that put_RecID reads (not held: the test holds them).
    void AddSearchField(FakeFieldEx* field) { mSearchFields.push_back(field); }
    void put_HasRecordMap(bool has) { mHasRecordMap = has; }
    uint32_t get_Moves() const { return mMoves; }

    bool get_RecordExists(uint32_t recId) override { return mRecords.Include(recId); }
    uint32_t get_RecordCount() const override { return mRecords.get_Count(); }
    uint32_t get_PhysicalRecordCount() const override { return mRecords.get_MaxValue(); }
    uint32_t get_RecID() const override { return mCurrent; }
    // False, and no move, for a record that does not exist.
    bool put_RecID(uint32_t recId) override;
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;

private:
    BitSet mRecords;
    std::vector<FakeFieldEx*> mSearchFields;
    uint32_t mCurrent = 0;
    uint32_t mMoves = 0;
    bool mHasRecordMap = true;
};

// One search a SearchTestField was asked for.
struct SearchCall
{
    String search;               // "FindValue" ...
    String arguments;            // the values' or ranges' texts, ", " between them
    const BitSet* selection;     // the very object passed, or null
    int32_t preference;          // the ESearch argument
};

class SearchTestField : public FakeFieldEx, public I_FldString
{
public:
    SearchTestField(const String& name, uint32_t type, const smart_ptr<I_Value>& value, SearchTestTable& table);

    int32_t AddRef() const override { return FakeFieldEx::AddRef(); }
    int32_t Release() const override { return FakeFieldEx::Release(); }
    // I_FldString (607) for a string type only, else FakeFieldEx's interfaces.
    void* QueryInterface(uint32_t id) const override;

    void put_Indexed(bool indexed) { mIndexed = indexed; }
    // Every later search answers this set itself (null: answer from the values); it
    // stands for the answer over the whole table, so give no selection with it.
    void put_SharedAnswer(const smart_ptr<BitSet>& answer) { mSharedAnswer = answer; }
    const std::vector<SearchCall>& get_Calls() const { return mCalls; }

    bool get_Indexed() const override { return mIndexed; }
    String get_TypeString(const char* locale) const override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;

    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value> pattern, uint16_t escape, smart_ptr<const BitSet> selection,
                               ESearch search) const override;
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                          smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const override;

    // I_FldString.
    bool get_IndexByWords() const override { return false; }
    void put_IndexByWords(bool) override {}
    bool get_IsSingleByte() const override { return false; }
    smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                     ESearch search) const override;
    smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    String SplitToWords(const String& text) override { return text; }

private:
    using Test = std::function<bool(const I_Value& value)>;

    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> CastValues(
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>& values) const;
    smart_ptr<const Range> CastRange(const smart_ptr<const Range>& range) const;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> CastRanges(
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>& ranges) const;

    // Logs the call, then answers the shared set or the records whose value passes
    // `test` (NULL values only when `nulls`, never otherwise).
    smart_ptr<BitSet> Answer(const char* search, const String& arguments, const smart_ptr<const BitSet>& selection,
                             ESearch preference, bool nulls, const Test& test) const;

    SearchTestTable& mSearchTable;
    bool mIndexed = false;
    smart_ptr<BitSet> mSharedAnswer;
    mutable std::vector<SearchCall> mCalls;
};

} // namespace test
} // namespace qmx
