// qmx::RollbackJournal: what keeps a disk database's volume files at their last
// commit through a crash of the process or of the machine. The byte layout of the
// journal file is in JournalFormat.h.
//
// A commit is Create (the database's first flush), Flush and Close. From one commit
// to the next every volume file of the database (description, data, BLOB, index;
// never the temporary one) is a JournaledFile attached here. Before the first
// overwrite of a block of 4096 bytes that the file held at the commit, the block's
// old bytes go into the journal, and they are synced before the overwrite can reach
// the volume. Bytes appended past the committed length need no record: the header
// holds each file's length at the commit, and rolling back cuts the file to it.
//
// The syncs and what each protects:
//   - before the first change of a session (Open only makes the start due, so that
//     a session that changes nothing writes nothing and leaves no journal), the
//     header with the files' lengths, then the folder: the journal exists and is
//     whole before any volume byte changes;
//   - Sync, once for a whole group of saved blocks (the files hold the new bytes of
//     those blocks back until then): old bytes are durable before they are
//     overwritten. Within a Flush or Close (FlushScope) the group is everything the
//     flush writes, so a flush syncs the journal's records once;
//   - after each such sync, the header again with the records' new length, synced
//     before the files write the held blocks: a crash can tear only records the
//     header does not count, so that records it counts and Open finds damaged are
//     a damaged journal, never a torn tail;
//   - at a commit, each volume file that changed since the last one (a write that
//     changes no byte is no change), and the folder when a volume file was created:
//     the new state is durable before the journal stops describing the old one;
//   - then the new header (new salt, new lengths, no records counted) at byte 0 of
//     the journal, synced: the commit point. The records behind the new header
//     carry the old salt and count for nothing. The header is one write of a few
//     hundred bytes at the start of the file, which a crash leaves old or new; a
//     header that fails its checksum in front of records is taken for damage;
//   - at Close, removing the journal and syncing the folder ends it.
//
// Opening a database first rolls back a hot journal (Recover): the saved blocks are
// written back, the files cut to their committed lengths, files created since are
// removed, everything synced, and the journal removed.
//
// A write, length change or sync of the journal or of an attached file that fails
// stops the database for good: the system may already have dropped the bytes it was
// given (a failed sync on Linux marks the pages clean all the same), so a later sync
// that succeeds would prove nothing. From then on every such call, and every commit,
// throws the first failure again, nothing more is written, and the journal stays hot
// on disk: the next Open rolls back to the last completed commit. A failure after a
// commit point's sync leaves the committed header with the new interval's records
// behind it, so that the roll-back ends at that commit: a Close that fails only in
// rewriting the volume headers or removing the journal has its changes in. A change
// that a volume refuses partway (its segment limit reached, its map found damaged)
// stops the database the same way (Stop): the files may hold part of the change.
//
// Single-threaded, like the whole engine.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/object/noncopyable.h"
#include "engine/storage/journal/JournalFormat.h"

namespace qmx
{

class JournaledFile;

class RollbackJournal : public noncopyable
{
public:
    // A Flush or a Close of the whole database: for its scope the files hold every
    // block whose old bytes they save, so that the journal syncs once for all of
    // them at the commit. What they hold are pages the cache is writing out, so it
    // stays within the cache's size. Nothing without a journal.
    class FlushScope : public noncopyable
    {
    public:
        explicit FlushScope(RollbackJournal* journal);
        ~FlushScope() override;

    private:
        RollbackJournal* mJournal;
    };

    RollbackJournal() = default;
    // Detaches the files, which then write straight through, or after a failure keep
    // failing with it (JournaledFile::OnJournalGone); closes the journal
    // without removing it.
    ~RollbackJournal() override;

    // Gives the journal the 8-bit paths of the data, BLOB and index files (slots 1
    // to 3) when it first needs them: to write a header, or to roll back a hot
    // journal. Most sessions of a database change nothing and find no journal, and
    // making the paths costs a conversion and a block each.
    class PathSource
    {
    public:
        virtual std::string PathOf(uint16_t slot) const = 0;

    protected:
        ~PathSource() = default;
    };

    // The 8-bit paths of the description, data, BLOB and index files, all in one
    // folder; the journal is the description's path followed by "-journal".
    void put_Paths(const std::string paths[journal::kSlotCount]);
    // The same with the other three paths from `others`, asked for them at most once
    // and only when one is needed; it must last until then or the next put_Paths.
    void put_Paths(const std::string& description, const PathSource* others);
    const std::string& get_Path() const { return mPath; }
    // The header is durable: changes of the attached files are journaled.
    bool get_IsActive() const { return mDescriptor != -1; }
    // StartAtFirstChange was called and nothing has changed since: the journal is not
    // made yet.
    bool get_IsStartDue() const { return mStartDue; }

