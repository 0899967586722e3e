/*
 * Carries out the public file operations through the Do... primitives of the concrete class and
 * keeps the length, the position and a copy of the file's first bytes between calls. Open caches
 * the length; KeepHead then reads the copy, and Read takes its bytes from there when the copy
 * covers the request. Writing, setting the length, closing and creating give the copy up, so it
 * cannot outlive the content it was read from. The copy's buffers come from a small pool that
 * files on different threads share under a lock.
 */
#include "base/io/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/errors/xException.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFileOpen = 0x59504;     // ERR_OS_FILE_OPEN
constexpr uint32_t kErrFileReadOnly = 0x59508; // ERR_OS_FILE_READ_ONLY

// Kept heads live in buffers of File::kMaxKeptHead bytes, and the buffers given
// back wait for the next heads, of any file on any thread: a block of that size
// taken from the heap makes the allocator first sort out all its small free blocks,
// which costs more than the reads a head spares. As many wait as a database has
// volumes; they are still reachable at exit, where the system takes them back.
constexpr int kSpareHeads = 4;
// Guards gSpareHeads, and is held just while a slot changes hands: new and delete run after it is
// released.
std::mutex gSpareHeadLock;
char* gSpareHeads[kSpareHeads] = {};

// The buffer's bytes are whatever its last user left there. The caller owns it until it passes it
// to GiveHeadBuffer.
char* TakeHeadBuffer()
{
    {
        const std::lock_guard<std::mutex> hold(gSpareHeadLock);
        for (char*& spare : gSpareHeads)
            if (char* buffer = spare)
            {
                spare = nullptr;
                return buffer;
            }
    }
    return new char[File::kMaxKeptHead];
}

// With the four slots full, a fifth buffer given back is freed.
void GiveHeadBuffer(char* buffer)
{
    {
        const std::lock_guard<std::mutex> hold(gSpareHeadLock);
        for (char*& spare : gSpareHeads)
            if (!spare)
            {
                spare = buffer;
                return;
            }
    }
    delete[] buffer;
}

} // namespace

File::File() : AspectHost_imp(kAspectSlots) {}

File::~File()
{
    // Closing is left to the concrete class's destructor: its part of the object is gone by now,
    // and the Do... primitives with it.
    DropHead();
}

bool File::get_Exists() const
{
    return mLocation && mLocation->get_Exists();
}

uint64_t File::get_Size() const
{
    return mLength == kUnknownLength ? 0 : mLength;
}

void File::Create()
{
    if (get_IsOpen())
        ThrowWithPath(kErrFileOpen);
    if (get_Exists())
        ThrowOut();
    // ThrowOut resets the state only when it removed a file. Without this, a read-only flag left
    // from an earlier opening would make a disk file refuse writes to the new file.
    ResetState();
    DoCreate();
}

bool File::CreateIfAbsent()
{
    if (get_IsOpen())
        ThrowWithPath(kErrFileOpen);
    // An answer of false from here leaves the cached length and the position alone; after a failed
    // DoCreate they are already reset.
    if (get_Exists())
        return false;
    ResetState();
    try
    {
        DoCreate();
    }
    catch (const xOSFileError& error)
    {
        // The creation is exclusive: a name taken since the check above fails here.
        if (error.get_ErrorCode() == static_cast<uint32_t>(EEXIST))
            return false;
        throw;
    }
    return true;
}

void File::Open()
{
    if (get_IsOpen())
        ThrowWithPath(kErrFileOpen);
    DropHead();
    DoOpen();
    mLength = DoGetLengthOfOpened();
}

void File::Close()
{
    DropHead();
    if (get_IsOpen())
        DoClose();
}

// The head is recorded only once DoRead has succeeded, so a failing read gives the buffer back and
// leaves no head. It is meant to follow Open, whose length decides whether the head is whole.
void File::KeepHead(uint32_t count)
{
    DropHead();
    count = std::min(count, kMaxKeptHead);
    if (count == 0)
        return;
    char* head = TakeHeadBuffer();
    try
    {
        mHeadLength = DoRead(head, 0, count);
    }
    catch (...)
    {
        GiveHeadBuffer(head);
        throw;
    }
    mHead = head;
    // Whole means that nothing follows the kept bytes. Of a 5000-byte file, a count of 8192 yields
    // 5000 bytes, fewer than asked, so the head is whole; a count of 4096 yields 4096, short of
    // the length, so it is not. The second test catches a file of exactly `count` bytes.
    mHeadIsWhole = mHeadLength < count || mHeadLength >= mLength;
}

