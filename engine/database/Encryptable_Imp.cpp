/*
 * Answers key, structure, child and attribute operations by throwing xInternalError through one
 * helper, with the qualified name of the operation as its text. Those methods throw before they
 * read an argument or change a field, so a caller that catches the exception finds the object as
 * it was. The working part is a stored pair: KeepEncryptionAttributes fills it, and
 * CheckEncryptionKey_ tests its encryptor together with mKeyCheckPending.
 */
#include "engine/database/Encryptable_Imp.h"

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;        // ERR_INTERNAL_ERROR
constexpr uint32_t kErrWrongEncryptionKey = 0x61502;   // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY

// The noreturn attribute lets callers with a result type, such as RegisterChildObject and
// ItemKindFromCode, end without a return statement.
[[noreturn]] void NotYet(const char* operation)
{
    throw xInternalError(kErrInternalError, operation);
}

} // namespace

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey>)
{
    NotYet("Encryptable_Imp::UseEncryptionKey");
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

// Replaces both pointers, null included, and leaves mKeyCheckPending alone. Storing a null
// encryptor makes CheckEncryptionKey_ pass whatever the flag says.
void Encryptable_Imp::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                               const smart_ptr<I_Encryptor>& decryptor)
{
    mEncryptor = encryptor;
    mDecryptor = decryptor;
}

void Encryptable_Imp::CheckEncryptionKey_() const
{
    // Both conditions are needed: a pending check without an encryptor passes. The flag is not
    // cleared here, so repeated calls keep throwing until the flag or the encryptor changes.
    if (mKeyCheckPending && mEncryptor)
        throw xInternalError(kErrWrongEncryptionKey);
}

} // namespace qmx
