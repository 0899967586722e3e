// qmx::RecordBuffer_Imp: what both record buffers share: the page size, the
// owner's field list, the record count, the current position and the navigation
// mark, and the steps that drive every column together.
//
// The navigation mark is 0 before the first record and above the record count
// after the last; after a successful move it equals the position. A failed move
// may still have stepped it, so that EOF and BOF report the move that failed.
//
// The remote id and connection are the owner's; only fetch requests use them.
// Interface table: 1801 I_RecordBuffer, 301 I_Connectable.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "remote/buffers/I_RecordBuffer.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class RecordBuffer_Imp : public I_RecordBuffer, public ZC_Connectable_Imp, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The field list is the owner's: the buffer holds no reference on it, and the
    // owner keeps it alive for the buffer's life. Allocates the columns.
    RecordBuffer_Imp(uint32_t recordCount, uint32_t pageSize, BufferedFieldList* fields,
                     smart_ptr<I_Connection> connection, uint32_t remoteID);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Stores nothing once the rows received since the last MoveTo fill the page,
    // so that a peer's row count can never write beyond the column arrays.
    void ReceiveOne(I_PacketRcv& packet) override;
    bool get_IsEmpty() const override { return mPageSize == 0; }
    uint16_t get_DirtyFieldCount() const override;
    uint32_t MoveToNewRecord() override { return 0; }
    uint32_t get_Position() const override { return mPosition; }
    bool get_EOF() const override { return mMark > mRecordCount; }
    bool get_BOF() const override { return mMark == 0; }
    uint32_t get_RecordCount() const override { return mRecordCount; }
    void put_RecordCount(uint32_t count) override { mRecordCount = count; }
    uint32_t get_Size() const override { return mPageSize; }
    void put_InvalidData() override {}

protected:
    void Allocate();
    // Every column to slot `slot` (1 to page size).
    void MoveTo(uint32_t slot);
    void LoadRecord();
    void DeallocateRecordDynamicData(uint32_t firstSlot, uint32_t count);
    void DeallocatePageDynamicData();
    // Changed fields store their value into the current slot; the others are
    // blanked (their default value, or NULL).
    void FillRecord();
    void SetAllDirty(bool dirty);
    // Each field in list order, held by a reference for the call. A template, so
    // that the step is inlined: a std::function costs an indirect call per field
    // on every record a cursor reads.
    template <class Step> void ForEachField(const Step& step) const
    {
        if (!mFields)
            return;
        for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
        {
            const smart_ptr<I_Buffered_Field> field = mFields->get_ItemAt(i);
            if (field)
                step(*field);
        }
    }

    uint32_t mPageSize;
    BufferedFieldList* mFields;
    uint32_t mRecordCount;
    uint32_t mPosition = 0;
    uint32_t mMark = 0;
    // The slot that the next received row fills.
    uint32_t mReceiveSlot = 1;
};

} // namespace qmx
