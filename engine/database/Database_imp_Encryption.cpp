// The database's keys: the data pair it hands down to its tables, checked against
// the catalogue while it opens, and the structure pair of its two catalogue tables,
// recorded in the database header.
#include "engine/database/Database_imp.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/storage/crypto/Encryptor.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/I_VolumeHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrNotEncrypted = 0x61501;       // ERR_ENCRYPTION_NOT_ENCRYPTED
constexpr uint32_t kErrWrongEncryptionKey = 0x61502; // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY

// Whether both encryptors give the same whole example text.
bool SameExample(const I_Encryptor* a, const I_Encryptor* b)
{
    const char* first = a ? a->GetExampleString() : nullptr;
    const char* second = b ? b->GetExampleString() : nullptr;
    return first && second && std::strcmp(first, second) == 0;
}

} // namespace

// ---- Data ----

void Database_imp::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
    CreateEncryptorsFromKey(KeyOrNone(key), encryptor, decryptor);
    StoreEncryptionAttributes(encryptor, decryptor);
}

void Database_imp::ProcessEncryptedProperty()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self = AsSchemaStorable();
    if (schema->GetPropertyAsLong(self, kSysItem_DbIsEncrypted, nullptr) != 0)
    {
        const String text = schema->GetProperty(self, kSysItem_DbEncryptedExample, nullptr);
        put_EncryptionRoot(true);
        if (!KeyCheckTextFits(text, true, get_Encryptor().get()))
            throw xEncryptionError(kErrWrongEncryptionKey);
        MarkKeyChecked();
    }
    else if (get_IsEncrypted())
    {
        throw xEncryptionError(kErrNotEncrypted);
    }
}

void Database_imp::ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey)
{
    if (KeyOrNone(oldKey) || KeyOrNone(newKey))
        RefuseUnlessOpen();
    Encryptable_Imp::ChangeEncryptionKey(oldKey, newKey);
}

void Database_imp::TakeOverEncryption(Database_imp& source)
{
    RefuseUnlessOpen();
    if (source.get_EncryptionRoot() && source.get_IsEncrypted())
        ApplyEncryptionAttributes(static_cast<I_EncryptableEx*>(&source));
    if (source.get_IsStructureEncrypted())
    {
        RewriteStructure(source.mStructureEncryptor, source.mStructureDecryptor);
        RecordStructureCiphers();
    }
}

// ---- Structure ----

void Database_imp::EncryptStructure(smart_ptr<EncryptionKey> key)
{
    ChangeStructureEncryptionKey(nullptr, key);
}

void Database_imp::DecryptStructure(smart_ptr<EncryptionKey> key)
{
    ChangeStructureEncryptionKey(key, nullptr);
}

void Database_imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey)
{
    oldKey = KeyOrNone(oldKey);
    newKey = KeyOrNone(newKey);
    if (!oldKey && !newKey)
        return;
    RefuseUnlessOpen();
    if (get_IsStructureEncrypted())
    {
        const smart_ptr<I_Encryptor> candidate =
            oldKey ? CreateEncryptor(kEncryptorBlowfish, oldKey, I_Encryptor::kEncrypt) : nullptr;
        if (!SameExample(candidate.get(), mStructureEncryptor.get()))
            throw xEncryptionError(kErrWrongEncryptionKey);
    }
    if (get_IsStructureEncrypted() || newKey)
    {
        // One pass from the old pair to the new one: a re-keyed structure is never
        // left plain in between.
        smart_ptr<I_Encryptor> encryptor;
        smart_ptr<I_Encryptor> decryptor;
        CreateEncryptorsFromKey(newKey, encryptor, decryptor);
        RewriteStructure(encryptor, decryptor);
    }
    RecordStructureCiphers();
}

void Database_imp::RecordStructureCiphers()
{
    WriteStructureHeader();
    // The tables' data is under the new pair already; they and their fields take the
    // new decryptor without a second rewrite.
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->KeepEncryptionAttributes(mStructureEncryptor, mStructureDecryptor);
    // The header and the rewritten catalogue reach the files together: a header that
    // names a key the catalogue is not under would make the database unreadable.
    Flush();
}

void Database_imp::RewriteStructure(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    for (const char* name : {"sysItemDescription", "sysItem"})
    {
        const smart_ptr<I_Table> table = get_Table(String(name));
        if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(table.get()))
            ciphers->SetEncryptionAttributes(encryptor, mStructureDecryptor);
    }
    mStructureEncryptor = encryptor;
    mStructureDecryptor = decryptor;
}

void Database_imp::WriteStructureHeader()
{
    DatabaseHeader& header = mStorage->get_Header();
    if (get_IsStructureEncrypted())
    {
        const String text = KeyCheckTextOf(mStructureEncryptor.get());
        const std::string bytes(mStructureEncryptor->GetExampleString(), static_cast<size_t>(text.length()));
        header.put_IsStructureEncrypted(1);
        header.put_EncryptionString(bytes.c_str(), static_cast<uint16_t>(bytes.size()));
    }
    else
    {
        header.put_IsStructureEncrypted(0);
        header.put_EncryptionString("", 0);
    }
    if (const smart_ptr<I_Volume> volume = mStorage->get_Volume(0, false))
        volume->get_Header()->Write();
}

void Database_imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const
{
    key = KeyOrNone(key);
    if (!get_IsStructureEncrypted())
    {
        if (key)
            throw xEncryptionError(kErrNotEncrypted);
        return;
    }
    if (!key)
        RefuseMissingKey();
    const smart_ptr<I_Encryptor> candidate = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    if (!KeyCheckTextFits(KeyCheckTextOf(mStructureEncryptor.get()), true, candidate.get()))
        throw xEncryptionError(kErrWrongEncryptionKey);
}

} // namespace qmx
