/*
 * Holds a database's tables, links, indexes, views, triggers, procedures and index styles in lists
 * over one storage and one schema catalogue, and takes them through creating, opening, closing and
 * dropping. Objects can be defined while the database is closed: Create writes them to the
 * catalogue and makes their files, and Open reads the catalogue, matching tables and links by name
 * with those already defined. The lists hold references while the name maps are given bare
 * pointers, so both must change together. FinishConstruction follows the constructor and
 * CloseForDestruction precedes the destructor, as both need the complete object.
 */
#include "engine/database/Database_imp.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/loader/DatabaseManager.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/sets/Set.h"
#include "base/text/DateTimeHelpers.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/CreateSchema.h"
#include "engine/database/DbStorage.h"
#include "engine/database/IndexStyle.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/SchemaNames.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/links/Link_Imp.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/storage/crypto/Encryptor.h"
#include "engine/storage/crypto/I_Encryptor.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

// These three may be null, and each use tests for that: without a client handler format changes go
// unannounced, without a trigger factory the catalogue's trigger items are passed over, and
// without a prepare function procedures are read but not prepared.
I_ClientHandler* gpCurrentClientHandler = nullptr;
TriggerFactoryFunc pCreateTriggerFactory = nullptr;
UDF_PrepareFunc pUDF_Prepare = nullptr;

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrFileNotOpen = 0x59505;           // ERR_OS_FILE_NOT_OPEN
constexpr uint32_t kErrNotEncrypted = 0x61501;          // ERR_ENCRYPTION_NOT_ENCRYPTED
constexpr uint32_t kErrWrongEncryptionKey = 0x61502;    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
constexpr uint32_t kErrTableBadName = 0x70502;          // ERR_TABLE_BAD_NAME
constexpr uint32_t kErrTableNotFound = 0x70503;         // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrTableInUse = 0x70508;            // ERR_TABLE_IN_USE
constexpr uint32_t kErrLinkNotFound = 0x81502;          // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrIndexStyleNameNotUnique = 0x84501; // ERR_INDEXPREFS_NAME_NOT_UNIQUE

// Table kinds by their stored numbers: 0 permanent, 1 temporary (the base library's
// enumeration names 0 and 1 kTblDefault and kTblPermanent), 2 system, 3 result.
constexpr ETableKind kKindPermanent = ETableKind(0);
constexpr ETableKind kKindTemporary = ETableKind(1);

// A locale whose date format names no order leaves it unset; a new database starts
// with month, day, year then.
DTFormat LocaleFormat()
{
    DTFormat format;
    format.DateFormat = kMDY;
    GetCurrentDateTimeFormat(format);
    // The century fields are set after the locale call, so these values hold whatever that call
    // leaves in the format; the date order is set before it, so that a locale which names one
    // wins.
    format.CenturyBound = 20;
    format.Century1 = 1900;
    format.Century2 = 2000;
    return format;
}

// Goes through QueryInterface to the storable interface and from there to its implementation
// class. The result is null for a null object, for one without the interface and for one
// implemented otherwise. It is a bare pointer, so the caller must keep the object held while using
// it.
I_SchemaStorable_Impl* SchemaPart(const I_Unknown* object)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(
        object ? static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

// Position `index` of a list, counted; null outside 1 to the count.
template <class List> auto At(const List& list, uint32_t index) -> std::decay_t<decltype(list->get_ItemAt(1))>
{
    if (index == 0 || index > list->get_Count())
        return nullptr;
    return list->get_ItemAt(index);
}

// Logs "<text><number>" under `topic` while warnings are on.
void WarnMissing(const char* topic, const char* text, int64_t number)
{
    // The message is put together inside the test, so a failed lookup builds no string while
    // warnings are off.
    if (gWarningsMode == 1)
    {
        const std::string message = text + std::to_string(number);
        LogWarning(topic, message.c_str(), false);
    }
}

void WarnMissing(const char* topic, const char* text, const String& name)
{
    if (gWarningsMode == 1)
    {
        String message(text);
        message += name;
        LogWarning(topic, message.c_str(), false);
    }
}

// Starts from the counter and not from 0, so the result is never below it: counter 5 with IDs 3
// and 9 gives 9, with IDs 1 and 2 it stays 5. Negative IDs of temporary objects cannot raise it.
// ReadElements stores the result plus one, which may skip a number (an empty list and counter 1
// give 2) but never repeats a listed one.
template <class List> int32_t MaxID(const List& list, int32_t counter)
{
    int32_t max = counter;
    for (uint32_t i = 1; i <= list->get_Count(); ++i)
    {
        const int32_t id = static_cast<int32_t>(list->get_ItemAt(i)->get_ID());
        if (id > max)
            max = id;
    }
    return max;
}

// Taking the last item each time leaves the positions of the others alone. The name map has to be
// cleared along with the list, since it was given bare pointers to the objects released here.
template <class List> void RemoveAll(const List& list, HashMap& names)
{
    while (list->get_Count() > 0)
        list->RemoveItemAt(list->get_Count());
    names.Clear();
}

} // namespace

// A child left at the default takes its parent's storage, and a parent in RAM forces its children
// into RAM; otherwise the child's own choice stands. So disk over default gives disk, disk over
// RAM gives RAM, and RAM over disk gives RAM.
EStorageType Alg_CorrectStorageTypeOfSubObject(EStorageType parent, EStorageType child)
{
    if (child == kStorage_Default)
        return parent;
    if (parent == kStorage_RAM)
        return kStorage_RAM;
    return child;
}

// ---- Construction and destruction ----

Database_imp::Database_imp(EStorageType storage)
    : Localizable_Imp(true, false),
      I_SchemaStorable_Impl(nullptr, kSysItem_Database),
      mFormat(LocaleFormat()),
      mTables(new TableExArray(8, true)),
      mLinks(new LinkArray(16, true)),
      mViews(new ViewArray(8, true)),
      mTriggers(new TriggerArray(8, true)),
      mProcedures(new StoredProcedureArray(8, true)),
      mIndexStyles(new IndexStyleArray(3, true))
{
    // Until Create or Open clears this flag the database counts as static: it can be given
    // definitions before it has files. Close sets the flag again.
    put_IsStatic(true);
    mIndexes.reserve(16);
    // The storage is handed a bare pointer back to this object, which CloseForDestruction ends
    // with ForgetDatabase.
    mStorage = new DbStorage(this, storage);
    pCreateTriggerFactory = nullptr;
}

Database_imp::~Database_imp()
{
    mFuncs.clear();
    mStructureEncryptor = nullptr;
    mStructureDecryptor = nullptr;
}

// Has to run on the complete object, before any destructor: the parts that are closed here call
// back into the database and ask it for interfaces, which a half-destroyed object could no longer
// answer.
void Database_imp::CloseForDestruction()
{
    // The count reached 0 in the Release that deletes the object; closing hands the
    // database to its parts, which take and drop references to it. One reference
    // that is never given back keeps those from deleting it a second time.
    static_cast<I_Database*>(this)->AddRef();
    try
    {
        // An open database needs the whole Close with its final commit. A closed one has nothing
        // to commit, so it just lets go of its children, its links and tables that are not static,
        // and its standalone indexes.
        if (get_IsOpen())
            Close();
        else
            DestroyApplicationDomain();
    }
    catch (const xException&)
    {
        // Destruction cannot report; the files are closed by the storage's own end.
    }
    // Objects still held elsewhere (a table of a held link, a property, a view) stay
    // children until now: settling as roots they ask for the database, which only
    // the complete object can answer.
    DetachChildren();
    // get_Storage hands out references, so the storage can outlive this object; its pointer back
    // to the database must be cut before the memory goes.
    if (mStorage)
        mStorage->ForgetDatabase();
}

