// qmx::I_FileIterator: the cursor through which every file layer reads and writes
// its file. A 64-bit position with sequential reads and writes, seeks and
// comparisons, and for paged access the locking of the page under the position.
//
// Read and Write move the position by the count they return. Owners call
// OnChangeFileLength before the file's length changes, and Flush and OnFileClose
// before the file closes.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/pages/CachePtr.h"

namespace qmx
{

class I_File;

class I_FileIterator : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FileIterator;

    // Start positions of the constructors: the file's start, or (any other value)
    // its end, that is its length.
    enum EPosition : uint32_t
    {
        kPosBegin = 0,
        kPosEnd = 1
    };

    // An iterator of the same class on the same file at the same position.
    virtual smart_ptr<I_FileIterator> Clone() = 0;
    virtual void OnFileClose() = 0;
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual uint64_t get_Pos() const = 0;
    virtual void put_Pos(uint64_t position) = 0;
    // The position equals the file's length.
    virtual bool get_EOF() const = 0;
    virtual void SeekToBegin() = 0;
    virtual void SeekToEnd() = 0;
    // Unchecked 64-bit moves.
    virtual void SeekBack(uint64_t n) = 0;
    virtual void SeekForward(uint64_t n) = 0;
    virtual void Flush() = 0;
    virtual uint32_t Read(char* destination, uint32_t count) = 0;
    // put_Pos(position), then Read: the one call a positioned read of a file layer
    // makes.
    virtual uint32_t ReadAt(char* destination, uint64_t position, uint32_t count) = 0;
    // A hint that the bytes at the `count` positions will soon be read: an iterator
    // over memory that holds them asks the processor to load them; nothing else
    // changes (not the position, nor the cache's pages or order).
    virtual void Prefetch(const uint64_t* positions, uint32_t count) = 0;
    virtual uint32_t Write(const char* source, uint32_t count) = 0;
    // A pointer to the page under the position, valid until Unlock.
    virtual CachePtr<char> Lock(uint32_t length, bool forRead) = 0;
    virtual void Unlock(CachePtr<char>& pointer) = 0;
    // The locker changed bytes under `pointer`, a lock of this iterator not yet
    // unlocked: they must reach the file. Nothing for an empty pointer.
    virtual void MarkLockChanged(const CachePtr<char>& pointer) = 0;
    virtual bool CanDoRead() const = 0;
    virtual bool CanDoWrite() const = 0;
    virtual void OnChangeFileLength(uint64_t newLength) = 0;
    // Compare the positions as unsigned numbers.
    virtual bool IsEqual(const I_FileIterator& other) const = 0;
    virtual bool IsLessThan(const I_FileIterator& other) const = 0;
    virtual bool IsLessOrEqual(const I_FileIterator& other) const = 0;
};

// Flush of a file that owns the iterator over itself: the iterator writes out what
// it holds and then calls the file's Flush back, which must not flush the iterator
// once more. `flushing` marks the owner's flush in progress. True when the iterator
// was flushed; false without an iterator or inside the call-back, where the owner
// flushes what lies below it.
inline bool FlushThroughIterator(I_FileIterator* iterator, bool& flushing)
{
    if (!iterator || flushing)
        return false;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{flushing};
    flushing = true;
    iterator->Flush();
    return true;
}

} // namespace qmx
