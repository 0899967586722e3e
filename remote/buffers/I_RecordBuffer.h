// qmx::I_RecordBuffer: the rows of a remote result that a cursor or table proxy
// shows, held on the client in the column arrays of its field proxies, and the
// current record among them. Positions count records of the whole result from 1
// (0: no current record); slots count the buffer's page from 1 (slot s is element
// s - 1 of every column array).
//
// Slot order after the five operations of I_Unknown is fixed.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/I_Buffered_Field.h"

namespace qmx
{

class I_PacketRcv;

using BufferedFieldList = ArrayOfSmartPtrs<smart_ptr<I_Buffered_Field>>;

class I_RecordBuffer : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_RecordBuffer;

    // One row from the packet (every field's value in field-list order) into the
    // next slot.
    virtual void ReceiveOne(I_PacketRcv& packet) = 0;
    // True for a page of 0 slots.
    virtual bool get_IsEmpty() const = 0;
    virtual void put_Fields(smart_ptr<BufferedFieldList> fields) = 0;
    // The fields changed since the record was loaded: those an add or update sends.
    virtual uint16_t get_DirtyFieldCount() const = 0;
    // The moves return false when they cannot be made.
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;
    // The local account of changes that the server has already accepted.
    virtual void AddRecord() = 0;
    virtual void DeleteRecord() = 0;
    virtual void UpdateRecord() = 0;
    // Reserves a slot for a record being added; its position.
    virtual uint32_t MoveToNewRecord() = 0;
    virtual uint32_t get_Position() const = 0;
    virtual bool put_Position(uint32_t position) = 0;
    virtual bool get_EOF() const = 0;
    virtual bool get_BOF() const = 0;
    virtual uint32_t get_RecordCount() const = 0;
    virtual void put_RecordCount(uint32_t count) = 0;
    // The page size.
    virtual uint32_t get_Size() const = 0;
    // The rows held no longer reflect the server: the next move must fetch.
    virtual void put_InvalidData() = 0;
};

} // namespace qmx
