// qmx::Encryptable_Imp: the encryption side of a database, a table or a field: the
// pair of ciphers its data goes through, whether it is an encryption root (its own
// key), whether the key of the object still has to be checked, and the children that
// share its pair (a database's tables, a table's fields).
//
// States of an object's data: plain (no pair, not a root), encrypted as a root (a
// pair made from its own key) or encrypted under an ancestor (the ancestor's pair,
// not a root). Roots never nest: a root cannot be made below or above another one.
//
// Children are listed by uncounted pointers. A child knows the parent that lists it
// and leaves the list when it goes away; a parent that goes away first forgets its
// children, so neither side is left with a dangling pointer.
//
// Keys never leave the object: only ciphers made from them and their key-check text
// (the first GetExampleLength characters of the encryptor's example text, 8 for
// Blowfish) are kept; the key bytes stay in the caller's qmx::EncryptionKey.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_ClientHandler.h"
#include "engine/storage/crypto/I_EncryptableEx.h"
#include "engine/storage/crypto/I_Encryptor.h"

namespace qmx
{

class I_SchemaStorable;

class Encryptable_Imp : public I_EncryptableEx
{
public:
    // The catalogue items of an encrypted object, by code.
    enum ItemCode : uint32_t
    {
        kItemIsEncrypted = 0,
        kItemEncryptedExample = 1
    };

    Encryptable_Imp();
    Encryptable_Imp(const Encryptable_Imp&) = delete;
    Encryptable_Imp& operator=(const Encryptable_Imp&) = delete;
    // Leaves the parent's list and detaches the children.
    ~Encryptable_Imp() override;

    // ---- I_Encryptable ----
    bool get_IsEncrypted() const override { return mEncryptor && mDecryptor; }
    bool get_IsStructureEncrypted() const override { return false; }
    // Takes the key of an encrypted object. A non-null key on an object that is not a
    // root throws xEncryptionError ERR_ENCRYPTION_NOT_ROOT_OBJECT (0x61504). The pair
    // made from the key (none without one) must reproduce the key-check text stored
    // under the object's code-1 item; an object stored as encrypted (code-0 item not
    // 0) whose text is empty accepts no key. A refused key drops both ciphers, the
    // check stays pending and xEncryptionError ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
    // (0x61502) is thrown. An accepted key ends the pending check and the pair goes
    // on to the children.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    bool RequiresEncryptionKey() const override { return mIsRoot; }
    // An encrypted object: whether it is a root; a plain one: true unless an object
    // below it is a root.
    bool CanBeEncrypted() const override;
    // ChangeEncryptionKey (no key, key) and ChangeEncryptionKey (key, no key).
    void Encrypt(smart_ptr<EncryptionKey> key) override;
    void Decrypt(smart_ptr<EncryptionKey> key) override;
    // Encrypts (no old key), decrypts (no new key) or re-keys the object's data; a key
    // of length 0 counts as none, and with neither key nothing happens. Refused with
    // xEncryptionError, before any data is rewritten: ERR_ENCRYPTION_KEY_OVERRIDING_
    // NOT_ALLOWED (0x61503) to decrypt or re-key an object that is not a root, or to
    // encrypt one below which a root exists; ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
    // (0x61502) for a wrong or missing old key, or an old key for a plain object.
    // The children's data is rewritten under the new pair; when one child fails, the
    // children already rewritten are brought back under the old pair and the error
    // passes on with the catalogue unchanged. Afterwards the check is no longer
    // pending and the new state is stored in the catalogue.
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    // Checks a key without changing anything. No key on a plain object passes; a key
    // on a plain object throws xEncryptionError ERR_ENCRYPTION_NOT_ENCRYPTED
    // (0x61501); no key on an encrypted object waits one second, then throws
    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502), as does a key whose key-check
    // text differs from the object's.
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    // Only a database has a structure: these do nothing here.
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey>) override {}
    void EncryptStructure(smart_ptr<EncryptionKey>) override {}
    void DecryptStructure(smart_ptr<EncryptionKey>) override {}
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override {}
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) const override {}
    // Both return the number of children afterwards. Registering an object listed
    // already changes nothing; one listed by another parent moves here. Objects that
    // are not engine encryptables are not listed.
    uint32_t RegisterChildObject(I_Encryptable* child) override;
    // The same for an object whose engine class the caller knows: no cast to find it.
    uint32_t RegisterChildObject(Encryptable_Imp* child);
    uint32_t UnRegisterChildObject(I_Encryptable* child) override;

    // ---- I_EncryptableEx ----
    bool get_EncryptionRoot() const override { return mIsRoot; }
    const smart_ptr<I_Encryptor>& get_Encryptor() const override { return mEncryptor; }
    const smart_ptr<I_Encryptor>& get_Decryptor() const override { return mDecryptor; }
    // Made on the first call: most objects (every field) never have a child.
    smart_ptr<EncryptableChildArray> get_Childs() const override;
    // The source's encryptor and root flag; without an encryptor that is all (the
    // decryptor stays). Otherwise the data is rewritten under the new encryptor, the
    // source's decryptor taken, the pair handed down and the state stored.
    void ApplyEncryptionAttributes(I_EncryptableEx* source) override;
    // When a client handler is installed, a root is handed to it and nothing else
    // happens. Otherwise, while the check is pending: a root without ciphers throws
    // xEncryptionError ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502) and stays
    // pending; anything else ends the pending check.
    void CheckEncryptionKey() override { CheckEncryptionKey_(); }

    // ---- Encryptable_Imp ----
    // Takes the pair (counted) and hands it down (PropagateEncryptionAttributes)
    // without touching data.
    virtual void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                          const smart_ptr<I_Encryptor>& decryptor);
    // Takes the pair, then ApplyEncryptionAttributes: the data is rewritten, read with
    // `decryptor` and written with `encryptor`.
    virtual void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                         const smart_ptr<I_Encryptor>& decryptor);
    // Each child, in list order, SetEncryptionAttributes with this object's pair.
    virtual void ApplyEncryptionAttributes();
    // Each child, in list order, KeepEncryptionAttributes with this object's pair.
    virtual void PropagateEncryptionAttributes();
    // The catalogue item kind of an item code; any other code throws xInternalError
    // ERR_INTERNAL_ERROR (0x99000).
    virtual int32_t ItemKindFromCode(ItemCode code) const;

    // Writes, through the object's catalogue, the code-0 item (1 for an encrypted
    // root, else 0) and the code-1 item (the root's key-check text, else empty).
    void WriteEncryptionSchemaEntries(const smart_ptr<I_SchemaStorable>& object) const;
    // Forgets every child.
    void ClearEncryptableChildArray();
    // The check of CheckEncryptionKey, callable on a const object. Once the key was
    // checked, and without a client handler watching a root, it is one test: every
    // record change and field write passes here.
    void CheckEncryptionKey_() const
    {
        if (mKeyCheckPending || (mIsRoot && gpCurrentClientHandler))
            CheckEncryptionKeyNow();
    }

