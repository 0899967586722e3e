/*
 * Holds one page of a server's records and moves through them, fetching another page when the
 * wanted position lies outside. Positions number the records from 1, slots number the places in
 * the page from 1 to mPageSize, and mPageStart counts the records before the page. Without deleted
 * slots a position on the page is mPageStart + slot; with them, the live slots are counted. A
 * fetch empties the page and its deletion marks first, and the caller sets mPageStart only once
 * the fetch has brought rows. Adding and deleting keep slots, marks, count and position in step
 * between fetches.
 */
#include "remote/buffers/DynamicBuffer.h"

#include "base/values/I_Value.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

constexpr uint16_t kFetchVersion = 0x300;
// The direction byte of a request settles what its argument means: unused for the first page, a
// row count for the last, a key or a position for next and previous, and for 'd' the number of
// records before the page.
constexpr char kFirst = 'f';
constexpr char kLast = 'l';
constexpr char kNext = 'n';
constexpr char kPrev = 'p';
constexpr char kPageOf = 'd';

} // namespace

DynamicBuffer::DynamicBuffer(uint32_t recordCount, uint32_t pageSize, BufferedFieldList* fields,
                             smart_ptr<I_Connection> connection, uint32_t remoteID, bool keyColumn)
    : RecordBuffer_Imp(recordCount, pageSize, fields, connection, remoteID), mDeleted(new BitSet(pageSize)),
      mKeyColumn(keyColumn)
{
}

// ---- slot mappings ----

uint32_t DynamicBuffer::MapToClosestBufferPosition(uint32_t n, bool skipDeleted) const
{
    if (mPageSize == 0)
        return 0;
    // Slots count from 1, so a remainder of 0 means the last one: with a page size of 10, 25 gives
    // slot 5 and 20 gives slot 10.
    const uint32_t slot = n % mPageSize == 0 ? mPageSize : n % mPageSize;
    if (!skipDeleted)
        return slot;
    for (uint32_t s = slot; s <= mPageSize; ++s)
        if (IsLive(s))
            return s;
    // The search upward has already tried the last slot, so this one starts just below it.
    for (uint32_t s = mPageSize - 1; s >= 1; --s)
        if (IsLive(s))
            return s;
    return 0;
}

uint32_t DynamicBuffer::MapToCorrespondingBufferPosition(uint32_t position) const
{
    if (mPageSize == 0)
        return 0;
    // Before the page the marks say nothing about the position, so plain arithmetic decides.
    if (position < mPageStart)
        return position % mPageSize == 0 ? mPageSize : position % mPageSize;
    const uint32_t offset = (position - mPageStart) % mPageSize;
    uint32_t wanted = offset == 0 ? mPageSize : offset;
    // Finds the wanted-th live slot. With a page size of 10, a page start of 20 and slot 2
    // deleted, position 23 wants the third live slot, which is slot 4. The result is 0 when there
    // are too few live slots.
    for (uint32_t s = 1; s <= mPageSize; ++s)
        if (IsLive(s) && --wanted == 0)
            return s;
    return 0;
}

uint32_t DynamicBuffer::GetLastValidRecord() const
{
    if (mPageSize == 0)
        return 0;
    // The last slot is the starting point unless the page holds the end of the records: 25 records
    // with a page size of 10 and a page start of 20 give slot 5. The loop then steps down past
    // deleted slots.
    uint32_t slot = mPageSize;
    if (mRecordCount <= mPageSize)
        slot = MapToCorrespondingBufferPosition(mRecordCount);
    else if (mRecordCount >= mPageStart && mRecordCount - mPageStart <= mPageSize)
        slot = mRecordCount % mPageSize == 0 ? mPageSize : mRecordCount % mPageSize;
    for (; slot >= 1; --slot)
        if (IsLive(slot))
            return slot;
    return 0;
}

uint32_t DynamicBuffer::FindFirsDeletedPos() const
{
    for (uint32_t s = 1; s <= mPageSize; ++s)
        if (!IsLive(s))
            return s;
    return 0;
}

