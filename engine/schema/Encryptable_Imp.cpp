/*
 * Keeps a tree of objects on one cipher pair and moves their data between plain and encrypted, or
 * from one key to another. UseEncryptionKey only tests a key against the catalogue's text and
 * installs the pair, while ChangeEncryptionKey checks the old key, has the data rewritten and then
 * stores the new state. Two walks go down the children: Set/Apply rewrites data, Keep/Propagate
 * just replaces the pair. During a rewrite the encryptor is already the new one and the decryptor
 * still the old one, so the order in which the two members are assigned matters throughout.
 */
#include "engine/schema/Encryptable_Imp.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "base/object/InterfaceIds.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_ClientHandler.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/storage/crypto/Encryptor.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;          // ERR_INTERNAL_ERROR
constexpr uint32_t kErrNotEncrypted = 0x61501;           // ERR_ENCRYPTION_NOT_ENCRYPTED
constexpr uint32_t kErrWrongEncryptionKey = 0x61502;     // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
constexpr uint32_t kErrKeyOverridingNotAllowed = 0x61503; // ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED
constexpr uint32_t kErrNotRootObject = 0x61504;          // ERR_ENCRYPTION_NOT_ROOT_OBJECT

// Null for an object of another implementation; registering and removing both take null as nothing
// to do.
Encryptable_Imp* EngineEncryptable(I_Encryptable* object)
{
    return object ? dynamic_cast<Encryptable_Imp*>(object) : nullptr;
}

} // namespace

Encryptable_Imp::Encryptable_Imp() = default;

Encryptable_Imp::~Encryptable_Imp()
{
    // RemoveChild also resets mParent, and the children's links are cleared next, so a child that
    // outlives this object does not call into it from its own destructor.
    if (mParent)
        mParent->RemoveChild(this);
    ClearEncryptableChildArray();
}

// ---- Ciphers and key-check texts ----

smart_ptr<EncryptionKey> Encryptable_Imp::KeyOrNone(const smart_ptr<EncryptionKey>& key)
{
    return key && key->get_Length() != 0 ? key : smart_ptr<EncryptionKey>();
}

void Encryptable_Imp::CreateEncryptorsFromKey(const smart_ptr<EncryptionKey>& key, smart_ptr<I_Encryptor>& encryptor,
                                              smart_ptr<I_Encryptor>& decryptor)
{
    // Without a key both results are null, which is the plain state that get_IsEncrypted reports
    // as false.
    encryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt) : nullptr;
    decryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt) : nullptr;
}

String Encryptable_Imp::KeyCheckTextOf(const I_Encryptor* encryptor)
{
    const char* example = encryptor ? encryptor->GetExampleString() : nullptr;
    if (!example)
        return String();
    const size_t length = std::min<size_t>(encryptor->GetExampleLength(), std::strlen(example));
    return String().setTo(example, static_cast<int32_t>(length));
}

bool Encryptable_Imp::KeyCheckTextFits(const String& text, bool marked, const I_Encryptor* encryptor)
{
    // An emptied text of an object stored as encrypted would otherwise take any key
    // and let data be written under it.
    if (text.isEmpty())
        return !marked;
    // A stored text with no encryptor to match it is refused, so opening a stored encrypted root
    // without a key fails here.
    const char* example = encryptor ? encryptor->GetExampleString() : nullptr;
    if (!example)
        return false;
    const uint32_t length = encryptor->GetExampleLength();
    // Both length tests come before the loop, which indexes the two texts up to length - 1.
    if (static_cast<uint32_t>(text.length()) != length || std::strlen(example) < length)
        return false;
    for (uint32_t i = 0; i < length; ++i)
    {
        // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 compares as 0x00E9,
        // where a signed char widened directly would give 0xFFE9 and never match.
        if (text[static_cast<int32_t>(i)] != static_cast<UChar>(static_cast<unsigned char>(example[i])))
            return false;
    }
    return true;
}

void Encryptable_Imp::RefuseMissingKey()
{
    // The pause makes guessing keys slow.
    sleep(1);
    throw xEncryptionError(kErrWrongEncryptionKey);
}

smart_ptr<I_SchemaStorable> Encryptable_Imp::SelfStorable() const
{
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(QueryInterface(IID_I_SchemaStorable)));
}

// ---- Queries ----