    // Rolls back a hot journal before the database is read; a journal that holds no
    // more than a header that is not whole is removed. Throws, changing nothing,
    // xOSFileError ERR_OS_FILE_JOURNAL_DAMAGED (0x59513) with the journal's path
    // when the journal is longer than a header and its header is not whole, or when
    // a record that the header counts as synced is missing, cut or fails its
    // checksum (the volumes may already hold the new bytes of its region); and
    // ERR_OS_FILE_JOURNAL_READ_ONLY (0x59511) with the journal's path when the
    // journal is hot and `readOnly` is set, and ERR_OS_FILE_JOURNAL_FOREIGN
    // (0x59512) with the journal's path when the journal names other files than
    // these (another name, a missing file, another segment size) or holds records
    // that no journal of these files can hold. False when there was no journal:
    // then no file was touched.
    bool Recover(bool readOnly);
    // Removes a journal left beside files that are about to be created anew.
    void Discard();
    // Writes the header over the files as they lie now and syncs it and the folder:
    // the first interval of an opened database begins.
    void Start();
    // The Start of an opened database, made only by BeforeChange: until then the
    // files lie at their last commit, so that a session that changes nothing ends, or
    // dies, leaving every file as it found them and no journal.
    void StartAtFirstChange();
    // As Start, for files that Create is about to make: the header gives every file
    // as missing, so that until Create's first commit a crash rolls back to no
    // database at all (each file made is journaled as created, and removed).
    void StartCreate();
    // The commit point of Create (the first one, which starts the journal) and Flush.
    // Nothing when nothing changed since the last one.
    void Commit();
    // The commit point of Close, once every attached file is closed: removes the
    // journal and syncs the folder. After a failure it closes the journal, leaving it
    // hot, and throws the failure.
    void Finish();
    // Instead of Finish, when the Close that would end the journal failed before it:
    // closes the journal as it lies, hot, for the next Open to roll back.
    void Abandon();
    // Throws the first failed write, length change or sync, or the failure of a Stop,
    // again once there was one. Commit throws it too.
    void ThrowIfFailed() const;
    bool get_HasFailed() const { return bool(mFailure); }
    // A change of an attached file that failed partway, refused by its volume (the
    // volume's segment limit, a damaged segment map) after it may have changed some
    // of the files: the files then hold what no commit describes, so the database
    // stops as after a failed write, with `failure` as its error. Nothing when it
    // has stopped already.
    void Stop(std::exception_ptr failure);

    // For the files.
    // A change of an attached file (a write that changes a byte, a length change, a
    // file made or removed) is about to be journaled or to reach the disk: a due
    // start writes and syncs the header and the folder first. A start that fails
    // stops the database as any failed write does (throws it, now and later).
    void BeforeChange();
    // After the change that made a due start: the files' first-change steps
    // (JournaledFile::AtFirstChange) run once.
    void AfterFirstChange();
    void Attach(JournaledFile* file);
    void Detach(JournaledFile* file);
    // Queues the bytes of a region as the commit left them; a long queue goes to the
    // journal unsynced.
    void SaveRegion(uint16_t slot, uint64_t position, const char* bytes, uint32_t count);
    // The file of the slot is about to be created; synced at once.
    void NoteCreated(uint16_t slot);
    // Writes the queued records and syncs the journal; nothing when every record is
    // synced.
    void Sync();
    // The writes, length changes and syncs of the attached files, through DiskIo;
    // they throw the first failure instead once there was one.
    void WriteFile(int descriptor, const char* buffer, uint32_t count, uint64_t position);
    void CutFile(int descriptor, uint64_t length);
    void SyncFile(int descriptor);
    // Within a FlushScope.
    bool get_IsFlushing() const { return mFlushing; }
    // The committed length of the slot's file (0 for a file that did not exist).
    uint64_t BaseLength(uint16_t slot) const;

    // Syncs of the journal, the volume files and the folder since the journal was
    // made, for the measurements.
    uint64_t get_SyncCount() const { return mSyncCount; }

private:
    // A header with a new salt that gives the files' present state, or every file
    // as missing.
    journal::Header NewHeader(bool filesAsTheyLie) const;
    void StartWith(const journal::Header& header);
    // Writes the header at byte 0 and syncs it, creating the journal when needed.
    void WriteHeader(const journal::Header& header);
    // Rewrites the header to count every record written so far, and syncs it.
    void ClaimSyncedRecords();
    // Writes an encoded header at byte 0 of the open journal and syncs it.
    void PutHeaderBytes(const std::string& bytes);
    void SyncFolder();
    void WriteQueued();
    // Runs a call that changes the disk unless one failed before; keeps its failure.
    template <class Call> void Guarded(const Call& call);
    void CloseJournal();
    JournaledFile* FileOfSlot(uint16_t slot) const;
    // The path of the slot's file, asking the source of put_Paths first when it has
    // not given them yet.
    const std::string& FilePath(uint16_t slot) const;

    std::string mPath;
    std::string mFolder;
    // Slots 1 to 3 are filled from mPathSource at the first FilePath after put_Paths.
    mutable std::string mPaths[journal::kSlotCount];
    mutable const PathSource* mPathSource = nullptr;
    std::vector<JournaledFile*> mFiles;
    int mDescriptor = -1;
    journal::Header mHeader;
    uint64_t mHeaderLength = 0;
    uint64_t mWriteAt = 0;
    std::string mQueued;
    // Records written since the journal's last sync.
    bool mUnsynced = false;
    bool mFlushing = false;
    bool mStartDue = false;
    uint64_t mSyncCount = 0;
    // The first failed call, or the failure of a Stop; a new journal (the next Open)
    // clears it.
    std::exception_ptr mFailure;
};

} // namespace qmx
