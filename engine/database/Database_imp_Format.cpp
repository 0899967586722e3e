// Format versions: reading the schema of a current file, and the in-place upgrade of
// the four earlier formats, step by step, while the schema is read.
//
//   FORMAT  STEPS, IN ORDER
//      608  none: the schema is read
//      592  25 to 26 (the schema read first)
//      576  preparation; 24 to 25; 25 to 26
//      560  preparation; 23 to 24; 24 to 25; 25 to 26
//      512  preparation; 20 to 23; 23 to 24; 24 to 25; 25 to 26
//
// The preparation (every format below 592) converts the catalogue's "TextValue" of an
// encrypted structure and reads the schema with missing embedded files allowed, then
// converts the VarBinary fields. After the last step the header records 608, every
// index is rebuilt and the database flushed.
//
// An upgrade is all or nothing: the volume files are copied before the first step,
// and when a step fails they are closed and put back, so that the file keeps its old
// format and none of its data is converted twice by a later attempt.
#include "engine/database/Database_imp.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/database/FileSetBackup.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/ZBlob.h"
#include "engine/schema/fields/ZBoolean.h"
#include "engine/schema/fields/ZFixedBinary.h"
#include "engine/schema/fields/ZVarBinary.h"
#include "engine/schema/fields/ZVarChar.h"
#include "engine/schema/links/Binary_Link_Imp.h"
#include "engine/storage/files/File_Embedded_OnFile.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/I_VolumeHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDbVersion = 0x51502;            // ERR_DB_VERSION
constexpr uint32_t kErrFieldMaxLengthTooBig = 0x80511; // ERR_FIELD_MAX_LENGTH_TOO_BIG
constexpr uint32_t kErrEncryptionError = 0x61000;      // ERR_ENCRYPTION_ERROR

constexpr uint16_t kFormat512 = 512;
constexpr uint16_t kFormat560 = 560;
constexpr uint16_t kFormat576 = 576;
constexpr uint16_t kFormat592 = 592;

constexpr uint32_t kTypeBoolean = 2;
constexpr uint32_t kTypeVarChar = 20;
constexpr uint32_t kTypeFixedBinary = 21;
constexpr uint32_t kTypeVarBinary = 22;
constexpr uint32_t kTypeBlob = 23;
constexpr uint32_t kTypeMovie = 27;

// The old VarChar layout held up to 1022 characters inline; 1023 to 2044 moved to the
// paged layout that 2.3 reads, and nothing longer was ever valid.
constexpr uint32_t kVarCharInlineMax = 1022;
constexpr uint32_t kVarCharMax = 2044;

// Sets the flag that lets a missing embedded file open empty, for one schema reading.
class MissingFilesAllowed
{
public:
    MissingFilesAllowed() { gReadingShemaNoExceptions = true; }
    ~MissingFilesAllowed() { gReadingShemaNoExceptions = false; }
    MissingFilesAllowed(const MissingFilesAllowed&) = delete;
    MissingFilesAllowed& operator=(const MissingFilesAllowed&) = delete;
};

String DecimalText(uint32_t value)
{
    String text;
    text.addUInt(value);
    return text;
}

bool RequiresKey(const I_Unknown& object)
{
    const I_Encryptable* ciphers = static_cast<const I_Encryptable*>(object.QueryInterface(IID_I_Encryptable));
    return ciphers && ciphers->RequiresEncryptionKey();
}

} // namespace

void Database_imp::CheckFileFormatAndReadSchema()
{
    const uint16_t version = mStorage->get_Header().get_FormatVersion();
    if (version == DatabaseHeader::kCurrentVersion)
    {
        // Only reading: the catalogue may keep what it found under each object. An
        // upgrade rewrites columns and indexes of the catalogue's own tables and
        // reads the schema without this.
        const smart_ptr<I_Schema> schema = get_Schema();
        struct Reading
        {
            explicit Reading(I_Schema& catalogue) : mCatalogue(catalogue) { catalogue.BeginSchemaRead(); }
            ~Reading() { mCatalogue.EndSchemaRead(); }
            I_Schema& mCatalogue;
        } reading(*schema);
        ReadFromSchema();
        return;
    }
    if (version != kFormat512 && version != kFormat560 && version != kFormat576 && version != kFormat592)
        throw xDBError(kErrDbVersion, DecimalText(version).c_str(),
                       DecimalText(DatabaseHeader::kCurrentVersion).c_str());

    // The copies are taken of the files as the last commit left them.
    mStorage->Flush();
    FileSetBackup backup(mStorage->get_VolumeFilePaths());
    try
    {
        UpgradeFormat(version);
    }
    catch (...)
    {
        try
        {
            CloseNonStatic();
        }
        catch (const xException&)
        {
            // The files are put back whatever their closing left; the step's failure
            // is the one to report.
        }
        backup.Restore();
        // The copies were taken of open volumes: opening and closing them once more
        // leaves them marked closed, as they were found.
        try
        {
            mStorage->Open();
            mStorage->CloseNonStatic();
        }
        catch (const xException&)
        {
            // Files that cannot be opened now are reported by the next Open.
        }
        throw;
    }
    backup.Discard();
}