bool Encryptable_Imp::CanBeEncrypted() const
{
    if (get_IsEncrypted())
        return mIsRoot;
    return !IsAnyChild_RequiresEncryptionKey();
}

bool Encryptable_Imp::IsAnyChild_RequiresEncryptionKey() const
{
    // ChildCount is 0 while mChildren is null, so the array is not touched before it exists.
    // Positions are 1-based. The object's own root flag takes no part in the answer.
    for (uint32_t i = 1; i <= ChildCount(); ++i)
    {
        const Encryptable_Imp* child = mChildren->get_ItemAt(i);
        if (child->RequiresEncryptionKey() || child->IsAnyChild_RequiresEncryptionKey())
            return true;
    }
    return false;
}

// ---- Children ----

smart_ptr<EncryptableChildArray> Encryptable_Imp::get_Childs() const
{
    if (!mChildren)
        mChildren = new EncryptableChildArray(10, false);
    return mChildren;
}

uint32_t Encryptable_Imp::RegisterChildObject(I_Encryptable* object)
{
    return RegisterChildObject(EngineEncryptable(object));
}

uint32_t Encryptable_Imp::RegisterChildObject(Encryptable_Imp* child)
{
    // FindIndex gives 0 for an object that is not listed; the count is tested first because
    // mChildren may still be null.
    if (child && child != this && (ChildCount() == 0 || mChildren->FindIndex(child) == 0))
    {
        // The old parent must let go before the new link is set, since its RemoveChild clears
        // child->mParent. No ciphers are handed over here: the child keeps its own pair until the
        // next walk reaches it.
        if (child->mParent)
            child->mParent->RemoveChild(child);
        get_Childs()->AddItem(child);
        child->mParent = this;
    }
    return ChildCount();
}

uint32_t Encryptable_Imp::UnRegisterChildObject(I_Encryptable* object)
{
    RemoveChild(EngineEncryptable(object));
    return ChildCount();
}

void Encryptable_Imp::RemoveChild(Encryptable_Imp* child)
{
    // Position 0 means not listed here, and then the child's mParent is left alone, as it may
    // point to another parent.
    if (const uint32_t position = child && ChildCount() > 0 ? mChildren->FindIndex(child) : 0)
    {
        mChildren->RemoveItemAt(position);
        child->mParent = nullptr;
    }
}

void Encryptable_Imp::ClearEncryptableChildArray()
{
    // The back links go first, because the list is the only way to reach the children.
    for (uint32_t i = 1; i <= ChildCount(); ++i)
        mChildren->get_ItemAt(i)->mParent = nullptr;
    if (mChildren)
        mChildren->SetItemsCount(0);
}

// ---- Handing ciphers down ----

void Encryptable_Imp::StoreEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                                const smart_ptr<I_Encryptor>& decryptor)
{
    mEncryptor = encryptor;
    mDecryptor = decryptor;
}

void Encryptable_Imp::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                               const smart_ptr<I_Encryptor>& decryptor)
{
    StoreEncryptionAttributes(encryptor, decryptor);
    PropagateEncryptionAttributes();
}

// Moving from key A to key B, this walk carries encryptor B with decryptor A, and a Keep walk then
// brings decryptor B. Encrypting plain data carries a null decryptor, decrypting a null encryptor.
void Encryptable_Imp::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                              const smart_ptr<I_Encryptor>& decryptor)
{
    StoreEncryptionAttributes(encryptor, decryptor);
    ApplyEncryptionAttributes();
}

// Rewrites nothing by itself and does nothing without children; the rewriting happens where a
// derived class overrides this or SetEncryptionAttributes.
void Encryptable_Imp::ApplyEncryptionAttributes()
{
    for (uint32_t i = 1; i <= ChildCount(); ++i)
        mChildren->get_ItemAt(i)->SetEncryptionAttributes(mEncryptor, mDecryptor);
}

void Encryptable_Imp::PropagateEncryptionAttributes()
{
    for (uint32_t i = 1; i <= ChildCount(); ++i)
        mChildren->get_ItemAt(i)->KeepEncryptionAttributes(mEncryptor, mDecryptor);
}

