#include "engine/schema/catalogue/CatalogueFields.h"

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/fields/FieldInstanceFactories.h"
#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint16_t kFlagIndexed = 2;

} // namespace

smart_ptr<I_TableEx> CreateCatalogueTable(I_DatabaseEx* database, const char* name)
{
    I_DatabaseObjects* owner = dynamic_cast<I_DatabaseObjects*>(database);
    if (!owner)
        throw xInternalError(kErrInternalError, "CreateSchema: the database cannot hold system tables");
    return owner->CreateTableInstance(String(name), kTblSystem, kStorage_Default, 1);
}

I_FieldEx* AsCatalogueField(const smart_ptr<I_Field>& field)
{
    return static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
}

smart_ptr<I_Field> CreateRecordPointerField(const smart_ptr<I_Table>& table, const String& name,
                                            const smart_ptr<I_Table>& target, EOnDeletion rule)
{
    return CreateObjectPtrInstance(table, name, target, rule, kFlagIndexed);
}

void KeepCatalogueCiphers(I_TableEx& table, std::initializer_list<I_FieldEx*> fields,
                          const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(&table))
        ciphers->KeepEncryptionAttributes(encryptor, decryptor);
    for (I_FieldEx* field : fields)
        if (Field_Imp* part = dynamic_cast<Field_Imp*>(field))
            part->PropagateEncryptionAttributes();
}

void SetCatalogueCiphers(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                         const smart_ptr<I_Encryptor>& decryptor)
{
    if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(&table))
        ciphers->SetEncryptionAttributes(encryptor, decryptor);
}

} // namespace qmx
