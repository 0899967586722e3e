#include "engine/storage/journal/JournaledFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/errors/xException.h"
#include "engine/storage/journal/DiskIo.h"
#include "engine/storage/journal/RollbackJournal.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;     // ERR_INTERNAL_ERROR
constexpr uint32_t kErrFileReadOnly = 0x59508; // ERR_OS_FILE_READ_ONLY
constexpr uint32_t kBlock = journal::kBlockSize;
constexpr uint32_t kRunBlocks = 64;

} // namespace

JournaledFile::JournaledFile(RollbackJournal* journal, uint16_t slot) : mJournal(journal), mSlot(slot)
{
    if (mJournal)
        mJournal->Attach(this);
}

JournaledFile::~JournaledFile()
{
    if (mJournal)
        mJournal->Detach(this);
}

void JournaledFile::BeginInterval(uint64_t baseLength)
{
    mBaseLength = baseLength;
    mSaved.assign(BaseBlocks(), false);
    mHeld.clear();
    mAheadCount = 0;
    mChanged = false;
    mCreated = false;
}

bool JournaledFile::IsJournaling() const
{
    return mJournal && mJournal->get_IsActive();
}

bool JournaledFile::IsStartDue() const
{
    return mJournal && mJournal->get_IsStartDue();
}

template <class Change> void JournaledFile::AsChange(const Change& change)
{
    const bool first = IsStartDue();
    if (first)
        mJournal->BeforeChange();
    change();
    // After the change, not before it: a step that writes bytes the change also
    // writes (a volume's header) would otherwise be undone by the change.
    if (first)
        mJournal->AfterFirstChange();
}

void JournaledFile::AtFirstChange(std::function<void()> step)
{
    if (IsStartDue())
        mFirstChangeStep = std::move(step);
    else
        step();
}

void JournaledFile::RunFirstChangeStep()
{
    if (!mFirstChangeStep)
        return;
    const std::function<void()> step = std::move(mFirstChangeStep);
    mFirstChangeStep = nullptr;
    step();
}

bool JournaledFile::ChangesNothing(const char* buffer, uint64_t position, uint32_t count) const
{
    if (position + count > DiskIo::Get().Length(get_Descriptor()))
        return false;
    std::string there(count, '\0');
    return DiskIo::Get().Read(get_Descriptor(), there.data(), count, position) == count &&
           std::memcmp(there.data(), buffer, count) == 0;
}

uint64_t JournaledFile::BaseBlocks() const
{
    return (mBaseLength + kBlock - 1) / kBlock;
}

bool JournaledFile::NeedsSaving(uint64_t block) const
{
    // A held block is saved.
    return block < mSaved.size() && !mSaved[block];
}

const char* JournaledFile::OldBytes(uint64_t block, uint32_t& got)
{
    if (block < mAheadBlock || block - mAheadBlock >= mAheadCount)
        ReadAhead(block);
    ++mAheadUsed;
    const uint64_t from = (block - mAheadBlock) * kBlock;
    got = static_cast<uint32_t>(from < mAheadBytes ? std::min<uint64_t>(kBlock, mAheadBytes - from) : 0);
    return mAhead.get() + from;
}

void JournaledFile::ReadAhead(uint64_t block)
{
    if (!mAhead)
        mAhead.reset(new char[size_t(kReadAheadBlocks) * kBlock]);
    // A block read and never saved costs about what a read of its own would: the
    // window halves when fewer than half of the last one's blocks were saved, and
    // doubles when all were.
    if (mAheadCount != 0 && mAheadUsed * 2 < mAheadCount)
        mAheadSize = std::max<uint32_t>(1, mAheadSize / 2);
    else if (mAheadCount != 0 && mAheadUsed == mAheadCount)
        mAheadSize = std::min(kReadAheadBlocks, mAheadSize * 2);
    mAheadUsed = 0;
    // Only committed blocks can need their old bytes.
    const uint64_t base = BaseBlocks();
    const uint32_t count = block < base ? static_cast<uint32_t>(std::min<uint64_t>(mAheadSize, base - block)) : 1;
    mAheadBlock = block;
    mAheadCount = 0;
    mAheadBytes = DiskIo::Get().Read(get_Descriptor(), mAhead.get(), count * kBlock, block * kBlock);
    mAheadCount = count;
}

