// qmx::I_Index_Page: the page side of an index: one object per index, moved from
// page to page, that adds, deletes and searches pairs on the page it is positioned
// on. Sizes are in bytes of the 4096-byte page.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/index/IndexContext.h"

namespace qmx
{

class I_IndexIterator;
class I_OStream;
class I_Value;
class Predicate_Field;
class Set;

class I_Index_Page : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Index_Page;

    virtual uint16_t get_EmptySpace() = 0;
    virtual uint16_t get_ValuesCount() = 0;
    virtual void put_ValuesCount(uint16_t count) = 0;
    virtual uint32_t get_RecIDsCount() = 0;
    // On the page the index has found for the context's value.
    virtual void AddPair(TIndexContext& context) = 0;
    virtual void DeletePair(TIndexContext& context) = 0;
    // <0: the value lies below the page's first value, 0: within its first and last
    // value, >0: above its last value.
    virtual int32_t Compare(TIndexContext& context) = 0;
    // The bytes that adding the context's pair takes on the page.
    virtual uint16_t CalcRequiredSpace(TIndexContext& context) = 0;
    virtual bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) = 0;
    // Appends the value's RecIDs to `set` while `limit` (lowered by each) is not 0;
    // `pageHint` not 0 is the first candidate page.
    virtual void FindValue(const smart_ptr<const I_Value>& value, Set& set, uint32_t& limit, uint32_t pageHint) = 0;
    // Fills the context's page span and estimate from its bookmarks.
    virtual void EstimateNumberOfRecords(TIndexSearchContext& context) = 0;
    // Appends the RecIDs between the context's bookmarks, at most `limit` of them
    // (those the predicate accepts when one is given); true when any was appended.
    virtual bool LoadIntoSet(Set& set, TIndexSearchContext& context, uint32_t limit,
                             const Predicate_Field* predicate) = 0;
    virtual smart_ptr<BookMark> SetLeftBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                TIndexSearchContext& context) = 0;
    virtual smart_ptr<BookMark> SetRightBookMark(const smart_ptr<const I_Value>& value, bool inclusive,
                                                 TIndexSearchContext& context) = 0;
    // The current page, read through `iterator` into `value`.
    virtual void DumpTo(const smart_ptr<I_OStream>& stream, I_IndexIterator* iterator, I_Value* value) = 0;
    // Points the page's accessors at `data` (the positioned page or a copy of one);
    // `split` is true when a split calls it.
    virtual void SetPointersTo(char* data, bool split) = 0;
};

} // namespace qmx