void Database_imp::UpgradeFormat(uint16_t version)
{
    const bool prepare = version < kFormat592;
    if (prepare)
    {
        if (get_IsStructureEncrypted())
        {
            const smart_ptr<I_Table> catalogue = get_Table(String("sysItem"));
            const smart_ptr<I_Field> text = catalogue ? catalogue->get_Field(String("TextValue")) : nullptr;
            if (ZBlob* blob = dynamic_cast<ZBlob*>(text.get()))
                blob->Convert_24_25();
        }
        ConvertFormat_24_25_forVarBinary(true);
    }
    // Below 592 the preparation has read the schema; a 592 file reads it in its one step.
    const bool readSchema = !prepare;
    if (version == kFormat512)
        ConvertFormat_20_23(false);
    if (version <= kFormat560)
        ConvertFormat_23_24(false);
    if (version <= kFormat576)
        ConvertFormat_24_25(false);
    ConvertFormat_25_26(readSchema);

    mStorage->get_Header().put_FormatVersion(DatabaseHeader::kCurrentVersion);
    if (const smart_ptr<I_Volume> description = mStorage->get_Volume(0, false))
        description->get_Header()->Write();
    Reindex();
}

bool Database_imp::ConvertFormat_24_25_forVarBinary(bool)
{
    {
        const MissingFilesAllowed allowed;
        ReadFromSchema();
    }
    for (uint32_t t = 1; t <= get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = get_Table(t);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            if (field->get_Type() == kTypeVarBinary)
                if (ZVarBinary* varBinary = dynamic_cast<ZVarBinary*>(field.get()))
                    varBinary->Convert_24_25();
        }
    }
    return true;
}

bool Database_imp::ConvertFormat_20_23(bool readSchema)
{
    if (readSchema)
        ReadFromSchema();
    for (uint32_t t = 1; t <= get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = get_Table(t);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            if (field->get_Type() != kTypeVarChar || field->get_MaxLength() <= kVarCharInlineMax)
                continue;
            if (field->get_MaxLength() > kVarCharMax)
                throw xFieldError(kErrFieldMaxLengthTooBig, field->get_Name().c_str());
            if (ZVarChar* varChar = dynamic_cast<ZVarChar*>(field.get()))
                varChar->Convert_20_23();
        }
    }
    return true;
}

bool Database_imp::ConvertFormat_23_24(bool readSchema)
{
    if (readSchema)
        ReadFromSchema();
    for (uint32_t t = 1; t <= get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = get_Table(t);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            if (field->get_Type() == kTypeBoolean)
                if (ZBoolean* boolean = dynamic_cast<ZBoolean*>(field.get()))
                    boolean->Convert_23_24();
        }
    }
    return true;
}

bool Database_imp::ConvertFormat_24_25(bool readSchema)
{
    if (readSchema)
        ReadFromSchema();
    const bool encrypted = get_IsEncrypted();
    for (uint32_t t = 1; t <= get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = get_Table(t);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            const uint32_t type = field->get_Type();
            if (type >= kTypeBlob && type <= kTypeMovie)
            {
                if (encrypted)
                {
                    if (ZBlob* blob = dynamic_cast<ZBlob*>(field.get()))
                        blob->Convert_24_25();
                }
                else if (RequiresKey(*field) || RequiresKey(*table))
                {
                    throw xEncryptionError(kErrEncryptionError);
                }
            }
            else if (type == kTypeFixedBinary)
            {
                if (ZFixedBinary* fixedBinary = dynamic_cast<ZFixedBinary*>(field.get()))
                    fixedBinary->Convert_24_25();
            }
        }
    }
    return true;
}

bool Database_imp::ConvertFormat_25_26(bool readSchema)
{
    if (readSchema)
        ReadFromSchema();
    for (uint32_t i = 1; i <= get_LinkCount(); ++i)
    {
        const smart_ptr<I_Link> link = get_Link(i);
        if (link->get_Kind() != kLinkKind_Binary)
            continue;
        if (Binary_Link_Imp* binary = dynamic_cast<Binary_Link_Imp*>(link.get()))
            binary->Convert_25_26();
    }
    return true;
}

void Database_imp::CheckStorageEncoding()
{
    if (get_NeedSwap() && get_StorageEncoding() == String("UTF-16"))
        put_StorageEncoding("UTF-16BE");
}

} // namespace qmx
