// qmx::FileIterator_imp: the plain file iterator, whose reads and writes are the
// file's positioned reads and writes, and the base of the cached, uncached and
// in-memory iterators.
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

// Read and Write return the count the file delivered. Lock gives an empty pointer;
// Unlock, OnFileClose and OnChangeFileLength do nothing. MarkLockChanged marks the
// pointer's cached page dirty, which is all a lock into the cache or into memory
// needs.
class FileIterator_imp : public I_FileIterator
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FileIterator_imp(const smart_ptr<I_File>& file, EPosition start);
    FileIterator_imp(const smart_ptr<I_File>& file, uint64_t position);
    FileIterator_imp(const FileIterator_imp& other);
    FileIterator_imp& operator=(const FileIterator_imp&) = delete;
    ~FileIterator_imp() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_FileIterator> Clone() override;
    void OnFileClose() override {}
    smart_ptr<I_File> get_File() const override { return mFile; }
    uint64_t get_Pos() const override { return mPos; }
    void put_Pos(uint64_t position) override { mPos = position; }
    bool get_EOF() const override;
    void SeekToBegin() override { put_Pos(0); }
    void SeekToEnd() override { put_Pos(mFile->get_Length()); }
    void SeekBack(uint64_t n) override { put_Pos(get_Pos() - n); }
    void SeekForward(uint64_t n) override { put_Pos(get_Pos() + n); }
    void Flush() override;
    uint32_t Read(char* destination, uint32_t count) override;
    // The virtual put_Pos and Read, so that a derived iterator's own serve.
    uint32_t ReadAt(char* destination, uint64_t position, uint32_t count) override;
    // Nothing: a file of its own reads each byte when it is asked for it.
    void Prefetch(const uint64_t*, uint32_t) override {}
    uint32_t Write(const char* source, uint32_t count) override;
    CachePtr<char> Lock(uint32_t length, bool forRead) override;
    void Unlock(CachePtr<char>&) override {}
    void MarkLockChanged(const CachePtr<char>& pointer) override { pointer.SetPagesDirty(); }
    bool CanDoRead() const override { return true; }
    bool CanDoWrite() const override { return true; }
    void OnChangeFileLength(uint64_t) override {}
    bool IsEqual(const I_FileIterator& other) const override { return get_Pos() == other.get_Pos(); }
    bool IsLessThan(const I_FileIterator& other) const override { return get_Pos() < other.get_Pos(); }
    bool IsLessOrEqual(const I_FileIterator& other) const override { return get_Pos() <= other.get_Pos(); }

protected:
    smart_ptr<I_File> mFile;
    uint64_t mPos;
};

} // namespace qmx
