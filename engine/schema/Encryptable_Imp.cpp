#include "engine/schema/Encryptable_Imp.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "base/object/InterfaceIds.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/storage/crypto/Encryptor.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;        // ERR_INTERNAL_ERROR
constexpr uint32_t kErrWrongEncryptionKey = 0x61502;   // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
constexpr uint32_t kErrNotRootObject = 0x61504;        // ERR_ENCRYPTION_NOT_ROOT_OBJECT

[[noreturn]] void NotYet(const char* operation)
{
    throw xInternalError(kErrInternalError, operation);
}

// An empty key-check text accepts any pair; otherwise the first GetExampleLength
// characters of the encryptor's example text must equal it.
bool MatchesKeyCheckText(const String& text, const I_Encryptor* encryptor)
{
    if (text.isEmpty())
        return true;
    if (!encryptor || !encryptor->GetExampleString())
        return false;
    const uint32_t length = encryptor->GetExampleLength();
    const char* example = encryptor->GetExampleString();
    if (static_cast<uint32_t>(text.length()) != length || std::strlen(example) < length)
        return false;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (text[static_cast<int32_t>(i)] != static_cast<UChar>(static_cast<unsigned char>(example[i])))
            return false;
    }
    return true;
}

} // namespace

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    if (key && !mIsRoot)
        throw xEncryptionError(kErrNotRootObject);
    mEncryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt) : nullptr;
    mDecryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt) : nullptr;
    String stored;
    I_SchemaStorable* self = static_cast<I_SchemaStorable*>(QueryInterface(IID_I_SchemaStorable));
    if (const smart_ptr<I_Schema> schema = self ? self->get_Schema() : smart_ptr<I_Schema>())
        stored = schema->GetProperty(smart_ptr<I_SchemaStorable>(self),
                                     static_cast<SysItemKind>(ItemKindFromCode(kItemEncryptedExample)), nullptr);
    if (!MatchesKeyCheckText(stored, mEncryptor.get()))
    {
        mEncryptor = nullptr;
        mDecryptor = nullptr;
        throw xEncryptionError(kErrWrongEncryptionKey);
    }
    mKeyCheckPending = false;
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::WriteEncryptionSchemaEntries(const smart_ptr<I_SchemaStorable>& object) const
{
    const smart_ptr<I_Schema> schema = object ? object->get_Schema() : smart_ptr<I_Schema>();
    if (!schema)
        return;
    schema->SetProperty(object, static_cast<SysItemKind>(ItemKindFromCode(kItemIsEncrypted)), mIsRoot ? 1 : 0);
    if (mIsRoot && mEncryptor && mEncryptor->GetExampleString())
        schema->SetProperty(object, static_cast<SysItemKind>(ItemKindFromCode(kItemEncryptedExample)),
                            String().setTo(mEncryptor->GetExampleString(),
                                           static_cast<int32_t>(mEncryptor->GetExampleLength())));
}

void Encryptable_Imp::Encrypt(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::Encrypt");
}

void Encryptable_Imp::Decrypt(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::Decrypt");
}

void Encryptable_Imp::ChangeEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::ChangeEncryptionKey");
}

void Encryptable_Imp::VerifyEncryptionKey(smart_ptr<EncryptionKey>) const
{
    NotYet("Encryptable_Imp::VerifyEncryptionKey");
}

void Encryptable_Imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::UseStructureEncryptionKey");
}

void Encryptable_Imp::EncryptStructure(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::EncryptStructure");
}

void Encryptable_Imp::DecryptStructure(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::DecryptStructure");
}

void Encryptable_Imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::ChangeStructureEncryptionKey");
}

void Encryptable_Imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) const
{
    NotYet("Encryptable_Imp::VerifyStructureEncryptionKey");
}

uint32_t Encryptable_Imp::RegisterChildObject(I_Encryptable*)
{
    NotYet("Encryptable_Imp::RegisterChildObject");
}

uint32_t Encryptable_Imp::UnRegisterChildObject(I_Encryptable*)
{
    NotYet("Encryptable_Imp::UnRegisterChildObject");
}

void Encryptable_Imp::ApplyEncryptionAttributes()
{
    NotYet("Encryptable_Imp::ApplyEncryptionAttributes");
}

void Encryptable_Imp::PropagateEncryptionAttributes()
{
    NotYet("Encryptable_Imp::PropagateEncryptionAttributes");
}

int32_t Encryptable_Imp::ItemKindFromCode(ItemCode) const
{
    NotYet("Encryptable_Imp::ItemKindFromCode");
}

void Encryptable_Imp::SetEncryptionAttributes(const smart_ptr<I_Encryptor>&, const smart_ptr<I_Encryptor>&)
{
    NotYet("Encryptable_Imp::SetEncryptionAttributes");
}

void Encryptable_Imp::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                               const smart_ptr<I_Encryptor>& decryptor)
{
    mEncryptor = encryptor;
    mDecryptor = decryptor;
}

void Encryptable_Imp::CheckEncryptionKey_() const
{
    if (mKeyCheckPending && mEncryptor)
        throw xInternalError(kErrWrongEncryptionKey);
}

} // namespace qmx
