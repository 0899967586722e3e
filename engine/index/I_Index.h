// qmx::I_Index: an index of one field: (value, RecID) pairs kept sorted by value in
// an index file. Fields add and delete pairs as their records change; the fields and
// the planner search it.
//
// A pair whose value is absent or NULL is counted in the record count but never
// stored, so no search returns its RecID. Searches on an index without data pages
// return null (or false) and never throw. Searches that return sets take the largest
// RecID the set must hold (`maxRecID`) or the most RecIDs to return (`limit`).
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/Array.h"
#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/sets/RangeLists.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_Field;
class I_IndexIterator;
class I_OStream;
class Index_Statistics;
class Predicate_Field;
class Range;

using ArrayOfValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

class I_Index : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_Index;

    // Where FindFirstN starts; only the first pair in value order is supported.
    enum EOffset : int32_t
    {
        kOffsetFirst = 0
    };

    virtual const String& get_Name() const = 0;
    virtual void put_Name(const UChar* name) = 0;
    virtual void put_Name(const String& name) = 0;
    virtual bool get_IsUnique() const = 0;
    // The record count is 0.
    virtual bool get_IsEmpty() const = 0;
    virtual bool get_IsGood() const = 0;
    // Pairs added minus pairs deleted, NULL pairs included.
    virtual uint32_t get_RecordCount() const = 0;
    virtual uint32_t get_DistinctValuesCount() const = 0;
    virtual uint32_t get_CatalogPageCount() const = 0;
    // Reads the header first when it has not been read since Open.
    virtual uint32_t get_DataPageCount() = 0;
    // The value that fixes the type, width and comparison of the stored values (the
    // index's own object, not a copy).
    virtual smart_ptr<I_Value> get_BaseValue() const = 0;
    virtual bool get_IsStandalone() const = 0;
    virtual void put_IsStandalone(bool standalone) = 0;
    // The companion sort map, or null.
    virtual smart_ptr<I_Unknown> get_Index2() const = 0;
    virtual void put_Index2(const smart_ptr<I_Unknown>& index2) = 0;

    // RecID 0 throws xIndexError kErrIndex and changes nothing.
    virtual void AddPair(const smart_ptr<const I_Value>& value, uint32_t recID) = 0;
    // The pair without the record count; true when the pair is accounted for.
    virtual bool AddPair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) = 0;
    // RecID 0 throws xIndexError kErrIndex; a value the index does not hold throws
    // kErrIndexCorrupted with the index name.
    virtual void DeletePair(const smart_ptr<const I_Value>& value, uint32_t recID) = 0;
    virtual bool DeletePair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) = 0;

    virtual smart_ptr<I_IndexIterator> MakeNewIndexIterator() = 0;
    virtual void Compact() = 0;
    // True when the file is sound; the report goes to `stream` when it is given.
    virtual bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) = 0;
    virtual void DumpTo(const smart_ptr<I_OStream>& stream) = 0;

    // Whether the index holds the value; *count (when given) the RecIDs under it.
    virtual bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) = 0;
    virtual smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const I_Value>& value, uint32_t maxRecID) = 0;
    virtual smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const I_Value>& value, uint32_t limit) = 0;
    // The range's RecIDs in value order; the result may be empty.
    virtual smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const Range>& range, uint32_t maxRecID) = 0;
    // A limit of 0xFFFFFFFF means all.
    virtual smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const Range>& range, uint32_t limit) = 0;
    // The list searches return the union, null when it is empty. The lists are in
    // ascending order of their values.
    virtual smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>& values, uint32_t maxRecID) = 0;
    virtual smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const RangeList>& ranges, uint32_t maxRecID) = 0;
    virtual smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>& values,
                                           const smart_ptr<const RangeList>& ranges, uint32_t maxRecID) = 0;
    // The first n RecIDs in value order.
    virtual smart_ptr<ArraySet> FindFirstN(uint32_t n, EOffset offset) = 0;
    // Searches of text indexes; null from the other kinds.
    virtual smart_ptr<BitSet> FindStartsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) = 0;
    virtual smart_ptr<BitSet> FindEndsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) = 0;
    virtual smart_ptr<BitSet> FindContains(const smart_ptr<const I_Value>& value, uint32_t maxRecID) = 0;
    // The RecIDs of every stored value that the predicate accepts; null when none.
    virtual smart_ptr<BitSet> FindLike(const Predicate_Field& predicate, uint32_t maxRecID) = 0;
    virtual smart_ptr<BitSet> FindRegEx(const Predicate_Field& predicate, uint32_t maxRecID) = 0;
    // The indexable words of a text; empty from indexes that are not word indexes.
    virtual String SplitToWords(const String& text) = 0;

    // Opens the attached sort map, or drops it when its storage is gone.
    virtual void OpenIndex2(I_Field* field) = 0;
    // Deletes the attached sort map's storage and drops it.
    virtual void ThrowOutIndex2(I_Field* field) = 0;
    virtual Index_Statistics* get_Statistics() = 0;
    // The records of FindStartsWith in index order; null from the other kinds.
    virtual smart_ptr<ArraySet> FindStartsWithAsArraySet(const smart_ptr<const I_Value>& value) = 0;
};

} // namespace qmx
