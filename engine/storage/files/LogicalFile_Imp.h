// qmx::LogicalFile_Imp: the logical file over any qmx::I_File, and the base of the
// lock, bit, paged and segment files.
//
// The byte-swap flag is decided by each Create and Open: a file embedded in a volume
// (qmx::I_File_Embedded with a volume) swaps when the volume's byte order is not the
// machine's; any other file never swaps. The iterator is made at its first use: a
// database makes a logical file for each of its columns and indexes when it opens,
// and a session reads few of them. Errors of the file and the iterator pass through
// unchanged.
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

class String;

class LogicalFile_Imp : public I_LogicalFile
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // FillBy writes at most this many bytes at a time.
    static constexpr uint32_t kFillChunk = 4096;

    // `iteratorKind` goes to qmx::MakeNewFileIterator (1: read-write). A null file, or
    // a kind that gives no iterator, throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (a kind that every file serves is not tried before its first use).
    LogicalFile_Imp(const smart_ptr<I_File>& file, uint32_t iteratorKind);
    ~LogicalFile_Imp() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    uint64_t get_Size() const override { return mFile->get_Size(); }
    void Create() override;
    void Open() override;
    // Flushes the iterator, detaches it from the file, then closes the file.
    void Close() override;
    void Flush() override { Iterator().Flush(); }
    void ThrowOut() override { mFile->ThrowOut(); }

    uint64_t get_Length() const override { return mFile->get_Length(); }
    // The iterator hears of the new length before the file changes.
    void put_Length(uint64_t length, bool apply) override;
    uint64_t get_Pos() const override { return Iterator().get_Pos(); }
    void put_Pos(uint64_t position) override { Iterator().put_Pos(position); }
    bool get_EOF() const override { return Iterator().get_EOF(); }
    bool get_IsEmpty() const override { return mFile->get_IsEmpty(); }
    smart_ptr<I_File> get_FileStorage() const override { return mFile; }
    // The file holds what no file written by the engine holds (damaged, or another
    // database's): xOSFileError ERR_OS_FILE_DAMAGED with the path of the volume's file
    // (of the file's own location when it is no embedded file) and `what` is wrong,
    // led by the embedded file's number.
    [[noreturn]] void ThrowDamaged(const String& what) const;
    smart_ptr<I_FileIterator> get_FileIterator() const override { return smart_ptr<I_FileIterator>(&Iterator()); }
    bool get_NeedByteSwap() const override { return mNeedSwap; }

    uint32_t Read(char* buffer, uint32_t count) override { return Iterator().Read(buffer, count); }
    uint32_t Read(char* buffer, uint64_t position, uint32_t count) override;
    void Prefetch(const uint64_t* positions, uint32_t count) override;
    uint32_t Write(const char* buffer, uint32_t count) override { return Iterator().Write(buffer, count); }
    uint32_t Write(const char* buffer, uint64_t position, uint32_t count) override;
    void FillBy(uint64_t position, uint32_t count, uint8_t value) override;

    int8_t Read_char() override;
    uint8_t Read_uchar() override;
    int16_t Read_short() override;
    uint16_t Read_ushort() override;
    int32_t Read_long() override;
    uint32_t Read_ulong() override;
    int64_t Read_llong() override;
    uint64_t Read_ullong() override;
    float Read_float() override;
    double Read_double() override;

    void Write_char(int8_t value) override;
    void Write_uchar(uint8_t value) override;
    void Write_short(int16_t value) override;
    void Write_ushort(uint16_t value) override;
    void Write_long(int32_t value) override;
    void Write_ulong(uint32_t value) override;
    void Write_llong(int64_t value) override;
    void Write_ullong(uint64_t value) override;
    void Write_float(float value) override;
    void Write_double(double value) override;

    void put_FileIterator(const smart_ptr<I_FileIterator>& iterator) { mIterator = iterator; }

private:
    I_FileIterator& Iterator() const
    {
        if (!mIterator)
            MakeIterator();
        return *mIterator;
    }
    void MakeIterator() const;
    // The volume's answer when the file is embedded in a volume; unchanged otherwise.
    void DecideByteSwap();
    template <class T> T ReadValue();
    template <class T> void WriteValue(T value);

    smart_ptr<I_File> mFile;
    bool mNeedSwap = false;
    uint32_t mIteratorKind;
    // Null until the first use.
    mutable smart_ptr<I_FileIterator> mIterator;
};

} // namespace qmx

// A new logical file (reference count 0) over `file` with an iterator of `iteratorKind`;
// null when `file` is null.
extern "C" qmx::I_LogicalFile* CreateLogicalFile(qmx::I_File* file, uint32_t iteratorKind);