// Kept apart from the constructor because the new schema makes its system tables in this database
// at once and so calls back into it, which needs the finished object.
void Database_imp::FinishConstruction()
{
    MakeNewSchema();
}

void Database_imp::MakeNewSchema()
{
    // A second call does nothing, so the ID counters below restart only together with a new schema
    // and never under one whose objects already have IDs.
    if (get_Schema())
        return;
    // Permanent tables count up from 1 and temporary ones down from -1, so the two ranges never
    // meet: the first IDs are 1, 2, 3 on one side and -1, -2, -3 on the other.
    mNextTableID = 1;
    mNextTmpTableID = -1;
    mNextViewID = 1;
    mNextTriggerID = 1;
    mNextProcedureID = 1;
    mNextIndStyleID = 1;
    // Comes last because the schema makes its tables straight away, and a table made by
    // MakeTableInstance takes its ID from the counters set above.
    put_Schema(smart_ptr<I_Schema>(CreateSchema(static_cast<I_DatabaseObjects&>(*this))));
}

smart_ptr<I_SchemaStorable> Database_imp::AsSchemaStorable()
{
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(this));
}

// ---- Properties ----

const String& Database_imp::get_Name() const
{
    // The name is worked out from the location at each call, and mName merely gives the returned
    // reference something to refer to: a caller that keeps the reference sees it change with the
    // next call. No location, or one that is not on disk, gives an empty name.
    const smart_ptr<I_Location> location = mStorage->get_Location();
    const I_Disk_Location* onDisk = dynamic_cast<const I_Disk_Location*>(location.get());
    mName = onDisk ? onDisk->get_FileName() : String();
    return mName;
}

uint16_t Database_imp::get_SchemaVersion() const
{
    return mStorage->get_Header().get_SchemaVersion();
}

void Database_imp::put_SchemaVersion(uint16_t version)
{
    mStorage->get_Header().put_SchemaVersion(version);
}

uint64_t Database_imp::get_Size() const
{
    const smart_ptr<I_Schema> schema = get_Schema();
    return mStorage->get_Size() + (schema ? schema->get_Size() : 0);
}

void Database_imp::OnDateTimeFormatChanged()
{
    // The setters below store their field before they call this, so a handler that reads the
    // format back finds the new value. Each setter announces its change on its own, even when the
    // value is the same as before.
    if (gpCurrentClientHandler)
        gpCurrentClientHandler->OnDateTimeFormatChanged(smart_ptr<I_Database>(static_cast<I_Database*>(this)));
}

void Database_imp::put_DateFormat(EDateFormat format)
{
    mFormat.DateFormat = format;
    OnDateTimeFormatChanged();
}

void Database_imp::put_DateSep(uint16_t separator)
{
    mFormat.DateSep = separator;
    OnDateTimeFormatChanged();
}

void Database_imp::put_TimeSep(uint16_t separator)
{
    mFormat.TimeSep = separator;
    OnDateTimeFormatChanged();
}

void Database_imp::put_CenturyBound(uint16_t bound)
{
    mFormat.CenturyBound = bound;
    OnDateTimeFormatChanged();
}

void Database_imp::put_Century1(uint32_t century)
{
    mFormat.Century1 = static_cast<int32_t>(century);
    OnDateTimeFormatChanged();
}

void Database_imp::put_Century2(uint32_t century)
{
    mFormat.Century2 = static_cast<int32_t>(century);
    OnDateTimeFormatChanged();
}

bool Database_imp::get_BigEndian() const { return mStorage->get_BigEndian(); }
void Database_imp::put_BigEndian(bool bigEndian) { mStorage->put_BigEndian(bigEndian); }
bool Database_imp::get_Exists() const { return mStorage->get_Exists(); }
bool Database_imp::get_IsOpen() const { return mStorage->get_IsOpen(); }

void Database_imp::RefuseAfterFailedWrite() const
{
    mStorage->ThrowIfWritesFailed();
}

void Database_imp::RefuseUnlessOpen() const
{
    if (get_IsOpen())
        return;
    // The path goes into the error when it is known; with no location, or a null or empty path,
    // the error is thrown without one.
    const smart_ptr<I_Location> location = get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    if (path && !path->isEmpty())
        throw xOSFileError(kErrFileNotOpen, path->c_str());
    throw xOSFileError(kErrFileNotOpen);
}

bool Database_imp::get_IsReadOnly() const { return mStorage->get_IsReadOnly(); }
smart_ptr<I_Location> Database_imp::get_Location() const { return mStorage->get_Location(); }
void Database_imp::put_Location(smart_ptr<I_Location> location) { mStorage->put_Location(location); }
DbMode Database_imp::get_Mode() const { return mStorage->get_Mode(); }
void Database_imp::put_Mode(DbMode mode) { mStorage->put_Mode(mode); }
uint32_t Database_imp::get_SegmentSize() const { return mStorage->get_SegmentSize(); }
void Database_imp::put_SegmentSize(uint32_t size) { mStorage->put_SegmentSize(size); }

void Database_imp::SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth)
{
    mStorage->SetMacTypes(first, second, third, fourth);
}

smart_ptr<I_DatabaseStorage> Database_imp::get_Storage() const
{
    return smart_ptr<I_DatabaseStorage>(mStorage.get());
}

smart_ptr<I_Value> Database_imp::CreateValue(uint32_t typeCode, uint16_t flags, void* parameter)
{
    return smart_ptr<I_Value>(internal::CreateValue(typeCode, flags, parameter));
}

// Tells whether this object holds a structure key, not whether the file is encrypted. OpenSchema
// compares this answer with the flag in the file's header.
bool Database_imp::get_IsStructureEncrypted() const
{
    return mStructureEncryptor && mStructureDecryptor;
}

bool Database_imp::get_NeedSwap() const
{
    // Volume 0 answers for the whole database; with no volume in that slot the answer is false.
    const smart_ptr<I_Volume> volume = mStorage->get_Volume(0, false);
    return volume && volume->get_NeedSwap();
}

void Database_imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey> key)
{
    // Each direction gets an encryptor of its own from the one key, and a null key clears both.
    // The schema is told in either case, so that it does not go on with the ciphers of an earlier
    // key. Whether the key fits the file is not tested here but in OpenSchema.
    mStructureEncryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt) : nullptr;
    mStructureDecryptor = key ? CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt) : nullptr;
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->KeepEncryptionAttributes(mStructureEncryptor, mStructureDecryptor);
}

// ---- Lifecycle ----

void Database_imp::Create()
{
    // The storage comes before the schema, whose system tables get their files in it, and both
    // must exist before the catalogue items of the database and its user objects are written.
    mStorage->Create();
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema)
        schema->Create();
    put_IsStatic(false);
    // Enters the database itself; WriteProperties and WriteElements below supply its settings and
    // the index styles, tables and links that were defined while it was closed.
    WriteToSchema(false);
    CreateStaticObjectsFiles();
    CheckStorageEncoding();
    Flush();
    // The manager learns of the database last, so a creation that throws at any step above leaves
    // it unlisted.
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
}

