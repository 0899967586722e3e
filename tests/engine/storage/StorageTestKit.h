// Doubles of the storage tests: an in-memory file that records its writes and can
// fail its reads, the same file seen as an embedded file of a stand-in volume (for
// encryption and byte order), and a page byte swapper that reverses every 32-bit
// word and records the pages it was given.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/File_RAM.h"
#include "base/io/I_Location.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/I_Page_ByteSwapper.h"
#include "engine/storage/volumes/I_SegmentMap.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"

namespace qmx
{
namespace test
{

struct WriteCall
{
    uint64_t position;
    uint32_t count;
    bool operator==(const WriteCall& other) const { return position == other.position && count == other.count; }
};

inline std::ostream& operator<<(std::ostream& out, const WriteCall& call)
{
    return out << "{" << call.position << ", " << call.count << "}";
}

// The doubles below override none of AddRef and Release of File_RAM: GCC 12 at -O2
// turns a call of File_RAM::AddRef into unreachable code in a unit where a class
// derived from File_RAM overrides AddRef.
class RecordingFile : public File_RAM
{
public:
    // Makes the file anew and fills it with `bytes`; the writes of the filling are
    // forgotten.
    void Fill(const std::string& bytes)
    {
        Close();
        Create();
        if (!bytes.empty())
            File::Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        writes.clear();
    }

    std::string Bytes(uint64_t position, uint32_t count)
    {
        std::string bytes(count, '\0');
        File::Read(&bytes[0], position, count);
        return bytes;
    }

    std::vector<WriteCall> writes;
    bool failReads = false;

protected:
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override
    {
        if (failReads)
            throw xOSFileError(5u);
        return File_RAM::DoRead(buffer, position, count);
    }
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override
    {
        writes.push_back({position, count});
        return File_RAM::DoWrite(buffer, position, count);
    }
};

// Enough of a volume for the page cache: the header that says the byte order.
class FakeVolume : public I_Volume
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FakeVolume(bool bigEndian) : mHeader(new VolumeOnFileHeader(nullptr))
    {
        mHeader->OnCreate(0x8000, bigEndian);
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Volume, OffsetOf<I_Volume>(this)}, {0, 0}};
        return table;
    }

    smart_ptr<I_VolumeHeader> get_Header() const override { return smart_ptr<I_VolumeHeader>(mHeader.get()); }
    bool get_NeedSwap() const override { return mHeader->get_NeedSwap(); }

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    smart_ptr<I_Location> get_Location() const override { return nullptr; }
    void put_Location(const smart_ptr<I_Location>&) override {}
    uint32_t get_SegmentSize() const override { return 0x8000; }
    void put_SegmentSize(uint32_t) override {}
    void put_BigEndian(bool) override {}
    uint32_t get_SegmentCount() const override { return 0; }
    smart_ptr<I_SegmentMap> get_SegmentMap() const override { return nullptr; }
    bool get_ZeroAllocated() const override { return true; }
    void put_ZeroAllocated(bool) override {}
    bool get_ZeroDeleted() const override { return false; }
    void put_ZeroDeleted(bool) override {}
    uint32_t get_FileCount() const override { return 0; }
    smart_ptr<I_File_Embedded> get_File(uint32_t) const override { return nullptr; }
    uint16_t get_VolumeKind() const override { return 1; }
    uint32_t get_MacCreator() const override { return 0; }
    uint32_t get_MacType() const override { return 0; }
    void put_MacCreator(uint32_t) override {}
    void put_MacType(uint32_t) override {}
    void Compact() override {}
    void Defragment() override {}
    bool Diagnose(String*, uint32_t*, uint32_t*) override { return true; }
    bool Diagnose(const smart_ptr<I_OStream>&, EVerboseLevel) override { return true; }
    void Repair() override {}
    smart_ptr<I_File> MakeEmbeddedFile(uint64_t) override { return nullptr; }
    void CreateFile(I_File_Embedded*) override {}
    void ThrowOutFile(I_File_Embedded*, EZeroInfo) override {}
    void SetFileLength(I_File_Embedded*, uint64_t, EZeroInfo, EZeroInfo) override {}
    uint32_t ReadFile(I_File_Embedded*, char*, uint64_t, uint32_t) override { return 0; }
    uint32_t WriteFile(I_File_Embedded*, const char*, uint64_t, uint32_t) override { return 0; }
    void FlushFile(I_File_Embedded*) override {}
    void ForEachEmbeddedFile(EmbeddedFileFunction) override {}
    void DumpEmbeddedFiles(const smart_ptr<I_OStream>&) override {}

private:
    smart_ptr<VolumeOnFileHeader> mHeader;
};