void Encryptable_Imp::ApplyEncryptionAttributes(I_EncryptableEx* source)
{
    if (!source)
        return;
    mEncryptor = source->get_Encryptor();
    mIsRoot = source->get_EncryptionRoot();
    if (!mEncryptor)
        return;
    // mDecryptor is still the old one here, so the children can read their present data; the
    // source's decryptor may replace it only after this walk.
    ApplyEncryptionAttributes();
    mDecryptor = source->get_Decryptor();
    PropagateEncryptionAttributes();
    WriteEncryptionSchemaEntries(SelfStorable());
}

int32_t Encryptable_Imp::ItemKindFromCode(ItemCode) const
{
    // Reached only for an object that has a catalogue, so a class whose objects are stored there
    // needs an override that maps both codes.
    throw xInternalError(kErrInternalError, "Invalid enum value specified in Encryptable_Imp::ItemKindFromCode()");
}

// ---- Keys of the object's data ----

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    key = KeyOrNone(key);
    // The root flag has to be set before the key is given. An object under an ancestor receives
    // its pair through KeepEncryptionAttributes instead.
    if (key && !mIsRoot)
        throw xEncryptionError(kErrNotRootObject);
    CreateEncryptorsFromKey(key, mEncryptor, mDecryptor);
    String stored;
    bool marked = false;
    const smart_ptr<I_SchemaStorable> self = SelfStorable();
    if (const smart_ptr<I_Schema> schema = self ? self->get_Schema() : smart_ptr<I_Schema>())
    {
        marked = schema->GetPropertyAsLong(self, static_cast<SysItemKind>(ItemKindFromCode(kItemIsEncrypted)),
                                           nullptr) != 0;
        stored = schema->GetProperty(self, static_cast<SysItemKind>(ItemKindFromCode(kItemEncryptedExample)), nullptr);
    }
    // For a plain object opened without a key the text is empty, the mark is 0 and both ciphers
    // are null; that fits, and the pending check ends.
    if (!KeyCheckTextFits(stored, marked, mEncryptor.get()))
    {
        mEncryptor = nullptr;
        mDecryptor = nullptr;
        throw xEncryptionError(kErrWrongEncryptionKey);
    }
    mKeyCheckPending = false;
    // The stored data is already under this key, so the children take the pair without a rewrite.
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const
{
    key = KeyOrNone(key);
    if (!get_IsEncrypted())
    {
        if (key)
            throw xEncryptionError(kErrNotEncrypted);
        return;
    }
    if (!key)
        RefuseMissingKey();
    const smart_ptr<I_Encryptor> candidate = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    // Passing true for the mark makes an empty text of the object's own encryptor refuse the key
    // instead of fitting any.
    if (!KeyCheckTextFits(KeyCheckTextOf(mEncryptor.get()), true, candidate.get()))
        throw xEncryptionError(kErrWrongEncryptionKey);
}

void Encryptable_Imp::Encrypt(smart_ptr<EncryptionKey> key)
{
    ChangeEncryptionKey(nullptr, key);
}

void Encryptable_Imp::Decrypt(smart_ptr<EncryptionKey> key)
{
    ChangeEncryptionKey(key, nullptr);
}

void Encryptable_Imp::ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey)
{
    oldKey = KeyOrNone(oldKey);
    newKey = KeyOrNone(newKey);
    if (!oldKey && !newKey)
        return;
    // Decrypting and re-keying need a root and its old key; only a first encryption takes the
    // other branch. Decrypt on a plain object that is no root ends in 0x61503, and Encrypt on an
    // encrypted root reaches VerifyEncryptionKey without an old key, which waits and throws
    // 0x61502.
    if (!newKey || get_IsEncrypted())
    {
        if (!mIsRoot)
            throw xEncryptionError(kErrKeyOverridingNotAllowed);
        VerifyEncryptionKey(oldKey);
    }
    else
    {
        if (oldKey)
            throw xEncryptionError(kErrWrongEncryptionKey);
        if (IsAnyChild_RequiresEncryptionKey())
            throw xEncryptionError(kErrKeyOverridingNotAllowed);
    }
    // The new pair is built in locals, so a failure to create it leaves the object's ciphers as
    // they were.
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
    CreateEncryptorsFromKey(newKey, encryptor, decryptor);
    ChangeCiphers(encryptor, decryptor, newKey != nullptr);
    mKeyCheckPending = false;
    // Comes last, so that the catalogue describes the new key only once the data is under it.
    WriteEncryptionSchemaEntries(SelfStorable());
}