void DynamicBuffer::UnDeleteNFrom(uint32_t firstSlot, uint32_t count)
{
    // Summed in 64 bits so that a large count cannot wrap. Slot 0 does not exist but uses up one
    // of the count: from 0, a count of 3 clears slots 1 and 2.
    const uint64_t end = static_cast<uint64_t>(firstSlot) + count;
    for (uint32_t s = firstSlot < 1 ? 1 : firstSlot; s < end && s <= mPageSize; ++s)
        mDeleted->Remove(s);
}

// Judged from the record count, not from the page's content: with no slots deleted, 20 records and
// a page size of 10 give true, 15 give false.
bool DynamicBuffer::PageFull() const
{
    return mPageSize != 0 && mRecordCount != 0 && MapToClosestBufferPosition(mRecordCount, true) == mPageSize;
}

// ---- fetching ----

void DynamicBuffer::ClearPage()
{
    DeallocatePageDynamicData();
    if (mPageSize != 0)
        MoveTo(1);
    // The marks belong to slots, so a page fetched into them must start without any.
    mDeleted->ClearAll();
}

bool DynamicBuffer::FetchN(char direction, uint32_t argument)
{
    // Comes before the checks, so the old page is gone even when the fetch fails.
    ClearPage();
    if (mRecordCount == 0)
        return false;
    if (!mConnection || !mOut || !mIn)
        throw xConnectionError(kErrConnectionError);
    PacketRcv answer(*mIn, nullptr, mConnection->get_Compressor());
    try
    {
        PacketSnd request(*mOut, mRemoteID, kCommandFetch, nullptr, mConnection->get_Compressor(), kFetchVersion);
        request.put_CharParam(direction);
        request.put_ULongParam(argument);
        request.put_ULongParam(mPageSize);
        request.Send();
        // Set once the request is out, so an answer without rows still leaves the buffer valid.
        mValid = true;
        answer.Recieve();
    }
    catch (...)
    {
        // Part of a packet may be left in the socket: nothing may follow it on
        // this connection.
        try
        {
            mConnection->Close(false);
        }
        catch (...)
        {
            // The failure of the fetch is the one to report.
        }
        throw;
    }
    // Outside the try block: the answer has been read whole, so an error it reports does not close
    // the connection.
    return Fill(answer) > 0;
}

uint32_t DynamicBuffer::Fill(I_PacketRcv& answer)
{
    if (mConnection->VerifyResponse(answer, true, kAnswerFetch) != kAnswerFetch)
        throw xConnectionError(kErrConnectionError);
    if (!answer.get_BoolParam())
        return 0;
    if (mPageSize != 0)
        MoveTo(1);
    const uint32_t announced = answer.get_ULongParam();
    // Rows beyond the page stay unread in the answer, which was received whole.
    const uint32_t stored = announced < mPageSize ? announced : mPageSize;
    for (uint32_t row = 0; row < stored; ++row)
        ReceiveOne(answer);
    // A page size of 0 stores nothing, which FetchN reports as a failed fetch.
    return stored;
}

// Reads the key from the first field after moving it with the given method, to the first or the
// last row. Gives 0 when there is no field or no value.
uint32_t DynamicBuffer::KeyAt(void (I_Buffered_Field::*move)()) const
{
    if (!mFields || mFields->get_Count() == 0 || !mFields->get_ItemAt(1))
        return 0;
    const smart_ptr<I_Buffered_Field> key = mFields->get_ItemAt(1);
    ((*key).*move)();
    key->LoadValue();
    const smart_ptr<I_Value> value = key->get_Value();
    return value ? value->get_ULong() : 0;
}

bool DynamicBuffer::FetchFirstN()
{
    if (!FetchN(kFirst, 0))
        return false;
    mPageStart = 0;
    return true;
}

