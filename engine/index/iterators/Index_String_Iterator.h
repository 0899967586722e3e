// qmx::Index_String_Iterator: the iterator of the string index. It walks the pairs
// as the non-unique iterator does (the entry primitives of the string page give the
// entry lengths); reading a value gives the field's text back, through the index's
// converter when the index keeps its texts converted.
#pragma once

#include "engine/index/iterators/Index_NotUnique_Iterator.h"

namespace qmx
{

class I_Converter;
class Index_String;
class Value_string;

class Index_String_Iterator : public Index_NotUnique_Iterator
{
public:
    explicit Index_String_Iterator(Index_String* index);
    ~Index_String_Iterator() override;

    smart_ptr<I_IndexIterator> Clone() const override;
    // Without a current pair only the value's null flag is cleared. With a converter
    // the stored bytes are converted back into `value` (a text value); otherwise the
    // entry is read with CopyFromIndex.
    void get_Value(I_Value& value) override;
    // The position of another iterator over the same index; it takes that index's
    // converter too.
    bool Assign(const I_IndexIterator& other) override;

private:
    I_Converter* mConverter;
    // Holds an entry's converted bytes on their way back; made on first use.
    smart_ptr<Value_string> mConverted;
};

} // namespace qmx