protected:
    // An object read from the catalogue as encrypted with a key of its own.
    void put_EncryptionRoot(bool root) { mIsRoot = root; }
    // The body of CheckEncryptionKey_ for a pending check or a watched root.
    void CheckEncryptionKeyNow() const;
    // Takes the pair, handing nothing down.
    void StoreEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
    // The key, or null for a key of length 0.
    static smart_ptr<EncryptionKey> KeyOrNone(const smart_ptr<EncryptionKey>& key);
    // The pair made from a key: Blowfish encryptor and decryptor, none without a key.
    static void CreateEncryptorsFromKey(const smart_ptr<EncryptionKey>& key, smart_ptr<I_Encryptor>& encryptor,
                                        smart_ptr<I_Encryptor>& decryptor);
    // Whether `text` is the key-check text of `encryptor` (its first GetExampleLength
    // characters as 8-bit characters). An empty text fits any pair unless `marked`
    // says that the object was stored as encrypted.
    static bool KeyCheckTextFits(const String& text, bool marked, const I_Encryptor* encryptor);
    // Waits one second, then throws ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY: an encrypted
    // object asked for without its key.
    [[noreturn]] static void RefuseMissingKey();
    // The first GetExampleLength characters of the encryptor's example text; empty
    // without an encryptor.
    static String KeyCheckTextOf(const I_Encryptor* encryptor);
    void MarkKeyChecked() { mKeyCheckPending = false; }

private:
    // The new pair and root flag, the data rewritten from the old pair to the new one
    // (see ChangeEncryptionKey); the object is as it was when this throws.
    void ChangeCiphers(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor, bool root);
    // The data of the object and its children, read with the current decryptor and
    // written with the current encryptor; children already rewritten when one fails
    // are rewritten back (read with `rollbackDecryptor`, written with
    // `previousEncryptor`) and keep their old pair.
    void RewriteData(const smart_ptr<I_Encryptor>& previousEncryptor,
                     const smart_ptr<I_Encryptor>& rollbackDecryptor);
    // Takes the child out of the list, when listed.
    void RemoveChild(Encryptable_Imp* child);
    // Depth first, children in list order: whether an object below this one is a root.
    bool IsAnyChild_RequiresEncryptionKey() const;
    // This object's catalogue side (1952), or null.
    smart_ptr<I_SchemaStorable> SelfStorable() const;
    uint32_t ChildCount() const { return mChildren ? mChildren->get_Count() : 0; }

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mIsRoot = false;
    mutable bool mKeyCheckPending = true;
    // Null until get_Childs makes it.
    mutable smart_ptr<EncryptableChildArray> mChildren;
    Encryptable_Imp* mParent = nullptr;
};

} // namespace qmx