void Database_imp::CreateStaticObjectsFiles()
{
    const uint32_t tables = get_TableCount();
    for (uint32_t i = 1; i <= tables; ++i)
    {
        const smart_ptr<I_TableEx> table = get_TableEx(i);
        if (const smart_ptr<I_TableStorage> storage = table->get_Storage())
            storage->Create();
        // Constraints defined before the files existed build their indexes now.
        if (const smart_ptr<I_Constrainable> constraints = smart_ptr<I_Constrainable>(table))
        {
            // The count is read before the loop, so handing the constraints to AddConstraint again
            // cannot move the loop's end.
            const uint16_t count = constraints->get_ConstraintCount();
            for (uint16_t c = 1; c <= count; ++c)
                constraints->AddConstraint(constraints->get_Constraint(c));
        }
    }
    // Links wait until the loop above is done, when the user tables they may join have their
    // files.
    const uint32_t links = get_LinkCount();
    for (uint32_t i = 1; i <= links; ++i)
        get_Link(i)->Create();
}

void Database_imp::Open()
{
    mStorage->Open();
    put_IsStatic(false);
    try
    {
        // A database in RAM has no stored structure to read, so its definitions stand as they were
        // made.
        if (mStorage->get_StorageType() != kStorage_RAM)
            ReadStructure();
    }
    catch (...)
    {
        // Whatever failed, the files opened above are closed again, so that the next
        // Open finds them free; the database was never listed.
        try
        {
            // Used instead of Close, which would also take the database off the manager's list,
            // where it has not been entered yet, and empty the lists of views, triggers and
            // procedures.
            CloseNonStatic();
        }
        catch (const xException&)
        {
            // The original failure is the one to report.
        }
        throw;
    }
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
}

void Database_imp::ReadStructure()
{
    OpenSchema();
    // The database's own catalogue item is number 1. It has to be set before the reading that
    // follows, and Close puts it back to 0, the value that stands for having no item.
    put_SchemaObjectID(1);
    if (get_Schema())
        CheckFileFormatAndReadSchema();
}

void Database_imp::OpenSchema()
{
    // The header's flag and the key held here must agree before the schema is opened. An encrypted
    // file with no key or another key gives the wrong-key error, a plain file with a key set gives
    // the not-encrypted error, and the two matching cases go on to Open. Nothing of the catalogue
    // is read before this is settled.
    const smart_ptr<I_Schema> schema = get_Schema();
    const DatabaseHeader& header = mStorage->get_Header();
    bool keyFits = true;
    if (header.get_IsStructureEncrypted() != 0)
    {
        // The stored key-check text has a fixed capacity; a longer example never fits.
        const uint32_t length = mStructureEncryptor ? mStructureEncryptor->GetExampleLength() : 0;
        // The order of the tests matters: without an encryptor the comparison is never reached,
        // and the length test keeps memcmp inside the stored text. An example of exactly
        // kKeyCheckSize bytes is still compared.
        keyFits = mStructureEncryptor && length <= DatabaseHeader::kKeyCheckSize &&
                  std::memcmp(mStructureEncryptor->GetExampleString(), header.get_EncryptionString(), length) == 0;
        if (!keyFits)
            throw xEncryptionError(kErrWrongEncryptionKey);
    }
    else if (get_IsStructureEncrypted())
    {
        throw xEncryptionError(kErrNotEncrypted);
    }
    if (schema)
        schema->Open();
}

void Database_imp::Close()
{
    // The manager's entry and the kept functions go before the test for an open database, so
    // calling Close on a closed one still clears them and then returns.
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
    mFuncs.clear();
    if (!get_IsOpen())
        return;
    // Views, triggers and procedures are filled from the catalogue at each opening, so their lists
    // can be emptied here without losing what is stored.
    DropSchemaOnlyObjects();
    // The commit of the close: a failure up to its commit point leaves the changes
    // since the last commit out, and Close reports it.
    Flush();
    // What is left rewrites the volume headers, removes the journal and syncs the
    // folder. With a journal every change is in already: a failure of that clean-up
    // leaves the journal hot, whose roll-back at the next Open ends at this commit,
    // so it is logged, not reported. The files are closed all the same.
    const bool journaled = mStorage->get_Journal() != nullptr;
    // Each clean-up step runs under its own try, so with a journal a failure in closing the schema
    // still lets the storage close its files. Whether there is a journal is asked beforehand,
    // because closing the storage is what ends it.
    const auto cleanUp = [&](const auto& step)
    {
        try
        {
            step();
        }
        catch (const xException& failure)
        {
            // Without a journal no later Open could finish the work, so the failure goes to the
            // caller and the steps after it are not run.
            if (!journaled)
                throw;
            LogCloseCleanUpFailure(failure);
        }
    };
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && mStorage->get_StorageType() != kStorage_RAM)
        cleanUp([&] { schema->Close(); });
    put_SchemaObjectID(0);
    cleanUp([&] { mStorage->Close(); });
    // From here on the database takes definitions again, as after construction. This is reached
    // only when no step above let an exception out.
    put_IsStatic(true);
}

void Database_imp::LogCloseCleanUpFailure(const xException& failure) const
{
    const smart_ptr<I_Location> location = get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    String text(path ? *path : String());
    text += String(": the changes are committed; the next Open finishes the close, which failed: ");
    text += failure.get_ErrorString();
    LogWarning("Close", text.c_str(), true);
}

// A shorter close, which Open uses when reading fails. It commits and closes the schema and the
// storage, but leaves the manager's list and the lists of objects alone, and it passes failures on
// and does not log them.
void Database_imp::CloseNonStatic()
{
    if (!get_IsOpen())
        return;
    Flush();
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && mStorage->get_StorageType() != kStorage_RAM)
        schema->Close();
    mStorage->CloseNonStatic();
    put_IsStatic(true);
}

void Database_imp::Flush()
{
    // A read-only database returns before the check for failed writes, so flushing or closing it
    // never throws on that account.
    if (get_IsReadOnly())
        return;
    // Checked before the schema writes anything: once a write has failed, nothing more may be
    // added to files whose state is no longer known.
    RefuseAfterFailedWrite();
    const smart_ptr<I_Schema> schema = get_Schema();
    // The schema goes first, so that the storage's flush after it carries the catalogue's changes
    // too. For a database in RAM the catalogue is left out.
    if (schema && mStorage->get_StorageType() != kStorage_RAM)
        schema->Flush();
    mStorage->Flush();
    mStatistics.Increment(Db_Statistics::kFlush);
}

void Database_imp::ThrowOut()
{
    mStorage->ThrowOut();
}

void Database_imp::DropSchemaOnlyObjects()
{
    // Only the lists in memory and their name maps are emptied here; no catalogue item is dropped,
    // so ReadElements can fill them again at the next opening.
    RemoveAll(mViews, mViewNames);
    // A compiled body that changes its own table holds that table, which holds the
    // trigger: the bodies go first, so that neither outlives the database.
    for (uint32_t i = 1; i <= mTriggers->get_Count(); ++i)
        mTriggers->get_ItemAt(i)->EraseTree();
    RemoveAll(mTriggers, mTriggerNames);
    RemoveAll(mProcedures, mProcedureNames);
}

void Database_imp::DestroyApplicationDomain()
{
    // The list of children goes first, because tables are registered there by bare pointer and
    // must not be reached through it once released. Links and standalone indexes follow, and the
    // tables they stand on come last.
    ClearEncryptableChildArray();
    DestroyLinks();
    DestroyStandaloneIndexes();
    DestroyNonStaticTables();
}

void Database_imp::DestroyLinks()
{
    // The position advances only when a link is kept, since removing one moves the next into its
    // place. With a dynamic, a static and a dynamic link, position 1 is removed, the static one
    // moves to 1 and stays, and the last is then removed at 2. A link without a schema part is
    // kept.
    for (uint32_t i = 1; i <= mLinks->get_Count();)
    {
        const I_SchemaStorable_Impl* part = SchemaPart(mLinks->get_ItemAt(i).get());
        if (part && !part->get_IsStatic())
            mLinks->RemoveItemAt(i);
        else
            ++i;
    }
}