bool DynamicBuffer::FetchLastN()
{
    // 25 records with a page size of 10 leave 5 on the last page, so it starts after 20; 20
    // records leave 10, not 0.
    const uint32_t onLastPage =
        mPageSize == 0 ? 0 : (mRecordCount % mPageSize == 0 ? mPageSize : mRecordCount % mPageSize);
    if (!FetchN(kLast, onLastPage))
        return false;
    mPageStart = mRecordCount >= onLastPage ? mRecordCount - onLastPage : 0;
    return true;
}

bool DynamicBuffer::FetchNextN()
{
    // Read before FetchN, which clears the page that holds the key.
    const uint32_t argument = mKeyColumn ? KeyAt(&I_Buffered_Field::MoveLast) : mPageStart + mPageSize;
    if (!FetchN(kNext, argument))
        return false;
    mPageStart += mPageSize;
    return true;
}

bool DynamicBuffer::FetchPrevN()
{
    // Without a key the current position is sent, not an offset as in FetchNextN: leaving a page
    // that starts after 20 backwards sends 21.
    const uint32_t argument = mKeyColumn ? KeyAt(&I_Buffered_Field::MoveFirst) : mPosition;
    if (!FetchN(kPrev, argument))
        return false;
    // The start need not be a multiple of the page size, so it may be smaller than one page; the
    // subtraction would then wrap.
    mPageStart = mPageStart >= mPageSize ? mPageStart - mPageSize : 0;
    return true;
}

// ---- navigation ----

bool DynamicBuffer::Show(uint32_t position)
{
    // Without a live slot nothing changes, neither position nor mark.
    const uint32_t slot = MapToCorrespondingBufferPosition(position);
    if (slot == 0)
        return false;
    mPosition = mMark = position;
    MoveTo(slot);
    LoadRecord();
    return true;
}

bool DynamicBuffer::First()
{
    if (mRecordCount == 0)
        return false;
    // A valid page that has not been stepped into yet is used as it is.
    if (!(mValid && mPosition == 0) && !FetchFirstN())
        return false;
    return Show(1);
}

bool DynamicBuffer::Last()
{
    if (mRecordCount == 0 || !FetchLastN())
        return false;
    return Show(mRecordCount);
}

bool DynamicBuffer::Next()
{
    if (!mValid)
        return false;
    // The mark may run one past the last record while the position stays on it; Prev likewise lets
    // it reach 0.
    if (mMark <= mRecordCount)
        ++mMark;
    if (mPosition >= mRecordCount)
        return false;
    const uint32_t wanted = mPosition + 1;
    // With a page start of 20 and a page size of 10, positions up to 30 come from the page and 31
    // fetches the next one, where it takes slot 1.
    if (static_cast<uint64_t>(wanted) <= static_cast<uint64_t>(mPageStart) + mPageSize)
        return Show(wanted);
    if (!FetchNextN())
        return false;
    MoveTo(1);
    mPosition = mMark = wanted;
    LoadRecord();
    return true;
}

bool DynamicBuffer::Prev()
{
    if (!mValid)
        return false;
    if (mMark > 0)
        --mMark;
    if (mPosition <= 1)
        return false;
    const uint32_t wanted = mPosition - 1;
    if (wanted > mPageStart)
        return Show(wanted);
    if (!FetchPrevN())
        return false;
    MoveTo(mPageSize);
    mPosition = mMark = wanted;
    LoadRecord();
    return true;
}

bool DynamicBuffer::put_Position(uint32_t position)
{
    if (position == 0 || position > mRecordCount)
    {
        // Only the mark is reset; the page and the current position stay.
        mMark = 0;
        return false;
    }
    const uint32_t slot = MapToCorrespondingBufferPosition(position);
    // No live slot, or (with marked slots) one beyond the position: no page start
    // can bring the position there.
    if (slot == 0 || slot > position)
        return false;
    // The page is placed so that the record falls on the slot just found: with a page size of 10
    // and nothing deleted, position 37 gets slot 7 and a page that starts after 30.
    if (!FetchN(kPageOf, position - slot))
        return false;
    mPageStart = position - slot;
    return Show(position);
}

