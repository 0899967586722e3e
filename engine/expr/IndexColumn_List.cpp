/*
 * Collects index columns in two parallel arrays that AddPair extends together, and prints them one
 * array after the other.
 */
#include "engine/expr/IndexColumn_List.h"

#include <memory>

#include "base/io/I_Stream.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialRoom = 10;

} // namespace

IndexColumn_List::IndexColumn_List()
    : mNames(new NameArray(kInitialRoom, true)), mLengths(new LengthArray(kInitialRoom, true))
{
}

uint32_t IndexColumn_List::AddPair(const String& name, uint32_t length)
{
    // The unique_ptr holds the copy until the array has taken it: a throw from AddItem frees it,
    // and release afterwards prevents a second delete.
    std::unique_ptr<String> copy(new String(name));
    mNames->AddItem(copy.get());
    copy.release();
    mLengths->AddItem(length);
    return mLengths->get_Count();
}

void IndexColumn_List::Dump(I_OStream& stream)
{
    print(stream, "IndexColumn_List and LengthList");
    stream.IndentRight();
    print_array(stream, mNames);
    const uint32_t count = mLengths->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
        print(stream, static_cast<int>(mLengths->get_ItemAt(i)));
    stream.IndentLeft();
}

} // namespace qmx