void JournaledFile::ForgetReadAhead(uint64_t position, uint64_t end)
{
    if (mAheadCount != 0 && end > mAheadBlock * kBlock && position < (mAheadBlock + mAheadCount) * kBlock)
        mAheadCount = 0;
}

JournaledFile::HeldBlock* JournaledFile::SaveBlock(uint64_t block, const char* bytes, uint32_t got, Hold hold)
{
    const uint64_t start = block * kBlock;
    const uint32_t old = static_cast<uint32_t>(std::min<uint64_t>(got, mBaseLength - start));
    if (old != 0)
        mJournal->SaveRegion(mSlot, start, bytes, old);
    mSaved[block] = true;
    if (hold == Hold::kNo)
        return nullptr;
    HeldBlock& held = mHeld[block];
    held.bytes.reset(new char[kBlock]);
    held.valid = got;
    // The bytes of a block written whole are all new.
    if (hold == Hold::kOverwritten)
        return &held;
    std::memcpy(held.bytes.get(), bytes, got);
    std::memset(held.bytes.get() + got, 0, kBlock - got);
    return &held;
}

void JournaledFile::NoteLength(uint64_t physical, uint64_t length)
{
    if (length > physical)
    {
        // Growth that follows known zeros at the end of the file extends them.
        if (mZerosFrom >= mZerosTo || mZerosTo != physical)
            mZerosFrom = physical;
        mZerosTo = length;
        return;
    }
    mZerosTo = std::min(mZerosTo, length);
    mZerosFrom = std::min(mZerosFrom, mZerosTo);
}

void JournaledFile::NoteWritten(uint64_t position, uint64_t end)
{
    if (end <= mZerosFrom || position >= mZerosTo)
        return;
    // One run is kept: the part above the write, else the part below it.
    if (end < mZerosTo)
        mZerosFrom = end;
    else
        mZerosTo = std::max(position, mZerosFrom);
}

bool JournaledFile::WritesOnlyKnownZeros(const char* buffer, uint64_t position, uint32_t count) const
{
    if (count == 0 || position < mZerosFrom || position + count > mZerosTo)
        return false;
    // Every byte equals its successor and the first is zero; memcmp is the fast scan.
    return buffer[0] == 0 && std::memcmp(buffer, buffer + 1, count - 1) == 0;
}

void JournaledFile::WriteBytes(const char* buffer, uint32_t count, uint64_t position)
{
    ForgetReadAhead(position, position + count);
    if (mJournal)
        mJournal->WriteFile(get_Descriptor(), buffer, count, position);
    else
    {
        ThrowIfStopped();
        DiskIo::Get().Write(get_Descriptor(), buffer, count, position);
    }
}

void JournaledFile::CutTo(uint64_t length)
{
    if (mJournal)
        mJournal->CutFile(get_Descriptor(), length);
    else
    {
        ThrowIfStopped();
        DiskIo::Get().Truncate(get_Descriptor(), length);
    }
}

void JournaledFile::SyncBytes()
{
    if (mJournal)
        mJournal->SyncFile(get_Descriptor());
    else
    {
        ThrowIfStopped();
        DiskIo::Get().Sync(get_Descriptor());
    }
}

void JournaledFile::ThrowIfStopped() const
{
    if (mFailure)
        std::rethrow_exception(mFailure);
}

void JournaledFile::OnChangeFailed(std::exception_ptr failure)
{
    if (mJournal)
        mJournal->Stop(failure);
}

