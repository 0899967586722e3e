// The encryption and maintenance side of qmx::Field_Imp: the pair of ciphers that the
// field's column file and index carry, the key of a field that is an encryption root
// of its own, and the field's section of a Diagnose report.
//
// The page cache enciphers a file's pages with the pair the embedded file holds; a
// file marked "applied" holds pages already under that pair, while applying re-reads
// every page with the file's old decryptor and writes it back under the new
// encryptor. RAM files are never enciphered.
#include "engine/schema/fields/Field_Imp.h"

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/EncryptionKey.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// The file under a logical file (a column file or an index), or null.
smart_ptr<I_File> FileUnder(const I_Unknown* object)
{
    const I_LogicalFile* logical =
        object ? static_cast<const I_LogicalFile*>(object->QueryInterface(IID_I_LogicalFile)) : nullptr;
    return logical ? logical->get_FileStorage() : smart_ptr<I_File>();
}

I_File_Embedded* EmbeddedOf(const smart_ptr<I_File>& file)
{
    return file ? static_cast<I_File_Embedded*>(file->QueryInterface(IID_I_File_Embedded)) : nullptr;
}

} // namespace

// ---- Ciphers ----

int32_t Field_Imp::ItemKindFromCode(ItemCode code) const
{
    switch (code)
    {
    case kItemIsEncrypted:
        return kSysItem_IsEncrypted;
    case kItemEncryptedExample:
        return kSysItem_EncryptedExample;
    }
    throw xInternalError(kErrInternalError, "Invalid enum value specified in Field_Imp::ItemKindFromCode()");
}

void Field_Imp::ProcessEncryptedProperty()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && schema->GetPropertyAsLong(AsStorable(), kSysItem_IsEncrypted, nullptr) != 0)
        put_EncryptionRoot(true);
}

void Field_Imp::AssignEncryptionAttributes(const smart_ptr<I_File>& file, bool applied)
{
    I_File_Embedded* embedded = EmbeddedOf(file);
    if (!embedded)
        return;
    embedded->SetEncryptor(get_Encryptor(), I_Encryptor::kEncrypt);
    embedded->SetEncryptor(get_Decryptor(), I_Encryptor::kDecrypt);
    if (applied)
        embedded->put_EncryptionAttributesApplied(true);
}

void Field_Imp::OnAfterMakeNewFileStorage(const smart_ptr<I_File>& file)
{
    if (get_Encryptor() || get_Decryptor())
    {
        AssignEncryptionAttributes(file, true);
        return;
    }
    // A file made just now holds no cipher yet: a field without any (most are) only
    // marks it as having its attributes.
    if (I_File_Embedded* embedded = EmbeddedOf(file))
        embedded->put_EncryptionAttributesApplied(true);
}

void Field_Imp::PropagateEncryptionAttributes()
{
    if (!mStorage)
        return;
    AssignEncryptionAttributes(FileUnder(mStorage->get_File().get()), true);
    AssignEncryptionAttributes(FileUnder(mStorage->get_IndexFile(false).get()), true);
}

void Field_Imp::ApplyEncryptionAttributes()
{
    if (!mStorage)
        return;
    const smart_ptr<I_File> column = FileUnder(mStorage->get_File().get());
    const smart_ptr<I_Index> index = mStorage->get_IndexFile(true);
    for (const smart_ptr<I_File>& file : {column, FileUnder(index.get())})
    {
        AssignEncryptionAttributes(file, false);
        if (I_File_Embedded* embedded = EmbeddedOf(file))
            embedded->ApplyEncryptionAttributes();
    }
}

void Field_Imp::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                        const smart_ptr<I_Encryptor>& decryptor)
{
    StoreEncryptionAttributes(encryptor, decryptor);
    ApplyEncryptionAttributes();
}

void Field_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    if (mStorage)
        mStorage->Close();
    const smart_ptr<I_Encryptor> encryptor = get_Encryptor();
    const smart_ptr<I_Encryptor> decryptor = get_Decryptor();
    try
    {
        Encryptable_Imp::UseEncryptionKey(key);
        if (RequiresEncryptionKey())
            PropagateEncryptionAttributes();
    }
    catch (...)
    {
        // A refused key leaves the field as it was: its own pair, its files open.
        StoreEncryptionAttributes(encryptor, decryptor);
        if (mStorage)
            mStorage->Open();
        throw;
    }
    if (mStorage)
        mStorage->Open();
}

// ---- Maintenance ----

bool Field_Imp::DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    if (!get_Indexed())
        return true;
    const smart_ptr<I_Index> index = mStorage->get_IndexFile(true);
    return index ? index->Diagnose(report, level) : true;
}

bool Field_Imp::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    String title(u"Field: ");
    title += mName;
    title += u" , type ";
    title += get_TypeString("en_US");
    DiagnoseReporter reporter(report, level, kObjectLevel_Field, title);
    const bool result = DiagnoseCommon(report, level);
    reporter.put_Result(result);
    return result;
}

bool Field_Imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return DiagnoseIntoTextFile(report, [&](const smart_ptr<I_OStream>& stream) { return Diagnose(stream, level); });
}

void Field_Imp::Compact()
{
    if (get_Indexed())
        mStorage->get_IndexFile(true);
}

void Field_Imp::Defragment()
{
    Compact();
}

} // namespace qmx
