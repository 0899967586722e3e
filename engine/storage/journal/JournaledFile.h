// qmx::JournaledFile: a volume file of a disk database whose bytes reach the disk in
// the order its rollback journal needs: every read, write and length change of a
// volume passes here, and nowhere else.
//
// While the journal is active, the first write in a commit interval to a block of
// 4096 bytes below the committed length saves the block's old bytes in the journal
// and keeps the block's new bytes back, in memory, until the journal has synced
// them; reads see the kept bytes. Bytes past the committed length (in its last,
// partial block too), and blocks whose old bytes are synced, are written straight
// through: rolling back cuts the file to its committed length. A write that changes no byte
// of a block not saved yet is dropped, so that a volume that rewrites its header as
// it is stays untouched. Cutting the file saves the blocks it cuts off first; setting
// the length it has changes nothing. Bytes that the file grew over by a length change
// read as zeros until something is written there: a write of nothing but zeros to
// them (a volume clears the rest of each segment it adds) is dropped, so that they
// stay a hole instead of reaching the disk twice, as zeros and then as the pages
// written there. Between two commits at most kHeldBlocks are held: then the journal
// syncs once and they are written together, so that a long load syncs once per group
// of blocks, not once per block. While the journal's start is due (an opened
// database before its first change) nothing is saved or held: a write that puts the
// bytes the file holds already is dropped, and anything else first makes the journal
// start. While the journal is flushing
// (RollbackJournal::FlushScope) every block is held until the commit, whose one sync
// serves them all. Without an active journal (Create until its first commit, a
// read-only database, after Close) the file writes straight through.
//
// The file's bytes and length go through DiskIo, so that a test can watch them; while
// the file is attached, its writes, length changes and syncs go through the journal,
// which refuses them all once one has failed (RollbackJournal.h).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/io/File_Posix.h"

namespace qmx
{

class RollbackJournal;

class JournaledFile : public File_Posix
{
public:
    static constexpr uint32_t kHeldBlocks = 1024;
    // Old bytes of committed blocks are read up to this many blocks at a time: a flush
    // saves the blocks it overwrites in ascending order, often one after another.
    static constexpr uint32_t kReadAheadBlocks = 16;

    // Attaches itself to the journal (not owned) as the file of `slot`.
    JournaledFile(RollbackJournal* journal, uint16_t slot);
    ~JournaledFile() override;

    uint16_t get_Slot() const { return mSlot; }

    // Runs `step` right after the first change of the session, which made the due
    // start of the journal (RollbackJournal::StartAtFirstChange); at once when no start
    // is due. The step may write the file, but not change its length. It replaces the
    // step before; DropFirstChangeStep forgets it.
    void AtFirstChange(std::function<void()> step);
    void DropFirstChangeStep() { mFirstChangeStep = nullptr; }

    // For the journal.
    // A new interval: nothing saved, nothing held, nothing changed; `baseLength` is
    // the length the journal's header gives the file.
    void BeginInterval(uint64_t baseLength);
    // Anything written, cut, held or created since the interval began.
    bool get_HasChanges() const { return mChanged || !mHeld.empty(); }
    bool get_WasCreated() const { return mCreated; }
    // Writes the held blocks, whose old bytes the journal has synced.
    void WriteHeld();
    // WriteHeld, then syncs the file when it changed.
    void SyncChanges();
    // The journal is going. A journal that stopped the database (a failed write,
    // length change or sync, or a Stop) leaves the file failing every write, length
    // change and sync with that failure: the files stay as the failure left them, for
    // the next Open to roll back. Otherwise the file writes straight through from now on.
    void OnJournalGone(std::exception_ptr failure)
    {
        mJournal = nullptr;
        mFailure = failure;
    }
    // Runs the first-change step, once.
    void RunFirstChangeStep();
    // The volume on this file failed partway through a change: the journal stops the
    // database with `failure` (RollbackJournal::Stop).
    void OnChangeFailed(std::exception_ptr failure);

protected:
    void DoClose() override;
    void DoCreate() override;
    void DoPutLength(uint64_t length) override;
    uint64_t DoGetLengthOfOpened() const override;
    void DoThrowOut() override;
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

private:
    struct HeldBlock
    {
        std::unique_ptr<char[]> bytes; // a whole block, zeros past `valid`
        uint32_t valid = 0;            // bytes from the block's start that the file holds
    };

