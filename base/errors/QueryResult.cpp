/*
 * Keeps a result as a type tag with a separate slot for each kind of value. Storing a value sets
 * the tag and its own slot and leaves the others alone, so a cursor stored earlier stays held
 * after put_AsULong.
 */
#include "base/errors/QueryResult.h"

#include "base/errors/ZsqlInterfaces.h"
#include "base/text/DateTimeHelpers.h"
#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

QueryResult::QueryResult()
{
    GetCurrentDateTimeFormat(mDTFormat);
}

// The text is cloned, while the cursor is shared. The date format is read afresh, not copied from
// `other`.
QueryResult::QueryResult(const QueryResult& other)
    : I_Unknown(), mType(other.mType), mFlags(other.mFlags), mCursor(other.mCursor), mBoolean(other.mBoolean),
      mULong(other.mULong), mText(other.mText ? new String(*other.mText) : nullptr)
{
    GetCurrentDateTimeFormat(mDTFormat);
}

QueryResult::~QueryResult() = default;

const INTERFACE_ITEM* QueryResult::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Cursor> QueryResult::get_AsCursor() const
{
    return mCursor;
}

void QueryResult::SetFlags(EQueryFlags flags)
{
    // Flags accumulate, 1 and then 4 giving 5; only 0 clears them.
    mFlags = flags == 0 ? EQueryFlags(0) : EQueryFlags(mFlags | flags);
}

void QueryResult::put_AsBoolean(bool value)
{
    mType = kBoolean;
    mBoolean = value;
}

void QueryResult::put_AsULong(uint32_t value)
{
    mType = kULong;
    mULong = value;
}

void QueryResult::put_AsCursor(smart_ptr<I_Cursor> cursor)
{
    mType = kCursor;
    mCursor = std::move(cursor);
}

void QueryResult::put_AsString(String* text)
{
    mType = kString;
    // Resetting the holder with the pointer it already has would delete the text still in use.
    if (text != mText.get())
        mText.reset(text);
}

void QueryResult::put_AsString(const String& text)
{
    mType = kString;
    mText.reset(new String(text));
}

void QueryResult::put_Explanation(String* explanation)
{
    if (explanation != mExplanation.get())
        mExplanation.reset(explanation);
}

} // namespace zsql
} // namespace qmx