void Encryptable_Imp::ChangeCiphers(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor,
                                    bool root)
{
    // Re-keying goes in one pass from the old pair to the new one: the data is never
    // left plain between two keys.
    const smart_ptr<I_Encryptor> previousEncryptor = mEncryptor;
    const smart_ptr<I_Encryptor> previousDecryptor = mDecryptor;
    const bool previousRoot = mIsRoot;
    mIsRoot = root;
    // Only the encryptor changes now. RewriteData hands mDecryptor to the children to read their
    // present data, so it must stay the old one until the rewrite is done.
    mEncryptor = encryptor;
    try
    {
        // The new decryptor goes along for the undo: data already rewritten can be read back only
        // with it.
        RewriteData(previousEncryptor, decryptor);
    }
    catch (...)
    {
        mEncryptor = previousEncryptor;
        mDecryptor = previousDecryptor;
        mIsRoot = previousRoot;
        throw;
    }
    mDecryptor = decryptor;
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::RewriteData(const smart_ptr<I_Encryptor>& previousEncryptor,
                                  const smart_ptr<I_Encryptor>& rollbackDecryptor)
{
    // An object without children (a field) holds the data itself.
    if (ChildCount() == 0)
    {
        ApplyEncryptionAttributes();
        return;
    }
    // Counts the children rewritten completely, so on a failure child done + 1 is the one that
    // threw. If the third of five fails, done is 2: children 1 and 2 are rewritten back, 1 to 3
    // receive the old pair, and 4 and 5 never left it.
    uint32_t done = 0;
    try
    {
        for (; done < ChildCount(); ++done)
            mChildren->get_ItemAt(done + 1)->SetEncryptionAttributes(mEncryptor, mDecryptor);
    }
    catch (...)
    {
        // Children rewritten so far go back under the old pair; the one that failed
        // keeps the old pair for what it did not rewrite. Errors of this undo cannot
        // replace the one being reported.
        for (uint32_t i = 1; i <= done + 1 && i <= ChildCount(); ++i)
        {
            Encryptable_Imp* child = mChildren->get_ItemAt(i);
            try
            {
                if (i <= done)
                    child->SetEncryptionAttributes(previousEncryptor, rollbackDecryptor);
                // The rewrite back leaves the child with the new decryptor; this returns the old
                // one, which mDecryptor still holds.
                child->KeepEncryptionAttributes(previousEncryptor, mDecryptor);
            }
            catch (...)
            {
            }
        }
        // Rethrows the error of the failed child, not one swallowed during the undo, and
        // ChangeCiphers then restores this object's own members.
        throw;
    }
}

void Encryptable_Imp::CheckEncryptionKeyNow() const
{
    if (gpCurrentClientHandler && mIsRoot)
    {
        // The pending flag is not changed on this path, so the handler is called again at each
        // later check of the root.
        gpCurrentClientHandler->OnCheckEncryptionKey(
            smart_ptr<I_Encryptable>(const_cast<I_Encryptable*>(static_cast<const I_Encryptable*>(this))));
        return;
    }
    if (!mKeyCheckPending)
        return;
    // A root without ciphers has not been given its key yet. The flag stays set when this throws,
    // so the next check refuses again.
    if (mIsRoot && !mEncryptor && !mDecryptor)
        throw xEncryptionError(kErrWrongEncryptionKey);
    mKeyCheckPending = false;
}

// ---- Catalogue ----

void Encryptable_Imp::WriteEncryptionSchemaEntries(const smart_ptr<I_SchemaStorable>& object) const
{
    const smart_ptr<I_Schema> schema = object ? object->get_Schema() : smart_ptr<I_Schema>();
    if (!schema)
        return;
    // An object encrypted under an ancestor is stored as 0 with an empty text, since its key is
    // checked at the root. Decrypting writes the same values and so removes the former key-check
    // text. UseEncryptionKey reads both items back.
    const bool encryptedRoot = mIsRoot && get_IsEncrypted();
    schema->SetProperty(object, static_cast<SysItemKind>(ItemKindFromCode(kItemIsEncrypted)), encryptedRoot ? 1 : 0);
    schema->SetProperty(object, static_cast<SysItemKind>(ItemKindFromCode(kItemEncryptedExample)),
                        encryptedRoot ? KeyCheckTextOf(mEncryptor.get()) : String());
}

} // namespace qmx
