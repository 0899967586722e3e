// qmx::DynamicBuffer: a window of fixed size (the page) over a result that stays on
// the server, a server-side cursor or a table. A move off the page fetches the page
// that holds the new position; records the owner adds, changes or deletes on the
// server are accounted for locally, deleted ones by marks on their slots.
//
// The page shows positions page start + 1 to page start + page size. A slot is live
// while its deletion mark is clear; every mapping skips marked slots.
//
// Fetch request, command 8 to the owner's remote id, version 0x300: direction (char),
// argument (u32), page size (u32). Answer 10: a bool (rows follow), then a u32 row
// count and the rows, each the values of all fields in field-list order.
//
//   direction   argument                                   page start on success
//   'f' first   0                                          0
//   'l' last    the records on the last page               record count - argument
//   'n' next    key column: the key of the page's last     + page size
//               row; else page start + page size
//   'p' prev    key column: the key of the page's first    - page size
//               row; else the position
//   'd' page    the page start that brings a position      the argument
//               onto the page
#pragma once

#include <cstdint>

#include "base/sets/BitSet.h"
#include "remote/buffers/RecordBuffer_Imp.h"

namespace qmx
{

class DynamicBuffer : public RecordBuffer_Imp
{
public:
    static constexpr uint32_t kCommandFetch = 8;
    static constexpr uint32_t kAnswerFetch = 10;

    // `keyColumn`: the first field is the leading RecID column, whose value (as u32)
    // addresses the next and previous pages. The page is not valid until fetched.
    DynamicBuffer(uint32_t recordCount, uint32_t pageSize, BufferedFieldList* fields,
                  smart_ptr<I_Connection> connection, uint32_t remoteID, bool keyColumn);

    // Allocates the new list's columns and, with a current record, fetches its
    // page again and shows the page's first slot.
    void put_Fields(smart_ptr<BufferedFieldList> fields) override;
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    // The owner calls these once the server has accepted the change.
    void AddRecord() override;
    void DeleteRecord() override;
    void UpdateRecord() override;
    uint32_t MoveToNewRecord() override;
    bool put_Position(uint32_t position) override;
    void put_InvalidData() override { mValid = false; }

    uint32_t get_PageStart() const { return mPageStart; }

    // Slot mappings; 0 means no slot. All of them answer 0 for a page of 0 slots.
    // The slot of `n` modulo the page, with `skipDeleted` moved to a live slot.
    uint32_t MapToClosestBufferPosition(uint32_t n, bool skipDeleted) const;
    // The live slot that shows `position` when its page is the current one.
    uint32_t MapToCorrespondingBufferPosition(uint32_t position) const;
    // The highest live slot at or below the slot of the result's last record.
    uint32_t GetLastValidRecord() const;
    // The lowest marked slot.
    uint32_t FindFirsDeletedPos() const;
    // Clears the marks of `count` slots from `firstSlot`; slots off the page are
    // ignored.
    void UnDeleteNFrom(uint32_t firstSlot, uint32_t count);
    bool PageFull() const;

    // One fetch: true when at least one row was stored. An answer other than 10
    // throws (an error answer as the engine's exception of its code); the page is
    // then cleared and marked valid. A request
    // or answer that fails on the way (the stream's errors, a broken packet)
    // closes the connection before it passes on.
    bool FetchN(char direction, uint32_t argument);
    bool FetchFirstN();
    bool FetchLastN();
    bool FetchNextN();
    bool FetchPrevN();

private:
    bool IsLive(uint32_t slot) const { return !mDeleted->Include(slot); }
    uint32_t MarkedCount() const { return mDeleted->get_Count(); }
    // Reads the received fetch answer into the page; the number of rows stored.
    uint32_t Fill(I_PacketRcv& answer);
    // The value of the key column after moving it with `move`.
    uint32_t KeyAt(void (I_Buffered_Field::*move)()) const;
    // Shows `position` from the current page: false when no live slot shows it.
    bool Show(uint32_t position);
    void ClearPage();

    uint32_t mPageStart = 0;
    smart_ptr<BitSet> mDeleted;
    bool mValid = false;
    bool mAdding = false;
    bool mKeyColumn;
    // The slot MoveToNewRecord reserved while adding.
    uint32_t mReservedSlot = 0;
};

} // namespace qmx