void File::DropHead()
{
    if (mHead)
        GiveHeadBuffer(mHead);
    mHead = nullptr;
    mHeadLength = 0;
    mHeadIsWhole = false;
}

void File::ThrowOut()
{
    if (!get_Exists())
        return;
    // Tested before the open state, so an open read-only file reports kErrFileReadOnly.
    if (get_IsReadOnly())
        ThrowWithPath(kErrFileReadOnly);
    if (get_IsOpen())
        ThrowWithPath(kErrFileOpen);
    DoThrowOut();
    ResetState();
}

smart_ptr<I_Location> File::get_Location() const
{
    return smart_ptr<I_Location>(mLocation.get());
}

void File::put_Location(const smart_ptr<I_Location>& location)
{
    mLocation = dynamic_cast<I_Disk_Location*>(location.get());
}

void File::put_Location(const smart_ptr<I_Disk_Location>& location)
{
    mLocation = location;
}

uint64_t File::get_Length() const
{
    return mLength == kUnknownLength ? DoGetLengthOfClosed() : mLength;
}

void File::put_Length(uint64_t length, bool physical)
{
    DropHead();
    // Goes before the new length is stored, so a failure leaves the old one cached. Without
    // `physical` only the cached length changes, not the stored file.
    if (physical)
        DoPutLength(length);
    mLength = length;
    mPos = std::min(mPos, length);
}

bool File::get_EOF() const
{
    return get_Pos() == get_Length();
}

bool File::get_IsEmpty() const
{
    return get_Length() == 0;
}

uint32_t File::Read(char* buffer, uint32_t count)
{
    return Read(buffer, mPos, count);
}

uint32_t File::Read(char* buffer, uint64_t position, uint32_t count)
{
    uint32_t n;
    // The test of the position comes first so that the subtraction cannot wrap. A partial head
    // serves only reads that lie inside it; a whole one also cuts a read at the end of the file:
    // with 5000 bytes kept, 200 bytes asked at 4900 give 100.
    if (mHead && position <= mHeadLength && (mHeadIsWhole || count <= mHeadLength - position))
    {
        n = std::min<uint32_t>(count, mHeadLength - static_cast<uint32_t>(position));
        std::memcpy(buffer, mHead + position, n);
    }
    else
    {
        n = DoRead(buffer, position, count);
    }
    mPos = position + n;
    return n;
}

uint32_t File::Write(const char* buffer, uint64_t position, uint32_t count)
{
    DropHead();
    // With a cached length of 100, 50 bytes written at 300 first extend the file to 300 and then
    // leave length and position at 350. A write starting exactly at the end needs no extension.
    if ((mLength == kUnknownLength || mLength < position) && position != 0)
        put_Length(position, true);
    const uint32_t n = DoWrite(buffer, position, count);
    // A short write never shrinks the length: the bytes beyond it are still there.
    const uint64_t end = position + n;
    if (mLength == kUnknownLength || mLength < end)
        mLength = end;
    mPos = end;
    return n;
}

uint32_t File::Write(const char* buffer, uint32_t count)
{
    return Write(buffer, mPos, count);
}

void File::EnsureLength(uint64_t length, bool physical)
{
    // Only ever lengthens a file of known length; one already long enough keeps its head and
    // position.
    if (mLength == kUnknownLength || mLength < length)
        put_Length(length, physical);
}

const String& File::get_Name() const
{
    return mLocation ? mLocation->get_FileName() : String::sEmpty();
}

const String& File::get_Path() const
{
    const String* path = mLocation ? mLocation->get_Path() : nullptr;
    return path ? *path : String::sEmpty();
}

void File::ThrowWithPath(uint32_t code) const
{
    const String* path = mLocation ? mLocation->get_Path() : nullptr;
    if (path)
        throw xOSFileError(code, path->getBuffer());
    throw xOSFileError(code);
}

void File::ResetState()
{
    DropHead();
    mReadOnly = false;
    mLength = kUnknownLength;
    mPos = 0;
}

} // namespace qmx
