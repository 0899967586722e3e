/*
 * Drives the columns of a page in step, field by field, so that a slot means the same row in each
 * of them. Rows arrive through ReceiveOne from the slot that Allocate or MoveTo set; a record is
 * shown by MoveTo and then LoadRecord, which reads the slot the columns stand on. Slots count from
 * 1 here but from 0 in the fields, hence slot - 1.
 */
#include "remote/buffers/RecordBuffer_Imp.h"

#include "base/object/InterfaceTypes.h"

namespace qmx
{

namespace
{

// Blanking a clean field gives it its default value, or NULL without one.
constexpr EValueAccess kBlankAccess = static_cast<EValueAccess>(1);

} // namespace

RecordBuffer_Imp::RecordBuffer_Imp(uint32_t recordCount, uint32_t pageSize, BufferedFieldList* fields,
                                   smart_ptr<I_Connection> connection, uint32_t remoteID)
    : mPageSize(pageSize), mFields(fields), mRecordCount(recordCount)
{
    mRemoteID = remoteID;
    put_Connection(connection);
    Allocate();
}

const INTERFACE_ITEM* RecordBuffer_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_RecordBuffer, OffsetOf<I_RecordBuffer>(this)},
                                           {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {0, 0}};
    return table;
}

void RecordBuffer_Imp::Allocate()
{
    ForEachField([this](I_Buffered_Field& field) { field.Allocate(mPageSize); });
    mReceiveSlot = 1;
}

void RecordBuffer_Imp::MoveTo(uint32_t slot)
{
    // The slot must be at least 1: a 0 would wrap to element 4294967295.
    ForEachField([slot](I_Buffered_Field& field) { field.MoveTo(slot - 1); });
    mReceiveSlot = slot;
}

void RecordBuffer_Imp::LoadRecord()
{
    ForEachField([](I_Buffered_Field& field) { field.LoadValue(); });
}

void RecordBuffer_Imp::ReceiveOne(I_PacketRcv& packet)
{
    // On a page of 3 slots the third row leaves the receive slot at 4, so a fourth returns here
    // with its values still unread in the packet.
    if (mReceiveSlot == 0 || mReceiveSlot > mPageSize)
        return;
    ForEachField([&packet](I_Buffered_Field& field) { field.GetData(packet, true); });
    ++mReceiveSlot;
}

void RecordBuffer_Imp::DeallocateRecordDynamicData(uint32_t firstSlot, uint32_t count)
{
    // Summed in 64 bits, since slot 4294967295 plus 2 would wrap to 1 and free nothing. A first
    // slot of 0 uses up one of the count: 0 with 3 frees slots 1 and 2.
    const uint64_t end = static_cast<uint64_t>(firstSlot) + count;
    for (uint32_t slot = firstSlot < 1 ? 1 : firstSlot; slot < end && slot <= mPageSize; ++slot)
        ForEachField([slot](I_Buffered_Field& field) { field.DeallocateDynamicData(slot - 1); });
}

void RecordBuffer_Imp::DeallocatePageDynamicData()
{
    DeallocateRecordDynamicData(1, mPageSize);
}

void RecordBuffer_Imp::FillRecord()
{
    ForEachField([](I_Buffered_Field& field) {
        if (field.get_IsDirty())
            field.StoreValue();
        else
            field.SetBlank(kBlankAccess);
    });
}

void RecordBuffer_Imp::SetAllDirty(bool dirty)
{
    ForEachField([dirty](I_Buffered_Field& field) { field.put_IsDirty(dirty); });
}

uint16_t RecordBuffer_Imp::get_DirtyFieldCount() const
{
    uint16_t count = 0;
    ForEachField([&count](I_Buffered_Field& field) {
        if (field.get_IsDirty())
            ++count;
    });
    return count;
}

} // namespace qmx
