// qmx::Encryptable_Imp: the encryption side of a database, a table or a field: the
// pair of ciphers its data goes through, whether it is an encryption root (its own
// key) and whether the key of an encrypted object still has to be verified.
//
// The state, the key an encrypted object is given before use and the key check
// before a write are here so far; the operations that encrypt, decrypt or change
// keys throw xInternalError ERR_INTERNAL_ERROR.
#pragma once

#include <cstdint>

#include "base/object/I_Encryptable.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/crypto/I_Encryptor.h"

namespace qmx
{

class I_SchemaStorable;

class Encryptable_Imp : public I_Encryptable
{
public:
    // The catalogue items of an encrypted object, by code.
    enum ItemCode : uint32_t
    {
        kItemIsEncrypted = 0,
        kItemEncryptedExample = 1
    };

    bool get_IsEncrypted() const override { return mEncryptor != nullptr; }
    bool get_IsStructureEncrypted() const override { return false; }
    // Takes the key of an encrypted object. A non-null key on an object that is not a
    // root throws xEncryptionError ERR_ENCRYPTION_NOT_ROOT_OBJECT (0x61504). The pair
    // made from the key (none without one) must reproduce the key-check text stored
    // under the object's code-1 item, when one is stored; otherwise both ciphers are
    // dropped, the check stays pending and xEncryptionError
    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502) is thrown. An accepted key ends
    // the pending check and the pair goes on to the children.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // True for an encryption root: it was encrypted with a key of its own.
    bool RequiresEncryptionKey() const override { return mIsRoot; }
    bool CanBeEncrypted() const override { return true; }
    void Encrypt(smart_ptr<EncryptionKey> key) override;
    void Decrypt(smart_ptr<EncryptionKey> key) override;
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    void EncryptStructure(smart_ptr<EncryptionKey> key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> key) override;
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    uint32_t RegisterChildObject(I_Encryptable* child) override;
    uint32_t UnRegisterChildObject(I_Encryptable* child) override;

    // Takes the pair (counted) without applying it to the object's files.
    virtual void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                          const smart_ptr<I_Encryptor>& decryptor);
    // Brings the object's files under its current pair.
    virtual void ApplyEncryptionAttributes();
    // Hands the pair on to the object's files and children.
    virtual void PropagateEncryptionAttributes();
    // The catalogue item kind of an item code.
    virtual int32_t ItemKindFromCode(ItemCode code) const;
    // Writes, through the object's catalogue, IsEncrypted (whether the object is an
    // encryption root) and, for a root with its pair, the key-check text.
    void WriteEncryptionSchemaEntries(const smart_ptr<I_SchemaStorable>& object) const;
    virtual void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                         const smart_ptr<I_Encryptor>& decryptor);

    // Throws ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502) while the key of an
    // encrypted object has not been verified; otherwise nothing. The check is
    // pending from construction until a key has been accepted.
    void CheckEncryptionKey_() const;

    const smart_ptr<I_Encryptor>& get_Encryptor() const { return mEncryptor; }
    const smart_ptr<I_Encryptor>& get_Decryptor() const { return mDecryptor; }

protected:
    // An object read from the catalogue as encrypted with a key of its own.
    void put_EncryptionRoot(bool root) { mIsRoot = root; }

private:
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mIsRoot = false;
    bool mKeyCheckPending = true;
};

} // namespace qmx
