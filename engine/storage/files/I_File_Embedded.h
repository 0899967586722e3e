// The side of an embedded file that its volume, the segment map, the files table
// and the page cache reach: identity, files-table record, loaded segment tree,
// last-used segment and ciphers.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/crypto/I_Encryptor.h"

namespace qmx
{

class I_Volume;
class RBTree_Node;
struct FileRecord;

class I_File_Embedded : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_File_Embedded;

    // Null once the file has been detached from its volume.
    virtual smart_ptr<I_Volume> get_Volume() const = 0;

    // Bits 0-31 a number, 32-47 the kind, 48-63 a qualifier; never 0 for a real file.
    virtual uint64_t get_NumericName() const = 0;
    virtual bool put_NumericName(uint64_t name) = 0;

    // The file's files-table record, held in machine order and changed in place.
    virtual FileRecord* get_FileRecord() = 0;

    // Position of the record in the files table; 0xFFFFFFFF while unknown.
    virtual uint32_t get_FileRef() const = 0;
    virtual void put_FileRef(uint32_t index) = 0;

    // Root of the loaded segment tree, owned by the file; null while not loaded.
    virtual RBTree_Node* get_HeadNode() const = 0;
    virtual void put_HeadNode(RBTree_Node* node) = 0;

    virtual bool get_EncryptionAttributesApplied() const = 0;
    virtual void put_EncryptionAttributesApplied(bool applied) = 0;

    virtual void GetLastUsedSegment(uint32_t& fileSegment, uint32_t& volumeSegment) const = 0;
    virtual void SetLastUsedSegment(uint32_t fileSegment, uint32_t volumeSegment) = 0;

    // The encryptor for kEncrypt, the decryptor for kDecrypt; null for any other
    // direction and when the file is not encrypted.
    virtual smart_ptr<I_Encryptor> GetEncryptor(I_Encryptor::EDirection direction) const = 0;
    virtual void SetEncryptor(const smart_ptr<I_Encryptor>& encryptor, I_Encryptor::EDirection direction) = 0;
    virtual void ApplyEncryptionAttributes() = 0;

    virtual void OnCloseVolume() = 0;
    virtual void OnDestroyVolume() = 0;
};

} // namespace qmx