void Database_imp::DestroyStandaloneIndexes()
{
    // A place whose index is not made yet belongs to a field, and a field's index is
    // never standalone.
    for (size_t i = 0; i < mIndexes.size();)
    {
        // Erasing brings the next entry to the same position, so the counter moves on only past
        // entries that stay.
        if (mIndexes[i].index && mIndexes[i].index->get_IsStandalone())
            mIndexes.erase(mIndexes.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void Database_imp::DestroyNonStaticTables()
{
    // System tables stand at the front of the list and are skipped: with 12 of them the first
    // position looked at is 13. As in DestroyLinks, the position stays put after a removal.
    for (uint32_t position = SysTables() + 1; position <= mTables->get_Count();)
    {
        const smart_ptr<I_TableEx> table = mTables->get_ItemAt(position);
        if (table->get_IsStatic())
        {
            ++position;
            continue;
        }
        // The name leaves the map while the table is still held, because the map's key is the
        // table's own string. The local reference keeps the table alive through the final call,
        // after the list has let go of it.
        mTableNames.Remove(table->get_Name(), table.get());
        mTables->RemoveItemAt(position);
        table->OnDatabaseDestroy();
    }
}

// ---- Registry ----

uint32_t Database_imp::SysTables() const
{
    // Without a schema the answer is 0, and then user indexes and list positions are the same.
    const smart_ptr<I_Schema> schema = get_Schema();
    return schema ? schema->get_SysTablesCount() : 0;
}

uint32_t Database_imp::get_TableCount() const
{
    // Both numbers are unsigned, so a list shorter than the system count must give 0: 3 tables
    // against 5 would otherwise wrap round to 4294967294.
    const uint32_t system = SysTables();
    return mTables->get_Count() > system ? mTables->get_Count() - system : 0;
}

uint32_t Database_imp::get_LinkCount() const
{
    const smart_ptr<I_Schema> schema = get_Schema();
    const uint32_t system = schema ? schema->get_SysLinksCount() : 0;
    return mLinks->get_Count() > system ? mLinks->get_Count() - system : 0;
}

uint32_t Database_imp::get_IndexCount() const
{
    const smart_ptr<I_Schema> schema = get_Schema();
    const uint32_t system = schema ? schema->get_SysIndexesCount() : 0;
    // Places whose index is still to be made count as well, so asking for the count makes no
    // index.
    const uint32_t count = static_cast<uint32_t>(mIndexes.size());
    return count > system ? count - system : 0;
}

uint32_t Database_imp::get_CustomSysTablesCount() const
{
    uint32_t system = 0;
    // Counts the system tables in the whole list, then takes off those that belong to the schema:
    // 14 flagged tables with 12 of the schema's own leave 2.
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
        if (mTables->get_ItemAt(i)->get_IsSystem())
            ++system;
    const uint32_t own = SysTables();
    return system > own ? system - own : 0;
}

int32_t Database_imp::ItemKindFromCode(ItemCode code) const
{
    switch (code)
    {
    case kItemIsEncrypted:
        return kSysItem_DbIsEncrypted;
    case kItemEncryptedExample:
        return kSysItem_DbEncryptedExample;
    }
    // A code without a case stops here, so that a property is never filed under the wrong kind of
    // item.
    throw xInternalError(kErrInternalError, "Invalid enum value specified in Database_imp::ItemKindFromCode()");
}

// Makes the index of a place the first time it is asked for. The place must exist, which both
// get_Index methods see to. The reference returned points into mIndexes and holds only until that
// list changes; it is null if the maker delivered nothing.
const smart_ptr<I_Index>& Database_imp::IndexAt(size_t place) const
{
    const ListedIndex& listed = mIndexes[place];
    if (!listed.index && listed.maker)
    {
        // The maker fills the place through OnMakeListedIndex; it is held meanwhile.
        const smart_ptr<I_FldStorage> maker = listed.maker;
        maker->MakeListedIndex();
    }
    // Looked up afresh and not through the reference taken above, because making the index calls
    // back into this object, and a change to the vector meanwhile could leave that reference
    // dangling.
    return mIndexes[place].index;
}

smart_ptr<I_Index> Database_imp::get_Index(uint32_t position) const
{
    if (position == 0 || position > mIndexes.size())
        return nullptr;
    return IndexAt(position - 1);
}

smart_ptr<I_Index> Database_imp::get_Index(const UChar* name) const
{
    const String wanted(name);
    // A name can be read only from a made index, so the search makes each index it passes; a name
    // that is not found makes every index still waiting in the list.
    for (size_t i = 0; i < mIndexes.size(); ++i)
    {
        const smart_ptr<I_Index>& index = IndexAt(i);
        if (index && index->get_Name() == wanted)
            return index;
    }
    WarnMissing("Get Index", "No index with name ", wanted);
    return nullptr;
}

smart_ptr<I_View> Database_imp::get_View(uint32_t index) const
{
    smart_ptr<I_View> view = At(mViews, index);
    if (!view)
        WarnMissing("Get View", "No view with index ", index);
    return view;
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(uint32_t index) const
{
    smart_ptr<I_Trigger> trigger = At(mTriggers, index);
    if (!trigger)
        WarnMissing("Get Trigger", "No trigger with index ", index);
    return trigger;
}

smart_ptr<I_TableEx> Database_imp::get_TableEx(uint32_t index) const
{
    // Index 0 would name the last system table: user tables start at 1.
    const uint32_t position = index + SysTables();
    if (index == 0 || position > mTables->get_Count())
    {
        // The number logged is the position in the whole list and not the index asked for: index 5
        // behind 12 system tables is reported as 17.
        WarnMissing("Get Table", "No table with index ", position);
        return nullptr;
    }
    return mTables->get_ItemAt(position);
}

smart_ptr<I_Table> Database_imp::get_Table(uint32_t index) const
{
    return smart_ptr<I_Table>(get_TableEx(index));
}

smart_ptr<I_Table> Database_imp::get_Table(const String& name) const
{
    // Walks the whole list, system tables included, and compares with caseCompare, while
    // get_TableEx by name asks the name map. A table that is listed but has no entry in the map is
    // therefore found here and not there.
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
    {
        const smart_ptr<I_TableEx>& table = mTables->get_ItemAt(i);
        if (table->get_Name().caseCompare(name) == 0)
            return smart_ptr<I_Table>(table);
    }
    WarnMissing("Get Table", "No table with name ", name);
    return nullptr;
}

smart_ptr<I_TableEx> Database_imp::get_TableEx(const String& name) const
{
    // The map hands back the pointer that was given to its Add, which must have been an I_TableEx
    // pointer for this cast to be right; the lookups for views, triggers and procedures rely on
    // the same rule with their own interfaces.
    smart_ptr<I_TableEx> table(static_cast<I_TableEx*>(mTableNames.Find(name)));
    if (!table)
        WarnMissing("Get Table", "No table with name ", name);
    return table;
}

smart_ptr<I_Table> Database_imp::GetTableByID(int32_t id) const
{
    // Temporary tables are found as well, by their negative IDs. A miss logs no warning here,
    // unlike the search for a link by ID.
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
        if (mTables->get_ItemAt(i)->get_ID() == id)
            return smart_ptr<I_Table>(mTables->get_ItemAt(i));
    return nullptr;
}

smart_ptr<I_Link> Database_imp::get_Link(uint32_t index) const
{
    smart_ptr<I_Link> link = At(mLinks, index);
    if (!link)
        WarnMissing("Get Link", "No link at ", index);
    return link;
}

smart_ptr<I_Link> Database_imp::get_Link(const String& name) const
{
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
        if (mLinks->get_ItemAt(i)->get_LinkName().caseCompare(name) == 0)
            return mLinks->get_ItemAt(i);
    WarnMissing("Get Link", "No link with name ", name);
    return nullptr;
}

smart_ptr<I_Link> Database_imp::GetLinkByID(int32_t id) const
{
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
        if (mLinks->get_ItemAt(i)->get_ID() == id)
            return mLinks->get_ItemAt(i);
    WarnMissing("Get Link", "No link with ID ", id);
    return nullptr;
}

smart_ptr<I_View> Database_imp::get_View(const String& name) const
{
    smart_ptr<I_View> view(static_cast<I_View*>(mViewNames.Find(name)));
    if (!view)
        WarnMissing("Get View", "No view with name ", name);
    return view;
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(const String& name) const
{
    smart_ptr<I_Trigger> trigger(static_cast<I_Trigger*>(mTriggerNames.Find(name)));
    if (!trigger)
        WarnMissing("Get Trigger", "No trigger with name ", name);
    return trigger;
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(const String& name) const
{
    smart_ptr<I_StoredProcedure> procedure(static_cast<I_StoredProcedure*>(mProcedureNames.Find(name)));
    if (!procedure)
        WarnMissing("Get SP", "No SP with name ", name);
    return procedure;
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(uint32_t index) const
{
    smart_ptr<I_StoredProcedure> procedure = At(mProcedures, index);
    if (!procedure)
        WarnMissing("Get SP", "No SP with index ", index);
    return procedure;
}

void Database_imp::AddLink(const smart_ptr<I_Link>& link)
{
    // Adding a listed link again changes nothing. The test is whether it is the same object, so
    // two different links with one name are not caught here.
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
        if (mLinks->get_ItemAt(i) == link)
            return;
    mLinks->AddItem(link);
}

void Database_imp::SetSysProperty(SysItemKind kind, int32_t value)
{
    // While the database is closed there is no catalogue to change, and the call does nothing;
    // Create writes the whole state later through WriteToSchema.
    if (get_IsOpen() && get_Schema())
        get_Schema()->SetProperty(AsSchemaStorable(), kind, value);
}

void Database_imp::SetSysProperty(SysItemKind kind, const UChar* text)
{
    if (get_IsOpen() && get_Schema())
        get_Schema()->SetProperty(AsSchemaStorable(), kind, text);
}

void Database_imp::AddTrigger(const smart_ptr<I_Trigger>& trigger)
{
    // Position 0 means not listed. A trigger that comes a second time is ignored, so that neither
    // the list nor the name map gets it twice.
    if (!trigger || mTriggers->FindIndex(trigger) != 0)
        return;
    mTriggers->AddItem(trigger);
    mTriggerNames.Add(trigger->get_Name(), trigger.get());
}

void Database_imp::AddStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure)
{
    mProcedures->AddItem(procedure);
    mProcedureNames.Add(procedure->get_Name(), procedure.get());
}

// A place in mIndexes holds either a made index, as here, or the field storage that will make one
// on demand, as OnListIndex enters it; the other member is null.
void Database_imp::OnCreateIndex(const smart_ptr<I_Index>& index)
{
    mIndexes.push_back(ListedIndex{index, nullptr});
}

void Database_imp::OnDropIndex(const smart_ptr<I_Index>& index)
{
    // A null index would match the first place whose index is not made yet and remove that place,
    // so it is turned away first.
    if (!index)
        return;
    for (auto place = mIndexes.begin(); place != mIndexes.end(); ++place)
    {
        if (place->index == index)
        {
            mIndexes.erase(place);
            return;
        }
    }
}

// Lists an index without making it, which spares the work until someone asks for it. The place
// then ends in one of two ways: IndexAt has it made and OnMakeListedIndex fills it, or
// OnDropListedIndex removes it unmade.
void Database_imp::OnListIndex(const smart_ptr<I_FldStorage>& storage)
{
    mIndexes.push_back(ListedIndex{nullptr, storage});
}

void Database_imp::OnMakeListedIndex(const I_FldStorage* storage, const smart_ptr<I_Index>& index)
{
    // Places that are already made have a null maker, so a null storage would match the first of
    // them and overwrite its index.
    if (!storage)
        return;
    for (ListedIndex& place : mIndexes)
    {
        if (place.maker.get() == storage)
        {
            // The index goes into the place that was kept for it, so positions in the list do not
            // change. Clearing the maker marks the place as made and lets go of the storage.
            place.index = index;
            place.maker = nullptr;
            return;
        }
    }
}

void Database_imp::OnDropListedIndex(const I_FldStorage* storage)
{
    // As in OnMakeListedIndex, a null storage would match a place already made, and here that
    // place would be erased.
    if (!storage)
        return;
    for (auto place = mIndexes.begin(); place != mIndexes.end(); ++place)
    {
        if (place->maker.get() == storage)
        {
            mIndexes.erase(place);
            return;
        }
    }
}

int32_t Database_imp::GetNextTableID(bool temporary)
{
    return temporary ? mNextTmpTableID-- : mNextTableID++;
}

int32_t Database_imp::GetNextLinkID(bool temporary)
{
    return temporary ? mNextTmpLinkID-- : mNextLinkID++;
}

uint32_t Database_imp::GetNextIndStyleID(bool temporary)
{
    // Temporary styles share ID 0 and use up no number; CreateIndexStyle does not list them, so
    // the search by ID never meets them.
    return temporary ? 0 : static_cast<uint32_t>(mNextIndStyleID++);
}

int32_t Database_imp::get_MaxTableID() const { return MaxID(mTables, mNextTableID); }
int32_t Database_imp::get_MaxLinkID() const { return MaxID(mLinks, mNextLinkID); }
int32_t Database_imp::get_MaxViewID() const { return MaxID(mViews, mNextViewID); }
int32_t Database_imp::get_MaxTriggerID() const { return MaxID(mTriggers, mNextTriggerID); }
int32_t Database_imp::get_MaxStoredProcedureID() const { return MaxID(mProcedures, mNextProcedureID); }
int32_t Database_imp::get_MaxIndStyleID() const { return MaxID(mIndexStyles, mNextIndStyleID); }

void Database_imp::AdoptTable(Encryptable_Imp& table)
{
    // Hands the table the ciphers in force now, null ones included, and then registers it so that
    // later changes of key reach it. The child is entered by bare pointer: UnregisterTable must
    // take it out before the table goes.
    table.KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
    RegisterChildObject(&table);
}

smart_ptr<I_TableEx> Database_imp::CreateTableInstance()
{
    Table* const made = new Table(this);
    const smart_ptr<I_TableEx> table(made);
    AdoptTable(*made);
    // The table has no name yet, so it enters the list but not the name map.
    mTables->AddItem(table);
    return table;
}

smart_ptr<I_TableEx> Database_imp::CreateTableInstance(const String& name, ETableKind kind, EStorageType storage,
                                                       uint32_t storageKind)
{
    return MakeTableInstance(name, kind, storage, storageKind, true);
}

smart_ptr<I_TableEx> Database_imp::MakeTableInstance(const String& name, ETableKind kind, EStorageType storage,
                                                     uint32_t storageKind, bool nameCounts)
{
    // The table's storage is settled against the database's own before anything else depends on
    // it: in a RAM database a table asked for on disk is made in RAM.
    const EStorageType corrected = Alg_CorrectStorageTypeOfSubObject(mStorage->get_StorageType(), storage);
    // A table that ends up in RAM draws from the negative IDs even when its kind is permanent, so
    // it uses up no number of the stored tables.
    const bool temporary = kind == kKindTemporary || kind == kTblResultTable || corrected == kStorage_RAM;
    const int32_t id = GetNextTableID(temporary);
    // Storage kinds 5 and 6 are join tables, whose join storage the join builder attaches.
    Table* const made = storageKind == 5 || storageKind == 6
                            ? static_cast<Table*>(new Table_Join(this, name, id, storageKind))
                            : new Table(this, name, id, kind, corrected, storageKind);
    const smart_ptr<I_TableEx> table(made);
    // System tables do not take the ciphers of the data. Theirs are those of the structure, which
    // UseStructureEncryptionKey gives to the schema.
    if (kind != kTblSystem)
        AdoptTable(*made);
    mTables->AddItem(table);
    // The map keeps a pointer to the name: it must be the table's own.
    mTableNames.Add(table->get_Name(), table.get(), nameCounts);
    return table;
}

// ---- Creating and dropping tables ----

smart_ptr<I_Table> Database_imp::CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                             uint32_t storageKind)
{
    // Tables in RAM do not outlast the database's closing, so a permanent kind asked for there is
    // turned into a temporary one; the table then gets no catalogue entry below.
    if (storage == kStorage_RAM && kind == kKindPermanent)
        kind = kKindTemporary;
    const bool temporaryKind = kind == kKindTemporary || kind == kTblResultTable;
    String chosen(name);
    // The result and temporary tables that queries make and drop at every run are
    // unnamed: the names chosen for them do not count as name changes, so that plans
    // kept over the database's names stay current across those runs.
    const bool chosenTmpName = chosen.isEmpty() && temporaryKind;
    // The number for the name comes from the next ID. The temporary counter is negative, so its
    // sign is turned: at -3 the function is given 3. Reading the counter here does not advance it;
    // MakeTableInstance does that.
    if (chosen.isEmpty())
        chosen = temporaryKind ? ChooseUniqueTmpTableName(AsDatabaseEx(), -mNextTmpTableID)
                               : ChooseUniqueTableName(AsDatabaseEx(), mNextTableID);
    // This test and the one for uniqueness also cover chosen names, and both come before the table
    // is made, so a refused name uses up no ID and leaves nothing to undo.
    if (!isWellFormedName(chosen.c_str()))
        throw xTableError(kErrTableBadName, chosen.c_str());
    CheckTableNameIsUnique(AsDatabaseEx(), chosen);

    const smart_ptr<I_TableEx> table = MakeTableInstance(chosen, kind, storage, storageKind, !chosenTmpName);
    // On a closed database the table is only listed; its files and its catalogue entry are made
    // when Create runs.
    if (get_IsOpen())
    {
        try
        {
            if (const smart_ptr<I_TableStorage> files = table->get_Storage())
                files->Create();
            // Temporary and result tables get files but no catalogue entry, so the next opening
            // knows nothing of them.
            if (kind == kKindPermanent || kind == kTblSystem)
                if (I_SchemaStorable_Impl* part = SchemaPart(table.get()))
                    part->WriteToSchema(false);
        }
        catch (...)
        {
            // A table without files or without its catalogue entry must not stay
            // listed: the next opening would not find it, or find it without data.
            UndoTableCreation(table);
            throw;
        }
        mStatistics.Increment(temporaryKind        ? Db_Statistics::kCreateTableTmp
                              : kind == kTblSystem ? Db_Statistics::kCreateTableSystem
                                                   : Db_Statistics::kCreateTable);
    }
    return smart_ptr<I_Table>(table);
}

smart_ptr<I_TableEx> Database_imp::CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                                 uint32_t storageKind)
{
    return smart_ptr<I_TableEx>(CreateTable(name, kind, storage, storageKind));
}

void Database_imp::UndoTableCreation(const smart_ptr<I_TableEx>& table)
{
    // Each step has a try of its own, so that a failure in dropping the items does not keep the
    // files from being thrown out, nor either of them the table from leaving the lists.
    // CreateTable then rethrows the failure that started this.
    try
    {
        DropCatalogueItems(table);
    }
    catch (const xException&)
    {
        // The table goes from the lists whatever its items' state.
    }
    try
    {
        if (const smart_ptr<I_TableStorage> files = table->get_Storage())
            files->ThrowOut();
    }
    catch (const xException&)
    {
        // Files that were never made cannot be removed.
    }
    UnregisterTable(table);
}

void Database_imp::DropCatalogueItems(const smart_ptr<I_TableEx>& table)
{
    // A table that never got an item (one defined on a closed database) has nothing
    // to drop; item 0 would name the catalogue's root.
    I_SchemaStorable_Impl* part = SchemaPart(table.get());
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && part && part->get_SchemaObjectID() != 0)
        schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
}

void Database_imp::UnregisterTable(const smart_ptr<I_TableEx>& table)
{
    // Takes back the bare pointer that AdoptTable registered; if it stayed, a later change of the
    // ciphers would reach a table that is gone.
    if (I_Encryptable* ciphers = static_cast<I_Encryptable*>(table->QueryInterface(IID_I_Encryptable)))
        UnRegisterChildObject(ciphers);
    // The map's key is the table's own string, so the entry has to go before the list gives up its
    // reference to the table.
    mTableNames.Remove(table->get_Name(), table.get());
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
    {
        if (mTables->get_ItemAt(i) == table)
        {
            mTables->RemoveItemAt(i);
            return;
        }
    }
}

// All refusals come before the first change, so a table in use, or one that something else depends
// on, is left whole. After that the dependents go first (triggers, constraints, links), then the
// catalogue items, the files and last the entries in the lists, since the earlier steps still need
// the table to be complete.
void Database_imp::DropTable(smart_ptr<I_Table> plain)
{
    if (!plain)
        return;
    const smart_ptr<I_TableEx> table(plain);
    if (table->get_InUse())
        throw xTableError(kErrTableInUse, table->get_Name().c_str());
    const smart_ptr<I_Goods> goods(table);
    // Something that consumes this table would be left without it. The error carries the first
    // consumer's description, so that the caller can see what to drop beforehand.
    if (goods && goods->get_ConsumerCount() > 0)
        throw xTableError(kErrTableInUse, table->get_Name().c_str(),
                          goods->get_Consumer(1)->DescribeSelf().c_str());

    // Triggers register with the table as its goods and leave that list when dropped.
    if (const smart_ptr<I_Consumer> consumer = smart_ptr<I_Consumer>(table))
    {
        const uint32_t count = consumer->get_GoodsCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            I_Goods* first = consumer->get_Goods(1);
            const smart_ptr<I_Trigger> trigger(
                first ? static_cast<I_Trigger*>(first->QueryInterface(IID_I_Trigger)) : nullptr);
            if (trigger)
                DropTrigger(trigger);
        }
    }
    if (const smart_ptr<I_Constrainable> constraints = smart_ptr<I_Constrainable>(table))
    {
        // The foreign keys first: a key of this table that one of them refers to (a
        // link of the table to itself) can then go too.
        for (uint16_t i = constraints->get_ConstraintCount(); i > 0; --i)
        {
            const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
            if (constraint && constraint->get_Kind() == kConstraint_ForeignKey)
                constraints->DropConstraint(constraint);
        }
        // The count is read anew because the foreign keys are gone. Position 1 is dropped each
        // time, as the remaining constraints move up.
        const uint16_t count = constraints->get_ConstraintCount();
        for (uint16_t i = 0; i < count; ++i)
            constraints->DropConstraint(constraints->get_Constraint(1));
    }
    table->RemoveAllLinks();

    // CreateTable writes no catalogue entry for a temporary table, so there is none to drop.
    if (!table->get_IsTemporary())
        DropCatalogueItems(table);
    if (const smart_ptr<I_TableStorage> files = table->get_Storage())
        files->ThrowOut();
    UnregisterTable(table);
    mStatistics.Increment(Db_Statistics::kDropTable);
}

// ---- Schema elements ----

void Database_imp::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    Localizable_Imp::WriteProperties();
    // An encrypted database stores the encryptor's example string beside the flag, with its length
    // given. It is the catalogue's counterpart to the key-check text in the header, which belongs
    // to the structure key.
    if (get_IsEncrypted())
    {
        schema->SetProperty(AsSchemaStorable(), kSysItem_DbIsEncrypted, 1);
        const I_Encryptor& encryptor = *get_Encryptor();
        schema->SetProperty(AsSchemaStorable(), kSysItem_DbEncryptedExample,
                            String().setTo(encryptor.GetExampleString(),
                                           static_cast<int32_t>(encryptor.GetExampleLength())));
    }
}

void Database_imp::WriteElements()
{
    // The order follows what refers to what: index styles before the tables whose fields use them,
    // and tables before the links that join them. System tables are left out because
    // get_TableCount does not count them.
    const smart_ptr<I_Schema> schema = get_Schema();
    WriteElements_CustomProperties();
    for (uint32_t i = 1; i <= mIndexStyles->get_Count(); ++i)
    {
        if (I_SchemaStorable_Impl* style = SchemaPart(mIndexStyles->get_ItemAt(i).get()))
        {
            // A style defined on a closed database may not know the schema yet, so it is given the
            // schema before it is told to write itself there; the tables below are treated alike.
            style->put_Schema(schema);
            style->WriteToSchema(false);
        }
    }
    const uint32_t tables = get_TableCount();
    for (uint32_t i = 1; i <= tables; ++i)
    {
        if (I_SchemaStorable_Impl* table = SchemaPart(get_TableEx(i).get()))
        {
            table->put_Schema(schema);
            table->WriteToSchema(false);
        }
    }
    for (uint32_t i = 1; i <= get_LinkCount(); ++i)
        WriteElements_Link(get_Link(i));
}

void Database_imp::ReadProperties()
{
    // The settings read reach the tables through the setters, which hand every
    // change down to the children that borrow it.
    Localizable_Imp::ReadProperties();
    ProcessEncryptedProperty();
}

void Database_imp::ReadElements()
{
    // Each kind is read after the kinds it builds on, styles before tables and tables before
    // links, and its ID counter is then moved past the highest ID found. Tables and links are not
    // cleared first, because those defined in the program are to be matched with the stored ones.
    ReadElements_CustomProperties();
    mIndexStyles = new IndexStyleArray(3, true);
    Create_ChildElements_Instances(kSysItem_IndexStyle);
    // New styles must not repeat a stored ID: with IDs 1, 4 and 7 read, the next one given out is
    // 8.
    mNextIndStyleID = get_MaxIndStyleID() + 1;

    const uint32_t tables = Create_ChildElements_Instances(kSysItem_Table);
    mNextTableID = get_MaxTableID() + 1;
    Check_AllTables_Presented_In_Schema(tables);

    // Views have no match by name as tables and links do, so the list is emptied first; otherwise
    // a second reading would list them twice. Procedures and triggers are handled the same way.
    RemoveAll(mViews, mViewNames);
    Create_ChildElements_Instances(kSysItem_View);
    mNextViewID = get_MaxViewID() + 1;

    const uint32_t links = Create_ChildElements_Instances(kSysItem_Link);
    mNextLinkID = get_MaxLinkID() + 1;
    Check_AllLinks_Presented_In_Schema(links);

    RemoveAll(mProcedures, mProcedureNames);
    Create_ChildElements_Instances(kSysItem_Procedure);
    mNextProcedureID = get_MaxStoredProcedureID() + 1;

    RemoveAll(mTriggers, mTriggerNames);
    Create_ChildElements_Instances(kSysItem_Trigger);
    mNextTriggerID = get_MaxTriggerID() + 1;
}

// Gives the object that a catalogue item is to be read into: for a table or link, the one already
// defined under the stored name if there is one, otherwise a new one. Null means that the item
// gets no object, as for an unknown kind.
smart_ptr<I_SchemaStorable> Database_imp::CreateElementInstance(SysItemKind kind, uint32_t itemId)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    switch (kind)
    {
    case kSysItem_Table:
    {
        bool named = false;
        const String name = schema->GetProperty(itemId, kSysItem_TableName, &named);
        // A temporary table writes no properties: the item it leaves (one among the
        // tables a database is created with) holds no table.
        if (!named)
            return nullptr;
        smart_ptr<I_TableEx> table;
        {
            // Not finding the table is an ordinary outcome here, so the warning about a missing
            // name is held back for this one lookup.
            const WarningsOff silence;
            table = smart_ptr<I_TableEx>(get_Table(name));
        }
        if (table)
        {
            // A table found by name does not pass through CreateTableInstance, so the ciphers it
            // would get there are given here, and the database is made the parent of its date and
            // text settings.
            if (Localizable_Imp* settings = dynamic_cast<Localizable_Imp*>(table.get()))
                settings->put_Parent(smart_ptr<I_Localizable>(static_cast<I_Localizable*>(this)), false);
            if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(table.get()))
                AdoptTable(*ciphers);
        }
        else
        {
            if (get_IsStatic() && gWarningsMode == 1)
            {
                String text(get_Name());
                text += ".";
                text += name;
                text += " was missed in static-way definitions.";
                LogWarning("Static model", text.c_str(), false);
            }
            table = CreateTableInstance();
        }
        return smart_ptr<I_SchemaStorable>(table);
    }
    case kSysItem_Trigger:
    {
        if (!pCreateTriggerFactory)
            return nullptr;
        const int32_t id = schema->GetPropertyAsLong(itemId, kSysItem_TriggerID, nullptr);
        const smart_ptr<I_Trigger> trigger =
            pCreateTriggerFactory(AsDatabaseEx(), id, schema->GetProperty(itemId, kSysItem_TriggerName, nullptr));
        if (trigger)
            AddTrigger(trigger);
        return smart_ptr<I_SchemaStorable>(trigger);
    }
    case kSysItem_Link:
    {
        const String name = schema->GetProperty(itemId, kSysItem_LinkName, nullptr);
        smart_ptr<I_Link> link;
        {
            const WarningsOff silence;
            link = get_Link(name);
        }
        if (link)
        {
            I_SchemaStorable_Impl* part = LinkSchemaPart(link.get());
            if (!part)
                return nullptr;
            // The link was there before its item was read, so it belongs to the program's
            // definitions; marked static, it stays in the list when DestroyLinks runs.
            part->put_IsStatic(true);
            return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part));
        }
        if (get_IsStatic() && gWarningsMode == 1)
        {
            String text(get_Name());
            text += ".";
            text += name;
            text += " was missed in static-way definitions.";
            LogWarning("Static model", text.c_str(), false);
        }
        link = CreateLinkInstance_FromSchema(itemId, name);
        I_SchemaStorable_Impl* part = LinkSchemaPart(link.get());
        if (!part)
            return nullptr;
        // A link made from the catalogue is marked as not static, the mark by which DestroyLinks
        // picks the links to remove. The link of an ObjectPtr field keeps whatever mark it has.
        if (link->get_Kind() != kLinkKind_ObjectPtr)
            part->put_IsStatic(false);
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part));
    }
    case kSysItem_View:
        return CreateViewInstance_FromSchema(itemId);
    case kSysItem_IndexStyle:
    {
        // The ID is read with the style's own properties.
        const smart_ptr<IndexStyle> style(
            new IndexStyle(this, schema->GetProperty(itemId, kSysItem_IndexStyleName, nullptr), false, 0));
        mIndexStyles->AddItem(smart_ptr<I_IndexStyle>(style.get()));
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(style.get()));
    }
    case kSysItem_Procedure:
        return CreateStoredProcedureInstance_FromSchema(itemId);
    default:
        return nullptr;
    }
}

