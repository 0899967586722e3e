// qmx::File_Embedded_OnFile: a file that lives inside a volume. To the engine it is
// an ordinary qmx::File that may carry a cached aspect and file iterators; its bytes
// are a chain of volume segments found through the segment map, its length and
// segment count are its record of the files table, and it is known inside the
// volume by a 64-bit numeric name (bits 0-31 a number, 32-47 the kind, 48-63 a
// qualifier; never 0).
//
// The object is in its volume's list of live embedded files from construction
// until the volume is destroyed, and then detached (no volume). The record is held
// in machine order and changed in place by the volume and the segment map; it stays
// in memory while the file is closed.
//
// A file of a cached volume gets its cached aspect (slot 0) when the slot is first
// asked for or filled: a database makes a file for each column and index when it
// opens, and a session reads few of them. Until then the file has no cached page.
//
// Encryption: the page cache takes the file's encryptor and decryptor for every
// page it takes and keeps plain pointers to them, so a cipher that SetEncryptor
// replaces is kept until no cached page of the file names it any more.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/io/File.h"
#include "base/text/String.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/FileRecord.h"

namespace qmx
{

class Cache;
class File_Aspect_Cached;
class VolumeOnFile;

// Set by the database while it reads its schema during a format conversion: an
// embedded file whose record is missing then opens without an error.
extern bool gReadingShemaNoExceptions;

class File_Embedded_OnFile : public I_File_Embedded, public File
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;

    // Registers the file in the volume's list (the volume is not counted).
    // `recordIndex` is kNoRecord when the caller does not know it. With a `cache`
    // the file carries a cached aspect on it.
    File_Embedded_OnFile(VolumeOnFile* volume, uint64_t numericName, uint32_t recordIndex, Cache* cache = nullptr);
    // Writes the dirty cached pages, or drops them with a warning when the volume
    // is gone, and detaches from the volume.
    ~File_Embedded_OnFile() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Volume> get_Volume() const override;
    uint64_t get_NumericName() const override { return mName; }
    // Renames a stored, closed file: false when it does not exist, when the files
    // table already holds the new name, or when the record cannot be written.
    bool put_NumericName(uint64_t name) override;
    FileRecord* get_FileRecord() override { return &mRecord; }
    uint32_t get_FileRef() const override { return mIndex; }
    void put_FileRef(uint32_t index) override { mIndex = index; }
    RBTree_Node* get_HeadNode() const override { return mHead; }
    // Does not delete the tree it replaces: the segment map moves nodes around.
    void put_HeadNode(RBTree_Node* node) override { mHead = node; }
    bool get_EncryptionAttributesApplied() const override { return mApplied; }
    void put_EncryptionAttributesApplied(bool applied) override { mApplied = applied; }
    void GetLastUsedSegment(uint32_t& fileSegment, uint32_t& volumeSegment) const override;
    void SetLastUsedSegment(uint32_t fileSegment, uint32_t volumeSegment) override;
    smart_ptr<I_Encryptor> GetEncryptor(I_Encryptor::EDirection direction) const override;
    // xInternalError ERR_INTERNAL_ERROR (0x99000) for a direction other than 0 and 1.
    // Clears the applied flag; pages taken afterwards carry the new cipher.
    void SetEncryptor(const smart_ptr<I_Encryptor>& encryptor, I_Encryptor::EDirection direction) override;
    // Rewrites every cached page of the file, loaded through the page's decryptor,
    // under the file's present ciphers. Nothing when already applied or when the
    // file has no cached aspect.
    void ApplyEncryptionAttributes() override;
    void OnCloseVolume() override;
    void OnDestroyVolume() override;

    // Slot 0 is given its cached aspect before it is read or filled, and removing
    // it drops the aspect to come.
    smart_ptr<I_Aspect> get_Aspect(uint16_t id) const override;
    void AddAspect(const smart_ptr<I_Aspect>& aspect) override;
    void RemoveAspect(uint16_t id) override;

    bool get_Exists() const override;
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override;
    void Flush() override;
    // The numeric name in hexadecimal.
    const String& get_Name() const override;
    // "Volume: ", the volume file's name, ": Embedded File: ", the hexadecimal name.
    const String& get_Path() const override;

protected:
    // Drops the cached pages, unwritten on the temporary volume, written otherwise.
    void DoClose() override;
    void DoCreate() override;
    uint64_t DoGetLengthOfClosed() const override;
    uint64_t DoGetLengthOfOpened() const override { return mRecord.length; }
    // ERR_OS_FILE_NOT_FOUND (0x59502) with the hexadecimal name on a file that has
    // no record (opened in schema-reading mode).
    void DoPutLength(uint64_t length) override;
    // xOSFileError ERR_OS_FILE_NOT_FOUND (0x59502) with the hexadecimal name when the
    // files table has no record of the name, outside schema-reading mode; the file
    // stays closed then.
    void DoOpen() override;
    void DoThrowOut() override;
    // xInternalError ERR_INTERNAL_EMBFILE_EOF (0x99518) with the decimal name when
    // the read passes the file's length.
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    // ERR_OS_FILE_NOT_FOUND like DoPutLength.
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

    // Drops the file's cached pages, writing the dirty ones first with `flush`.
    // Without a volume they are dropped unwritten, with a warning when dirty.
    void FreeCachedPages(bool flush);
    // Releases every replaced cipher that no cached page names any more.
    void ReleaseRetiredCiphers();
    // The cached aspect when it has been made, else null.
    smart_ptr<File_Aspect_Cached> MadeCachedAspect();
    void AttachCachedAspect() const;
    VolumeOnFile* RequireVolume() const;
    void CheckHasRecord() const;

    VolumeOnFile* mVolume;
    // The cache of the cached aspect still to be made; null once it is made, and for
    // a file without one.
    mutable Cache* mAspectCache;
    uint64_t mName;
    uint32_t mLastFileSegment = 0;
    uint32_t mLastVolumeSegment = 0;
    FileRecord mRecord{};
    uint32_t mIndex;
    bool mOpen = false;
    RBTree_Node* mHead = nullptr;
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    std::vector<smart_ptr<I_Encryptor>> mRetiredCiphers;
    bool mApplied = false;
    // The texts get_Name and get_Path answer, made when first asked: most files are
    // never asked, and a volume holds many.
    mutable std::optional<String> mNameText;
    mutable std::optional<String> mPathText;
};

} // namespace qmx