void JournaledFile::WriteHeld()
{
    if (mHeld.empty())
        return;
    // Held blocks that follow each other go out in one write of up to kRunBlocks.
    std::string run;
    uint64_t runStart = 0;
    const auto writeRun = [&]()
    {
        if (!run.empty())
            WriteBytes(run.data(), static_cast<uint32_t>(run.size()), runStart);
        run.clear();
    };
    for (const auto& [block, held] : mHeld)
    {
        if (held.valid == 0)
            continue;
        const uint64_t start = block * kBlock;
        if (!run.empty() && (runStart + run.size() != start || run.size() >= kRunBlocks * kBlock))
            writeRun();
        if (run.empty())
            runStart = start;
        run.append(held.bytes.get(), held.valid);
        // The bytes after a partial block are not the run's.
        if (held.valid < kBlock)
            writeRun();
    }
    writeRun();
    mHeld.clear();
    mUnsynced = true;
}

void JournaledFile::SyncChanges()
{
    WriteHeld();
    if (mUnsynced && get_IsOpen())
    {
        SyncBytes();
        mUnsynced = false;
    }
}

void JournaledFile::DoClose()
{
    // After a failure the file closes as it is: nothing more reaches it. A sync that
    // fails here closes it all the same, so that its volume ends closed.
    try
    {
        if (IsJournaling() && !mJournal->get_HasFailed() && (mUnsynced || !mHeld.empty()))
        {
            mJournal->Sync();
            SyncChanges();
        }
    }
    catch (const xException&)
    {
        CloseDescriptor();
        throw;
    }
    CloseDescriptor();
}

void JournaledFile::CloseDescriptor()
{
    mHeld.clear();
    mUnsynced = false;
    mAheadCount = 0;
    mZerosFrom = 0;
    mZerosTo = 0;
    File_Posix::DoClose();
}

void JournaledFile::DoCreate()
{
    AsChange(
        [&]
        {
            if (IsJournaling())
                mJournal->NoteCreated(mSlot);
            File_Posix::DoCreate();
            mCreated = true;
            mChanged = true;
        });
}

void JournaledFile::DoThrowOut()
{
    // A file that the last commit holds must stay: rolling back could not bring its
    // bytes back.
    AsChange(
        [&]
        {
            if (IsJournaling() && mBaseLength != 0)
                ThrowWithPath(kErrInternal);
            File_Posix::DoThrowOut();
        });
}

void JournaledFile::DoPutLength(uint64_t length)
{
    if (get_IsReadOnly())
        throw xOSFileError(kErrFileReadOnly);
    const uint64_t physical = DiskIo::Get().Length(get_Descriptor());
    const uint64_t current = mLength == kUnknownLength ? physical : mLength;
    // The length the file has already: nothing to cut, save or sync.
    if ((IsJournaling() || IsStartDue()) && length == current && length == physical)
        return;
    AsChange([&] { PutLengthChange(length, physical, current); });
}

void JournaledFile::PutLengthChange(uint64_t length, uint64_t physical, uint64_t current)
{
    if (IsJournaling())
    {
        if (length < current)
        {
            const uint64_t limit = std::min(current, mBaseLength);
            for (uint64_t block = length / kBlock; block * kBlock < limit; ++block)
                if (NeedsSaving(block))
                {
                    uint32_t got = 0;
                    const char* old = OldBytes(block, got);
                    SaveBlock(block, old, got, Hold::kNo);
                }
            for (auto it = mHeld.lower_bound(length / kBlock); it != mHeld.end();)
            {
                const uint64_t start = it->first * kBlock;
                if (start >= length)
                {
                    it = mHeld.erase(it);
                    continue;
                }
                HeldBlock& held = it->second;
                const uint32_t keep = static_cast<uint32_t>(length - start);
                if (held.valid > keep)
                {
                    std::memset(held.bytes.get() + keep, 0, held.valid - keep);
                    held.valid = keep;
                }
                ++it;
            }
            // The cut bytes are gone from the file once it is cut: their old bytes
            // must be durable first.
            mJournal->Sync();
        }
    }
    // Bytes from the shorter of the two lengths on change: cut off, or zeros now.
    ForgetReadAhead(std::min(length, physical), UINT64_MAX);
    CutTo(length);
    NoteLength(physical, length);
    mChanged = true;
    mUnsynced = true;
}