void Database_imp::FinishReadFromSchema()
{
    if (!pUDF_Prepare)
        return;
    for (uint32_t i = 1; i <= mProcedures->get_Count(); ++i)
    {
        const smart_ptr<I_StoredProcedure> procedure = mProcedures->get_ItemAt(i);
        // The try stands inside the loop, so one procedure that fails does not keep those after it
        // from being prepared, nor the database from opening.
        try
        {
            pUDF_Prepare(AsDatabaseEx(), procedure);
        }
        catch (...)
        {
            // A procedure that no longer compiles stays in the database; its next
            // use reports the fault.
            String text(procedure->get_Name());
            text += " - not valid.";
            LogWarning("Stored procedure", text.c_str(), false);
        }
    }
}

void Database_imp::Check_AllTables_Presented_In_Schema(uint32_t found) const
{
    // The count of items read is compared first, and equal counts end the check. Otherwise a table
    // whose object ID is still 0 had no item read into it: with two tables defined and one stored,
    // the second is reported as not found.
    const uint32_t count = get_TableCount();
    if (found == count || count == 0)
        return;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx> table = get_TableEx(i);
        const I_SchemaStorable_Impl* part = SchemaPart(table.get());
        if (part && part->get_SchemaObjectID() == 0)
            throw xTableError(kErrTableNotFound, table->get_Name().c_str());
    }
}

