// qmx::StaticBuffer: the whole result of a client-side cursor, filled once from the
// answer that carried it and never talking to the server. Its page is as large as
// the result, and nothing in it can be changed.
#pragma once

#include "remote/buffers/RecordBuffer_Imp.h"

namespace qmx
{

class StaticBuffer : public RecordBuffer_Imp
{
public:
    // The record count comes from the peer and sizes every column: a count that no
    // answer packet could carry (one byte per value at the least, within the
    // receive limit) throws xConnectionError 0x82515 before anything is allocated.
    StaticBuffer(uint32_t recordCount, BufferedFieldList* fields, smart_ptr<I_Connection> connection,
                 uint32_t remoteID);

    void put_Fields(smart_ptr<BufferedFieldList>) override {}
    uint16_t get_DirtyFieldCount() const override { return 0; }
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    void AddRecord() override {}
    void DeleteRecord() override {}
    void UpdateRecord() override {}
    bool put_Position(uint32_t position) override;

private:
    // Makes `position` (1 to record count) current.
    bool Show(uint32_t position);
};

} // namespace qmx
