// The two records that carry one search through the pages of an index: a
// qmx::TIndexContext for one value (an add, a delete, a look-up) and a
// qmx::TIndexSearchContext for one range. Both are made on the stack by the index
// and filled by the index, its data page object and the kind's page steps; the
// fields marked "kind" are 0 in the frame and belong to the kinds that use them.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "base/values/SortKeyPrefix.h"
#include "engine/index/iterators/BookMark.h"

namespace qmx
{

struct TIndexContext
{
    // The compare result before any comparison.
    static constexpr int32_t kNotCompared = INT32_MIN;

    TIndexContext() = default;
    TIndexContext(const smart_ptr<const I_Value>& searched, uint32_t id) : value(searched), recID(id) {}

    smart_ptr<const I_Value> value; // the value searched, added or deleted
    uint32_t recID = 0;             // the pair's record id; 0 in searches
    bool create = false;            // an add: FindPage may make the first data page
    uint8_t kindFlag = 0;           // kind: the right-search flag of the non-unique kinds
    // Not 0: FindPage does not try the page it is positioned on. Kind: the compare
    // length of the non-unique and string kinds.
    uint32_t pageSearch = 0;
    bool newEmptyPage = false;            // the page found or made is new and empty
    uint32_t lowPage = 0;                 // first candidate logical page; 0: the first data page
    uint32_t highPage = 0;                // last candidate logical page
    uint32_t comparedPage = 0;            // logical page of the last Compare
    int32_t compareResult = kNotCompared; // <0 below the page, 0 within it, >0 above it
    uint8_t kindByte = 0;                 // kind: the byte index's value byte
    uintptr_t kindWord = 0;               // kind: the non-unique kinds' lowest slot
    smart_ptr<I_Value> kindValue;         // kind: the string index's store value
    // Kind: the string index's sort-key prefix of the value, or the unique index's
    // order key of it (in `high`), made on first use under the state the stamp names
    // (state 0 not made, 1 made, 2 none).
    uint8_t kindPrefixState = 0;
    int32_t kindPrefixStamp = 0;
    SortKeyPrefix kindPrefix;
    bool placed = false;                  // kind: the unique page already stands on the add's place
    bool distinctChanged = false;         // a distinct value appeared (add) or went (delete)
    bool pairExisted = false;             // an add found the pair already stored and changed nothing
};

struct TIndexSearchContext
{
    smart_ptr<BookMark> left;
    smart_ptr<BookMark> right;
    // Not 0 on entry: the low-page hint of the left bookmark's page search.
    uint32_t firstPage = 0;
    uint32_t lastPage = 0;
    uint32_t estimate = 0;      // at most the index's record count
    uint32_t compareLength = 0; // 0: whole values
};

} // namespace qmx