void Database_imp::Check_AllLinks_Presented_In_Schema(uint32_t found) const
{
    // Every link is examined whenever the counts differ: a static link that the file
    // lacks would otherwise be used without files or a catalogue entry.
    const uint32_t count = get_LinkCount();
    if (found == count)
        return;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = mLinks->get_ItemAt(i);
        const I_SchemaStorable_Impl* part = SchemaPart(link.get());
        if (part && part->get_SchemaObjectID() == 0)
            throw xLinkError(kErrLinkNotFound, link->get_LinkName().c_str());
    }
}

smart_ptr<I_TableEx> Database_imp::FindTableWithSchemaID(uint32_t schemaId) const
{
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
    {
        // ID 0 marks a table without a catalogue item, so asking for 0 would give the first such
        // table; a caller needs a real item's ID.
        const I_SchemaStorable_Impl* part = SchemaPart(mTables->get_ItemAt(i).get());
        if (part && part->get_SchemaObjectID() == schemaId)
            return mTables->get_ItemAt(i);
    }
    return nullptr;
}

// ---- Clones ----

void Database_imp::CloneDB(smart_ptr<I_Database> target, bool withData)
{
    pCloneIntoDatabase(AsDatabaseEx(), smart_ptr<I_DatabaseEx>(target), withData);
}

