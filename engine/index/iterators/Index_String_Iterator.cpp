/*
 * Adapts the base iterator to text entries: cloning, reading a value and assigning are done here,
 * while stepping stays with the base class. A read takes the entry from get_CurrentEntry() and
 * hands it to the string page's reader, together with a scratch value when the index has a
 * converter.
 */
#include "engine/index/iterators/Index_String_Iterator.h"

#include "base/values/Value_string.h"
#include "engine/index/Index_String.h"
#include "engine/index/pages/Index_String_Page.h"
#include "engine/index/text/ConvertValue.h"

namespace qmx
{

Index_String_Iterator::Index_String_Iterator(Index_String* index)
    : Index_NotUnique_Iterator(index), mConverter(index->get_Converter())
{
}

Index_String_Iterator::~Index_String_Iterator() = default;

smart_ptr<I_IndexIterator> Index_String_Iterator::Clone() const
{
    smart_ptr<Index_String_Iterator> copy(new Index_String_Iterator(static_cast<Index_String*>(mIndex.get())));
    copy->TakePosition(*this);
    return smart_ptr<I_IndexIterator>(copy.get());
}

void Index_String_Iterator::get_Value(I_Value& value)
{
    const char* entry = get_CurrentEntry();
    if (!entry)
    {
        value.put_IsNull(false);
        return;
    }
    // The scratch value is made at the first read that needs it, so an iterator that only delivers
    // RecIDs never builds one.
    if (mConverter && !mConverted)
        mConverted = MakeConvertValue(static_cast<Index_String*>(mIndex.get())->get_StringValue(), mConverter);
    Index_String_Page::ReadEntry(entry, value, mConverted.get(), mConverter, mIndex->get_NeedByteSwap());
}

bool Index_String_Iterator::Assign(const I_IndexIterator& other)
{
    if (!Index_NotUnique_Iterator::Assign(other))
        return false;
    I_Converter* converter = mIndex->get_Converter();
    // The scratch value was made with the old converter, so it is dropped and the next get_Value()
    // builds a new one.
    if (converter != mConverter)
        mConverted = nullptr;
    mConverter = converter;
    return true;
}

} // namespace qmx