void DynamicBuffer::put_Fields(smart_ptr<BufferedFieldList> fields)
{
    mFields = fields.get();
    if (!mFields)
        return;
    Allocate();
    if (mPosition == 0)
        return;
    const uint32_t slot = MapToCorrespondingBufferPosition(mPosition);
    if (slot != 0 && slot <= mPosition)
        FetchN(kPageOf, mPosition - slot);
    if (mPageSize != 0)
    {
        MoveTo(1);
        LoadRecord();
    }
}

// ---- local account of changes ----

uint32_t DynamicBuffer::MoveToNewRecord()
{
    if (!mFields)
        return 0;
    // A repeated call during an add returns the slot already reserved.
    if (mAdding && mKeyColumn)
        return mPageStart + mReservedSlot;
    uint32_t slot = 1;
    if (mPosition < mRecordCount)
    {
        ClearPage();
        // The new page starts right after the last record: with 25 records the new one gets slot 1
        // and position 26.
        mPageStart = mRecordCount;
    }
    else if (PageFull())
    {
        // During an add the page has already been turned, so turning it again would skip a page.
        if (!mAdding)
        {
            ClearPage();
            mPageStart += mPageSize;
        }
    }
    else
    {
        // A deleted slot is reused first. Otherwise the record goes behind the last one: 25
        // records, a page start of 20 and a page size of 10 give slot 6.
        slot = FindFirsDeletedPos();
        if (slot != 0)
            mDeleted->Remove(slot);
        else
            slot = MapToCorrespondingBufferPosition(mRecordCount + 1);
    }
    if (slot == 0 || slot > mPageSize)
        return 0;
    MoveTo(slot);
    mAdding = true;
    mReservedSlot = slot;
    return mPageStart + slot;
}

void DynamicBuffer::AddRecord()
{
    const uint32_t position = MoveToNewRecord();
    if (position == 0)
        return;
    FillRecord();
    SetAllDirty(false);
    // The count and the position move only after the slot is filled; clearing mAdding ends the
    // reservation, so the next add picks a slot of its own.
    ++mRecordCount;
    mPosition = mMark = position;
    mAdding = false;
    mValid = true;
}

void DynamicBuffer::UpdateRecord()
{
    FillRecord();
    SetAllDirty(false);
}

void DynamicBuffer::DeleteRecord()
{
    if (mPageSize == 0 || mPosition == 0)
        return;
    const uint32_t slot = MapToCorrespondingBufferPosition(mPosition);
    // This deletion would leave the page without a live slot, so a page has to be fetched instead
    // of marking one more.
    if (MarkedCount() == mPageSize - 1)
    {
        mDeleted->ClearAll();
        if (mPosition == mRecordCount)
        {
            mValid = false;
            mRecordCount = mPosition - 1;
            Last();
            return;
        }
        mPosition = mMark = mPosition - 1;
        --mRecordCount;
        if (mPosition == 0)
        {
            // First would otherwise take the valid page at position 0 as it is; clearing the flag
            // makes it fetch.
            mValid = false;
            First();
            return;
        }
        if (mPageStart > 0)
            --mPageStart;
        Next();
        return;
    }
    // Worked out before the slot is marked and the count drops, since GetLastValidRecord depends
    // on both. When a live slot follows, the position stays and its record moves up: with a page
    // start of 0, deleting position 3 makes slot 4 the third live one.
    const bool wasLast = slot == GetLastValidRecord();
    mDeleted->Append(slot);
    if (wasLast)
        mPosition = mMark = mPosition - 1;
    const uint32_t shown = MapToCorrespondingBufferPosition(mPosition);
    // Deleting the only record takes the position to 0, which asks for mPageSize live slots, one
    // more than are left, so nothing is loaded.
    if (shown != 0)
    {
        MoveTo(shown);
        LoadRecord();
    }
    --mRecordCount;
}

} // namespace qmx