    bool IsJournaling() const;
    bool IsStartDue() const;
    // Runs `change`, making a due start of the journal before it and running the
    // first-change steps after it.
    template <class Change> void AsChange(const Change& change);
    // The bytes from `position` are those the file holds already.
    bool ChangesNothing(const char* buffer, uint64_t position, uint32_t count) const;
    void WriteChange(const char* buffer, uint64_t position, uint32_t count);
    void PutLengthChange(uint64_t length, uint64_t physical, uint64_t current);
    // A block below the committed length whose old bytes are not saved yet.
    bool NeedsSaving(uint64_t block) const;
    // The block as the file holds it: `got` bytes (zeros after them), among the blocks
    // read ahead, valid until the next read or write of the file.
    const char* OldBytes(uint64_t block, uint32_t& got);
    // Reads up to kReadAheadBlocks committed blocks from `block` on in one call.
    void ReadAhead(uint64_t block);
    // The blocks read ahead that bytes from `position` to `end` overlap are no longer
    // those on disk.
    void ForgetReadAhead(uint64_t position, uint64_t end);
    enum class Hold
    {
        kNo,
        kYes,
        // Held, and about to be written whole: the old bytes are not copied.
        kOverwritten
    };
    // Saves the old bytes of the block, as OldBytes gave them; a held block starts as
    // a copy of them.
    HeldBlock* SaveBlock(uint64_t block, const char* bytes, uint32_t got, Hold hold);
    uint64_t BaseBlocks() const;
    // The known zeros after a length change from `physical` to `length`.
    void NoteLength(uint64_t physical, uint64_t length);
    // Bytes from `position` to `end` no longer known to be zeros.
    void NoteWritten(uint64_t position, uint64_t end);
    bool WritesOnlyKnownZeros(const char* buffer, uint64_t position, uint32_t count) const;
    // Closes the file as it lies: what it holds back is dropped.
    void CloseDescriptor();
    void WriteBytes(const char* buffer, uint32_t count, uint64_t position);
    void CutTo(uint64_t length);
    void SyncBytes();
    // Throws the failure that stopped the database after its journal went (OnJournalGone).
    void ThrowIfStopped() const;

    RollbackJournal* mJournal;
    uint16_t mSlot;
    // The failure that stopped the database, once its journal is gone; null for none.
    std::exception_ptr mFailure;
    uint64_t mBaseLength = 0;
    // One flag for each committed block: its old bytes are saved.
    std::vector<bool> mSaved;
    std::map<uint64_t, HeldBlock> mHeld;
    bool mChanged = false;
    bool mCreated = false;
    // Written or cut since the file's last sync.
    bool mUnsynced = false;
    // Bytes [mZerosFrom, mZerosTo) of the disk file are zeros: the file grew over
    // them and nothing was written there since, held bytes included.
    uint64_t mZerosFrom = 0;
    uint64_t mZerosTo = 0;
    std::function<void()> mFirstChangeStep;
    // Bytes of blocks from mAheadBlock on as the disk held them when read: the first
    // mAheadBytes of them were read, and mAheadCount blocks are known. A block whose
    // old bytes are not saved yet has not been written since, unless a write or a
    // length change overlapped it, which forgets them.
    std::unique_ptr<char[]> mAhead;
    uint64_t mAheadBlock = 0;
    uint32_t mAheadCount = 0;
    uint32_t mAheadBytes = 0;
    // The blocks the next read ahead takes, and the blocks taken from the last one.
    uint32_t mAheadSize = kReadAheadBlocks;
    uint32_t mAheadUsed = 0;
};

} // namespace qmx