uint64_t JournaledFile::DoGetLengthOfOpened() const
{
    return DiskIo::Get().Length(get_Descriptor());
}

uint32_t JournaledFile::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    uint32_t got = DiskIo::Get().Read(get_Descriptor(), buffer, count, position);
    if (mHeld.empty() || count == 0)
        return got;
    const uint64_t end = position + count;
    const uint64_t last = (end - 1) / kBlock;
    for (auto it = mHeld.lower_bound(position / kBlock); it != mHeld.end() && it->first <= last; ++it)
    {
        const uint64_t start = it->first * kBlock;
        const uint64_t from = std::max(start, position);
        const uint64_t to = std::min(start + it->second.valid, end);
        if (from >= to)
            continue;
        if (from - position > got)
            std::memset(buffer + got, 0, from - position - got);
        std::memcpy(buffer + (from - position), it->second.bytes.get() + (from - start), to - from);
        got = std::max(got, static_cast<uint32_t>(to - position));
    }
    return got;
}

uint32_t JournaledFile::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    if (get_IsReadOnly())
        throw xOSFileError(kErrFileReadOnly);
    // Before the first change a session writes nothing: a volume that rewrites its
    // header and maps as they are (at a Flush or Close) leaves its file alone.
    if (IsStartDue() && ChangesNothing(buffer, position, count))
        return count;
    AsChange([&] { WriteChange(buffer, position, count); });
    return count;
}

void JournaledFile::WriteChange(const char* buffer, uint64_t position, uint32_t count)
{
    if (WritesOnlyKnownZeros(buffer, position, count))
        return;
    NoteWritten(position, position + count);
    if (!IsJournaling())
    {
        mChanged = true;
        mUnsynced = true;
        WriteBytes(buffer, count, position);
        return;
    }
    // Pieces of blocks that need not be held go out together, as one run.
    uint64_t runStart = position;
    uint32_t runLength = 0;
    const auto writeRun = [&]()
    {
        if (runLength == 0)
            return;
        mChanged = true;
        mUnsynced = true;
        WriteBytes(buffer + (runStart - position), runLength, runStart);
        runLength = 0;
    };
    for (uint32_t done = 0; done < count;)
    {
        const uint64_t at = position + done;
        const uint64_t block = at / kBlock;
        const uint32_t offset = static_cast<uint32_t>(at % kBlock);
        const uint32_t piece = std::min(count - done, kBlock - offset);
        HeldBlock* held = nullptr;
        // Bytes past the committed length overwrite nothing that must come back.
        if (at < mBaseLength && NeedsSaving(block))
        {
            uint32_t got = 0;
            const char* old = OldBytes(block, got);
            // A volume writes its header and maps at every flush, most often as they
            // are: bytes that change nothing need no record, no write and no sync.
            if (offset + piece <= got && std::memcmp(old + offset, buffer + done, piece) == 0)
            {
                writeRun();
                done += piece;
                continue;
            }
            held = SaveBlock(block, old, got, piece == kBlock ? Hold::kOverwritten : Hold::kYes);
        }
        else
        {
            const auto found = mHeld.find(block);
            held = found == mHeld.end() ? nullptr : &found->second;
        }
        if (held)
        {
            writeRun();
            mChanged = true;
            std::memcpy(held->bytes.get() + offset, buffer + done, piece);
            held->valid = std::max(held->valid, offset + piece);
        }
        else
        {
            if (runLength == 0)
                runStart = at;
            runLength += piece;
        }
        done += piece;
    }
    writeRun();
    if (mHeld.size() > kHeldBlocks && !mJournal->get_IsFlushing())
    {
        mJournal->Sync();
        WriteHeld();
    }
}

} // namespace qmx
