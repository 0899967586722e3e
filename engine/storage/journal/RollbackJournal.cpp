#include "engine/storage/journal/RollbackJournal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>

#include "base/errors/xException.h"
#include "engine/storage/journal/DiskIo.h"
#include "engine/storage/journal/JournaledFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrJournalReadOnly = 0x59511; // ERR_OS_FILE_JOURNAL_READ_ONLY
constexpr uint32_t kErrJournalForeign = 0x59512;  // ERR_OS_FILE_JOURNAL_FOREIGN
constexpr uint32_t kErrJournalDamaged = 0x59513;  // ERR_OS_FILE_JOURNAL_DAMAGED
constexpr uint64_t kSegmentFieldOffset = 4;
// Queued records beyond this go to the journal before its sync.
constexpr size_t kQueuedBytes = 1 << 20;

[[noreturn]] void ThrowWithPath(uint32_t code, const std::string& path)
{
    throw xOSFileError(code, path.c_str());
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A descriptor closed when it leaves scope.
class Descriptor
{
public:
    explicit Descriptor(int value = -1) : mValue(value) {}
    ~Descriptor()
    {
        if (mValue != -1)
            close(mValue);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mValue; }

private:
    int mValue;
};

bool Exists(const std::string& path)
{
    struct stat64 info;
    return stat64(path.c_str(), &info) == 0;
}

// Bytes 4 to 7 of the file, 0 when it is shorter.
uint32_t SegmentFieldOf(int descriptor)
{
    char bytes[4] = {};
    if (DiskIo::Get().Read(descriptor, bytes, 4, kSegmentFieldOffset) != 4)
        return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return value;
}

uint64_t NewSalt()
{
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

// The records of a hot journal, read one at a time after its header.
class RecordReader
{
public:
    RecordReader(int descriptor, uint64_t start, const journal::Header& header)
        : mDescriptor(descriptor), mAt(start), mSalt(header.salt), mVersion(header.version),
          mBody(new char[journal::kBlockSize + 8]), mRegion(new char[journal::kBlockSize])
    {
    }

    // The next whole record whose checksum holds; false at the end of those.
    bool Next(journal::Record& record)
    {
        char head[journal::kRecordHeadLength];
        if (DiskIo::Get().Read(mDescriptor, head, sizeof head, mAt) != sizeof head ||
            !journal::DecodeRecordHead(head, record, mVersion))
            return false;
        const uint32_t bodyLength = record.count + 4;
        if (DiskIo::Get().Read(mDescriptor, mBody.get(), bodyLength, mAt + sizeof head) != bodyLength ||
            !journal::CheckRecord(head, mBody.get(), mSalt, record))
            return false;
        mAt += sizeof head + bodyLength;
        return true;
    }
    // Where the record after the last one Next gave begins.
    uint64_t get_Position() const { return mAt; }
    // The old bytes of the record Next gave into get_Region, their count into
    // record.length; false when the record holds none or cannot be a region's.
    bool ReadRegion(journal::Record& record) { return journal::DecodeRegion(mBody.get(), record, mRegion.get()); }
    const char* get_Region() const { return mRegion.get(); }

private:
    int mDescriptor;
    uint64_t mAt;
    uint64_t mSalt;
    uint32_t mVersion;
    std::unique_ptr<char[]> mBody;
    std::unique_ptr<char[]> mRegion;
};

} // namespace

template <class Call> void RollbackJournal::Guarded(const Call& call)
{
    ThrowIfFailed();
    try
    {
        call();
    }
    catch (const xException&)
    {
        mFailure = std::current_exception();
        throw;
    }
}

void RollbackJournal::ThrowIfFailed() const
{
    if (mFailure)
        std::rethrow_exception(mFailure);
}

void RollbackJournal::Stop(std::exception_ptr failure)
{
    if (!mFailure)
        mFailure = failure;
}

void RollbackJournal::WriteFile(int descriptor, const char* buffer, uint32_t count, uint64_t position)
{
    Guarded([&] { DiskIo::Get().Write(descriptor, buffer, count, position); });
}

void RollbackJournal::CutFile(int descriptor, uint64_t length)
{
    Guarded([&] { DiskIo::Get().Truncate(descriptor, length); });
}

void RollbackJournal::SyncFile(int descriptor)
{
    Guarded([&] { DiskIo::Get().Sync(descriptor); });
}

RollbackJournal::FlushScope::FlushScope(RollbackJournal* journal) : mJournal(journal)
{
    if (mJournal)
        mJournal->mFlushing = true;
}

RollbackJournal::FlushScope::~FlushScope()
{
    if (mJournal)
        mJournal->mFlushing = false;
}

RollbackJournal::~RollbackJournal()
{
    for (JournaledFile* file : mFiles)
        file->OnJournalGone(mFailure);
    CloseJournal();
}

void RollbackJournal::put_Paths(const std::string paths[journal::kSlotCount])
{
    put_Paths(paths[0], nullptr);
    for (uint16_t slot = 1; slot < journal::kSlotCount; ++slot)
        mPaths[slot] = paths[slot];
}

void RollbackJournal::put_Paths(const std::string& description, const PathSource* others)
{
    mPaths[0] = description;
    mPath = description + "-journal";
    mFolder = FolderOf(description);
    mPathSource = others;
}

const std::string& RollbackJournal::FilePath(uint16_t slot) const
{
    if (mPathSource)
    {
        for (uint16_t other = 1; other < journal::kSlotCount; ++other)
            mPaths[other] = mPathSource->PathOf(other);
        mPathSource = nullptr;
    }
    return mPaths[slot];
}

void RollbackJournal::Attach(JournaledFile* file)
{
    mFiles.push_back(file);
    if (get_IsActive())
        file->BeginInterval(BaseLength(file->get_Slot()));
}

void RollbackJournal::Detach(JournaledFile* file)
{
    mFiles.erase(std::remove(mFiles.begin(), mFiles.end(), file), mFiles.end());
}

JournaledFile* RollbackJournal::FileOfSlot(uint16_t slot) const
{
    for (JournaledFile* file : mFiles)
        if (file->get_Slot() == slot)
            return file;
    return nullptr;
}

uint64_t RollbackJournal::BaseLength(uint16_t slot) const
{
    const journal::Entry* entry = mHeader.Find(slot);
    return entry ? entry->length : 0;
}

void RollbackJournal::SaveRegion(uint16_t slot, uint64_t position, const char* bytes, uint32_t count)
{
    journal::AppendOldBytes(mQueued, mHeader.salt, slot, position, bytes, count);
    if (mQueued.size() >= kQueuedBytes)
        WriteQueued();
}

void RollbackJournal::NoteCreated(uint16_t slot)
{
    journal::AppendRecord(mQueued, mHeader.salt, journal::kRecordCreated, slot, 0, nullptr, 0);
    Sync();
}

void RollbackJournal::WriteQueued()
{
    if (mQueued.empty() || !get_IsActive())
        return;
    Guarded([&] { DiskIo::Get().Write(mDescriptor, mQueued.data(), static_cast<uint32_t>(mQueued.size()), mWriteAt); });
    mWriteAt += mQueued.size();
    mQueued.clear();
    mUnsynced = true;
}

void RollbackJournal::Sync()
{
    WriteQueued();
    if (!mUnsynced)
        return;
    // The records are durable before the header claims them: a crash before this
    // sync may tear them, and the header then does not count them yet.
    Guarded([&] { DiskIo::Get().Sync(mDescriptor); });
    mUnsynced = false;
    ++mSyncCount;
    ClaimSyncedRecords();
}

void RollbackJournal::SyncFolder()
{
    DiskIo::Get().SyncFolder(mFolder);
    ++mSyncCount;
}

journal::Header RollbackJournal::NewHeader(bool filesAsTheyLie) const
{
    journal::Header header;
    header.salt = NewSalt();
    for (uint16_t slot = 0; slot < journal::kSlotCount; ++slot)
    {
        journal::Entry entry;
        entry.slot = slot;
        entry.name = BaseName(FilePath(slot));
        const Descriptor file(filesAsTheyLie ? open(FilePath(slot).c_str(), O_RDONLY) : -1);
        if (file.get() != -1)
        {
            entry.present = true;
            entry.segmentField = SegmentFieldOf(file.get());
            entry.length = DiskIo::Get().Length(file.get());
        }
        header.entries.push_back(entry);
    }
    return header;
}

void RollbackJournal::WriteHeader(const journal::Header& header)
{
    const std::string bytes = journal::EncodeHeader(header);
    if (mDescriptor == -1)
    {
        mDescriptor = open(mPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (mDescriptor < 0)
        {
            mDescriptor = -1;
            ThrowWithPath(static_cast<uint32_t>(errno), mPath);
        }
    }
    // Over the header of the last interval, whose length it has: the records behind
    // it carry the old salt and count for nothing, and the new header counts none.
    // The sync is the commit point: from here on the volumes' new state is the one
    // to keep.
    PutHeaderBytes(bytes);
    mHeader = header;
    mHeaderLength = bytes.size();
    mWriteAt = bytes.size();
    mQueued.clear();
    mUnsynced = false;
}

void RollbackJournal::ClaimSyncedRecords()
{
    mHeader.syncedRecords = mWriteAt - mHeaderLength;
    const std::string bytes = journal::EncodeHeader(mHeader);
    // Synced before a volume byte that the records save is overwritten: a journal
    // cut or damaged inside what the header claims can no longer pass for a torn tail.
    PutHeaderBytes(bytes);
}

void RollbackJournal::PutHeaderBytes(const std::string& bytes)
{
    Guarded(
        [&]
        {
            DiskIo::Get().Write(mDescriptor, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
            DiskIo::Get().Sync(mDescriptor);
        });
    ++mSyncCount;
}

void RollbackJournal::Start()
{
    StartWith(NewHeader(true));
}

void RollbackJournal::StartCreate()
{
    StartWith(NewHeader(false));
}

void RollbackJournal::StartAtFirstChange()
{
    // A new journal begins over files that Recover left at their last commit.
    mFailure = nullptr;
    mStartDue = true;
}

void RollbackJournal::BeforeChange()
{
    if (!mStartDue)
        return;
    // Nothing has changed the files since the open: their lengths now are the
    // committed ones. A journal that could not be made must stop every change.
    Guarded([&] { StartWith(NewHeader(true)); });
    mStartDue = false;
}

void RollbackJournal::AfterFirstChange()
{
    for (JournaledFile* file : mFiles)
        file->RunFirstChangeStep();
}

void RollbackJournal::StartWith(const journal::Header& header)
{
    const bool created = mDescriptor == -1;
    // A new journal begins over files that Recover left at their last commit.
    if (created)
        mFailure = nullptr;
    WriteHeader(header);
    // A journal made just now must be found by the Open after a crash before any
    // volume byte changes.
    if (created)
        Guarded([&] { SyncFolder(); });
    for (JournaledFile* file : mFiles)
        file->BeginInterval(BaseLength(file->get_Slot()));
}

void RollbackJournal::Commit()
{
    ThrowIfFailed();
    // Nothing changed since the open.
    if (mStartDue)
        return;
    const bool first = !get_IsActive();
    bool changed = first;
    bool created = false;
    for (JournaledFile* file : mFiles)
    {
        changed = changed || file->get_HasChanges();
        created = created || file->get_WasCreated();
    }
    if (!changed)
        return;
    Sync();
    // Every file gets its new bytes before the first sync, so that the system can
    // write them all out at once.
    for (JournaledFile* file : mFiles)
        file->WriteHeld();
    for (JournaledFile* file : mFiles)
        file->SyncChanges();
    // A file created since the last commit must be found where the new header says
    // it is.
    if (created || first)
        Guarded([&] { SyncFolder(); });
    Start();
}

void RollbackJournal::Finish()
{
    // A start still due: nothing changed, no journal was made.
    const bool due = mStartDue;
    mStartDue = false;
    if (mFailure)
    {
        // The journal stays as the failure left it: hot, for the next Open.
        CloseJournal();
        ThrowIfFailed();
    }
    if (due || !get_IsActive())
        return;
    Sync();
    for (JournaledFile* file : mFiles)
        file->WriteHeld();
    for (JournaledFile* file : mFiles)
        file->SyncChanges();
    CloseJournal();
    Guarded([&] { DiskIo::Get().Remove(mPath); });
    Guarded([&] { SyncFolder(); });
    mHeader = journal::Header();
}

void RollbackJournal::Abandon()
{
    mStartDue = false;
    CloseJournal();
}

void RollbackJournal::Discard()
{
    CloseJournal();
    DiskIo::Get().Remove(mPath);
}

void RollbackJournal::CloseJournal()
{
    if (mDescriptor != -1)
        close(mDescriptor);
    mDescriptor = -1;
    mQueued.clear();
    mUnsynced = false;
}

bool RollbackJournal::Recover(bool readOnly)
{
    // Most opens find no journal: a look-up of the name tells that for less than a
    // failed open. Whatever else it answers, the open below decides.
    struct stat info;
    if (stat(mPath.c_str(), &info) != 0 && errno == ENOENT)
        return false;
    Descriptor source(open(mPath.c_str(), O_RDONLY));
    if (source.get() == -1)
    {
        if (errno == ENOENT)
            return false;
        ThrowWithPath(static_cast<uint32_t>(errno), mPath);
    }
    char start[journal::kMaxHeaderLength];
    const uint32_t got = DiskIo::Get().Read(source.get(), start, sizeof start, 0);
    journal::Header header;
    const uint32_t headerLength = journal::DecodeHeader(start, got, header);
    if (headerLength == 0)
    {
        // A journal no longer than a header holds no records: a header that a crash
        // tore while the journal was made, before any volume byte changed. Behind a
        // header that is not whole, records may be needed: the journal is damaged
        // (or a device that tears a write of one sector tore a commit's header).
        if (DiskIo::Get().Length(source.get()) > journal::EncodeHeader(NewHeader(false)).size())
            ThrowWithPath(kErrJournalDamaged, mPath);
        if (!readOnly)
        {
            DiskIo::Get().Remove(mPath);
            SyncFolder();
        }
        return true;
    }

    // Every check comes before the first change.
    for (const journal::Entry& entry : header.entries)
        if (entry.name != BaseName(FilePath(entry.slot)))
            ThrowWithPath(kErrJournalForeign, mPath);
    if (!header.Find(0))
        ThrowWithPath(kErrJournalForeign, mPath);
    if (readOnly)
        ThrowWithPath(kErrJournalReadOnly, mPath);
    std::unique_ptr<Descriptor> files[journal::kSlotCount];
    for (const journal::Entry& entry : header.entries)
    {
        if (!entry.present)
            continue;
        files[entry.slot].reset(new Descriptor(open(FilePath(entry.slot).c_str(), O_RDWR)));
        if (files[entry.slot]->get() == -1)
        {
            if (errno == ENOENT)
                ThrowWithPath(kErrJournalForeign, mPath);
            if (errno == EACCES || errno == EROFS)
                ThrowWithPath(kErrJournalReadOnly, mPath);
            ThrowWithPath(static_cast<uint32_t>(errno), FilePath(entry.slot));
        }
        if (SegmentFieldOf(files[entry.slot]->get()) != entry.segmentField)
            ThrowWithPath(kErrJournalForeign, mPath);
    }
    bool created[journal::kSlotCount] = {};
    {
        RecordReader reader(source.get(), headerLength, header);
        journal::Record record;
        while (reader.Next(record))
        {
            const journal::Entry* entry = header.Find(record.slot);
            const bool fits = entry && (record.type == journal::kRecordCreated
                                            ? !entry->present
                                            : entry->present && reader.ReadRegion(record) &&
                                                  record.position + record.length <= entry->length);
            if (!fits)
                ThrowWithPath(kErrJournalForeign, mPath);
            if (record.type == journal::kRecordCreated)
                created[record.slot] = true;
        }
        // The records the header claims were synced before the volumes changed: a
        // crash cannot have cut them, and without them rolling back leaves a mix.
        if (reader.get_Position() - headerLength < header.syncedRecords)
            ThrowWithPath(kErrJournalDamaged, mPath);
    }

    RecordReader reader(source.get(), headerLength, header);
    journal::Record record;
    while (reader.Next(record))
        if (record.type != journal::kRecordCreated && reader.ReadRegion(record))
            DiskIo::Get().Write(files[record.slot]->get(), reader.get_Region(), record.length, record.position);
    bool removed = false;
    for (const journal::Entry& entry : header.entries)
    {
        if (entry.present)
        {
            DiskIo::Get().Truncate(files[entry.slot]->get(), entry.length);
            DiskIo::Get().Sync(files[entry.slot]->get());
            ++mSyncCount;
        }
        else if (created[entry.slot] && Exists(FilePath(entry.slot)))
        {
            DiskIo::Get().Remove(FilePath(entry.slot));
            removed = true;
        }
    }
    if (removed)
        SyncFolder();
    DiskIo::Get().Remove(mPath);
    SyncFolder();
    return true;
}

} // namespace qmx