// A recording RAM file that answers as an embedded file of `volume`, with ciphers.
// Its embedded-file side is a part object that shares the file's count.
class FakeEmbeddedFile : public RecordingFile
{
public:
    explicit FakeEmbeddedFile(const smart_ptr<I_Volume>& volume) : mEmbedded(this, volume) {}

    void* QueryInterface(uint32_t id) const override
    {
        return id == IID_I_File_Embedded ? static_cast<I_File_Embedded*>(&mEmbedded) : File_RAM::QueryInterface(id);
    }

    smart_ptr<I_Encryptor> GetEncryptor(I_Encryptor::EDirection direction) const
    {
        return mEmbedded.GetEncryptor(direction);
    }
    void SetEncryptor(const smart_ptr<I_Encryptor>& encryptor, I_Encryptor::EDirection direction)
    {
        mEmbedded.SetEncryptor(encryptor, direction);
    }

private:
    class EmbeddedPart : public I_File_Embedded
    {
    public:
        EmbeddedPart(FakeEmbeddedFile* owner, const smart_ptr<I_Volume>& volume) : mOwner(owner), mVolume(volume) {}

        int32_t AddRef() const override { return mOwner->AddRef(); }
        int32_t Release() const override { return mOwner->Release(); }
        void* QueryInterface(uint32_t id) const override { return mOwner->QueryInterface(id); }

        smart_ptr<I_Volume> get_Volume() const override { return mVolume; }
        uint64_t get_NumericName() const override { return 1; }
        bool put_NumericName(uint64_t) override { return false; }
        FileRecord* get_FileRecord() override { return nullptr; }
        uint32_t get_FileRef() const override { return 0; }
        void put_FileRef(uint32_t) override {}
        RBTree_Node* get_HeadNode() const override { return nullptr; }
        void put_HeadNode(RBTree_Node*) override {}
        bool get_EncryptionAttributesApplied() const override { return true; }
        void put_EncryptionAttributesApplied(bool) override {}
        void GetLastUsedSegment(uint32_t& fileSegment, uint32_t& volumeSegment) const override
        {
            fileSegment = 0;
            volumeSegment = 0;
        }
        void SetLastUsedSegment(uint32_t, uint32_t) override {}
        smart_ptr<I_Encryptor> GetEncryptor(I_Encryptor::EDirection direction) const override
        {
            if (direction == I_Encryptor::kEncrypt)
                return mEncryptor;
            return direction == I_Encryptor::kDecrypt ? mDecryptor : nullptr;
        }
        void SetEncryptor(const smart_ptr<I_Encryptor>& encryptor, I_Encryptor::EDirection direction) override
        {
            (direction == I_Encryptor::kEncrypt ? mEncryptor : mDecryptor) = encryptor;
        }
        void ApplyEncryptionAttributes() override {}
        void OnCloseVolume() override {}
        void OnDestroyVolume() override {}

    private:
        FakeEmbeddedFile* mOwner;
        smart_ptr<I_Volume> mVolume;
        smart_ptr<I_Encryptor> mEncryptor;
        smart_ptr<I_Encryptor> mDecryptor;
    };

    mutable EmbeddedPart mEmbedded;
};

// Reverses the byte order of every 32-bit word of the page.
class WordSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Page_ByteSwapper, OffsetOf<I_Page_ByteSwapper>(this)}, {0, 0}};
        return table;
    }

    void put_Page(Page*) override {}
    void SwapFromNative(const CachePtr<char>& page) override
    {
        fromNative.push_back(page.begin());
        Swap(page);
    }
    void SwapToNative(const CachePtr<char>& page) override
    {
        toNative.push_back(page.begin());
        Swap(page);
    }

    static void Swap(const CachePtr<char>& page)
    {
        for (char* word = page.begin(); word + 4 <= page.end(); word += 4)
        {
            std::swap(word[0], word[3]);
            std::swap(word[1], word[2]);
        }
    }

    std::vector<const char*> fromNative;
    std::vector<const char*> toNative;
};

// `count` bytes that differ from their neighbours and from zero.
inline std::string Pattern(uint32_t count, uint32_t seed = 1)
{
    std::string bytes(count, '\0');
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) % 251 + 1);
    return bytes;
}

// The iterators on the page, from the head of its list; the walk checks that the
// back links mirror the forward ones.
inline std::vector<FileIterator_Cached_Base*> IteratorsOn(const PageHeader* page)
{
    std::vector<FileIterator_Cached_Base*> iterators;
    const PageIteratorLink* previous = nullptr;
    for (const PageIteratorLink* link = page->iterators; link; link = link->next)
    {
        EXPECT_EQ(previous, link->prev);
        iterators.push_back(link->iterator);
        previous = link;
    }
    return iterators;
}

// The code of the xException that `action` throws, 0 when it throws none.
inline uint32_t ErrorCodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

} // namespace test
} // namespace qmx