void Database_imp::CloneDB(smart_ptr<I_Location> target, bool withData)
{
    pCloneToLocation(AsDatabaseEx(), target, withData);
}

// The link comes by value, so it stays alive to the end even when the list and the tables give up
// their references on the way.
void Database_imp::DropLink(smart_ptr<I_Link> link)
{
    if (!link)
        return;
    // FindIndex gives 0 for a link that is not listed; the removal is then skipped, but the tables
    // and the catalogue are still cleared of it.
    if (const uint32_t position = mLinks->FindIndex(link))
        mLinks->RemoveItemAt(position);
    // Each table forgets the link; a foreign key standing on it leaves its table first,
    // and with it the key's reference to the link.
    for (uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
        if (const smart_ptr<I_TableEx> table = smart_ptr<I_TableEx>(link->get_Table(branch)))
            table->RemoveLink(link);
    // The link's own item (for an ObjectPtr field the link item, not the field's).
    if (dynamic_cast<Link_Imp*>(link.get()) && !link->get_IsTemporary())
    {
        I_SchemaStorable_Impl* part = LinkSchemaPart(link.get());
        const smart_ptr<I_Schema> schema = get_Schema();
        if (schema && part && part->get_SchemaObjectID() != 0)
            schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
    }
    mStatistics.Increment(Db_Statistics::kDropLink);
}
smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle_ByIndex(uint32_t index) const
{
    smart_ptr<I_IndexStyle> style = At(mIndexStyles, index);
    if (!style)
        WarnMissing("Get Index style", "No index style with index ", index);
    return style;
}
smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(uint32_t id) const
{
    for (uint32_t i = 1; i <= mIndexStyles->get_Count(); ++i)
        if (mIndexStyles->get_ItemAt(i)->get_ID() == id)
            return mIndexStyles->get_ItemAt(i);
    WarnMissing("Get Index style", "No index style with ID ", id);
    return nullptr;
}
smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(const String& name) const
{
    for (uint32_t i = 1; i <= mIndexStyles->get_Count(); ++i)
        if (mIndexStyles->get_ItemAt(i)->get_Name() == name)
            return mIndexStyles->get_ItemAt(i);
    WarnMissing("Get Index style", "No index style with name ", name);
    return nullptr;
}
smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(const String& name, bool temporary)
{
    smart_ptr<I_IndexStyle> existing;
    {
        // A free name is the normal case here, so the lookup must not log it as a missing style.
        const WarningsOff silence;
        existing = get_IndexStyle(name);
    }
    if (existing)
    {
        // While the database opens, the style may already have been read from the file before the
        // program defines it; that one is then handed back and no duplicate is reported.
        if (get_DbOpening())
            return existing;
        throw xIndexStyleError(kErrIndexStyleNameNotUnique, name.c_str());
    }
    const smart_ptr<IndexStyle> made(new IndexStyle(this, name, temporary, GetNextIndStyleID(temporary)));
    const smart_ptr<I_IndexStyle> style(made.get());
    // A temporary style is neither listed nor written, so it lives just as long as someone holds
    // it. A permanent one defined on a closed database is listed now and written by WriteElements
    // during Create.
    if (!temporary)
    {
        mIndexStyles->AddItem(style);
        if (get_IsOpen())
            made->WriteToSchema(false);
    }
    mStatistics.Increment(Db_Statistics::kCreateIndexStyle);
    return style;
}
void Database_imp::DropIndexStyle(smart_ptr<I_IndexStyle> style)
{
    if (!style)
        return;
    // Fields do not tell which style they use through their schema entries alone, so
    // every field lets go of its style, whichever it was.
    for (uint32_t t = 1; t <= get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = get_Table(t);
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
            table->get_Field(f)->put_IndexStyle(nullptr);
    }
    // A temporary style was never listed, so it has no place to remove; it goes when its last
    // holder lets go.
    if (const uint32_t place = mIndexStyles->FindIndex(style))
        mIndexStyles->RemoveItemAt(place);
    const smart_ptr<I_Schema> schema = get_Schema();
    I_SchemaStorable_Impl* part = SchemaPart(style.get());
    // An object ID of 0 means that the style was never written, as when it was defined on a closed
    // database, and then there is no item to drop.
    if (!style->get_IsTemporary() && part && schema && part->get_SchemaObjectID())
        schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
    mStatistics.Increment(Db_Statistics::kDropIndexStyle);
}

// ---- Database ----

const INTERFACE_ITEM* Database::GetInterfaceTable() const
{
    // Filled once, from the first object that asks: the distance from a Database to each of its
    // bases is the same in every object of the class, so the offsets serve the others too. The
    // pair of zeros marks the end of the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

} // namespace qmx
