// qmx::I_Encryptable: an object whose data, and separately its structure, can be
// encrypted with an EncryptionKey: a database, its tables and its fields, which
// all answer interface id 502. Slot order fixed after the five of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Encryptable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Encryptable;

    virtual bool get_IsEncrypted() const = 0;
    virtual bool get_IsStructureEncrypted() const = 0;
    // The key with which encrypted data is read from now on.
    virtual void UseEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    virtual bool RequiresEncryptionKey() const = 0;
    virtual bool CanBeEncrypted() const = 0;
    virtual void Encrypt(smart_ptr<EncryptionKey> key) = 0;
    virtual void Decrypt(smart_ptr<EncryptionKey> key) = 0;
    virtual void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) = 0;
    // Throws when the key is not the one the data was encrypted with.
    virtual void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const = 0;
    virtual void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    virtual void EncryptStructure(smart_ptr<EncryptionKey> key) = 0;
    virtual void DecryptStructure(smart_ptr<EncryptionKey> key) = 0;
    virtual void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) = 0;
    virtual void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const = 0;
    // The objects encrypted together with this one (a table's fields, for instance).
    virtual uint32_t RegisterChildObject(I_Encryptable* child) = 0;
    virtual uint32_t UnRegisterChildObject(I_Encryptable* child) = 0;
};

} // namespace qmx
