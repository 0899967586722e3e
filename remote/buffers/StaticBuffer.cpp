/*
 * Moves through a result held whole on the client, where position and slot are the same number.
 * Each move checks its bounds against the record count and leaves the rest to Show, which sets
 * position and mark before loading the columns.
 */
#include "remote/buffers/StaticBuffer.h"

#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

uint32_t CheckedRecordCount(uint32_t recordCount, const BufferedFieldList* fields)
{
    // A missing or empty list counts as one column. The product needs 64 bits: 65536 records of
    // 65536 columns would wrap to 0 and pass.
    const uint64_t columns = fields && fields->get_Count() > 0 ? fields->get_Count() : 1;
    if (static_cast<uint64_t>(recordCount) * columns > get_ReceiveLimit())
        throw xConnectionError(kErrBrokenPacket);
    return recordCount;
}

} // namespace

StaticBuffer::StaticBuffer(uint32_t recordCount, BufferedFieldList* fields, smart_ptr<I_Connection> connection,
                           uint32_t remoteID)
    : RecordBuffer_Imp(recordCount, CheckedRecordCount(recordCount, fields), fields, connection, remoteID)
{
}

bool StaticBuffer::Show(uint32_t position)
{
    // A record count raised by put_RecordCount reaches beyond the columns.
    if (position > mPageSize)
        return false;
    mPosition = mMark = position;
    MoveTo(position);
    LoadRecord();
    return true;
}

bool StaticBuffer::First()
{
    return mRecordCount != 0 && Show(1);
}

bool StaticBuffer::Last()
{
    return mRecordCount != 0 && Show(mRecordCount);
}

bool StaticBuffer::Next()
{
    // The mark steps even when the move fails: on record 3 of 3 it becomes 4, so EOF holds while
    // the position stays 3.
    if (mMark <= mRecordCount)
        ++mMark;
    return mPosition < mRecordCount && Show(mPosition + 1);
}

bool StaticBuffer::Prev()
{
    if (mMark > 0)
        --mMark;
    return mPosition >= 2 && Show(mPosition - 1);
}

bool StaticBuffer::put_Position(uint32_t position)
{
    if (position == 0 || position > mRecordCount)
    {
        mMark = 0;
        return false;
    }
    return Show(position);
}

} // namespace qmx
