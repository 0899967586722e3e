/*
 * Copies a whole database into another, the schema and, if asked, the records too. The CloneDB
 * overloads settle which databases are open or must be made, then ClonedDb_ runs the steps and
 * closes again what the call had opened. The order of the steps matters: tables come before the
 * views, links and triggers that are looked up or built on them, and triggers come last. When
 * records are copied, the link step adds temporary fields to the target, the loading steps use
 * them to translate source record ids into target ones, and they are dropped at the end.
 */
#include "engine/startup/CloneDatabase.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/LinkProperties.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/startup/CloneProperties.h"
#include "engine/startup/CloneTable.h"
#include "engine/schema/fields/TmpFields.h"

namespace qmx
{

// CloneDB is overloaded, so the type of each pointer picks the function it gets; a changed
// parameter list in one overload has to be matched in its pointer type.
CloneIntoDatabaseFunc pCloneIntoDatabase = &CloneDB;
CloneToLocationFunc pCloneToLocation = &CloneDB;

namespace
{

constexpr uint32_t kErrDbLocation = 0x51501;                // ERR_DB_LOCATION
constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506;     // ERR_DATABASE_ALREADY_EXISTS
constexpr uint32_t kErrFileNotFound = 0x59502;              // ERR_OS_FILE_NOT_FOUND
constexpr uint32_t kErrTableNotFound = 0x70503;             // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x80502;             // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;              // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;  // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kTableStorageKind = 1;
// The access value that CopyRecords gives to SetBlank before it fills each new record.
constexpr EValueAccess kAccessBlank = static_cast<EValueAccess>(2);

// The database side of the engine's database objects (open, close, settings, tables
// and links by position).
I_Database& Db(const smart_ptr<I_DatabaseEx>& database)
{
    // An object without this side raises an error instead of giving null, so callers chain calls
    // on the result without a test. The reference does not hold the object: the caller's smart
    // pointer must outlive its use.
    I_Database* side = static_cast<I_Database*>(database->QueryInterface(IID_I_Database));
    if (!side)
        throw xInternalError(kErrInternalInvalidParameter, "CloneDB");
    return *side;
}

// Null goes in and comes out as null, and an object without the interface gives null as well, so
// the results are passed on to CloneCustomProperties without a test here.
I_SchemaStorable* SchemaPart(I_Unknown* object)
{
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

// Empty for a null object and for one that has no such interface; Create_ClonedDb_ tests for that
// before it reads the encoding.
smart_ptr<I_Localizable> LocalizableOf(I_Unknown* object)
{
    return smart_ptr<I_Localizable>(
        object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr);
}

// The engine database behind the interface: its views, triggers and procedures are
// reached by position only there, and its ciphers are handed over there.
Database_imp& EngineDatabase(const smart_ptr<I_DatabaseEx>& database)
{
    // Fails with an error for any other implementation of the interface, so the steps that need
    // positions or ciphers never go on with a null pointer.
    Database_imp* engine = dynamic_cast<Database_imp*>(database.get());
    if (!engine)
        throw xInternalError(kErrInternalInvalidParameter, "CloneDB");
    return *engine;
}

// Finds the copy of a source table by its name. A miss is an error, never a null result, so
// callers use the table at once; it also means that CloneTables must have run before any step that
// calls this.
smart_ptr<I_TableEx> TargetTable(const smart_ptr<I_DatabaseEx>& target, const String& name)
{
    smart_ptr<I_TableEx> table;
    {
        // The inner block limits the silence to the lookup itself: it has ended by the time the
        // missing table is reported below.
        const WarningsOff quiet;
        table = FindTableEx(target->get_Tables(), name);
    }
    if (!table)
        throw xTableError(kErrTableNotFound, name.c_str());
    return table;
}

// The same contract as TargetTable, for a field: found by name with warnings off during the
// search, and an error carrying the name if it is not there.
smart_ptr<I_FieldEx> TargetField(const smart_ptr<I_TableEx>& table, const String& name)
{
    smart_ptr<I_FieldEx> field;
    {
        const WarningsOff quiet;
        field = table->get_FieldEx(name);
    }
    if (!field)
        throw xFieldError(kErrFieldNotFound, name.c_str());
    return field;
}

// The target's field named like `source` in the table named like its table.
smart_ptr<I_FieldEx> TargetField(const smart_ptr<I_DatabaseEx>& target, const I_Field& source)
{
    // The table is looked up first, so a missing table is reported as such and not as a missing
    // field.
    return TargetField(TargetTable(target, source.get_Table()->get_Name()), source.get_Name());
}

// The clean-up on a way out that is already failing: its own errors would hide the
// one that is passed on, so they are dropped.
template <class Step> void Quietly(Step step)
{
    try
    {
        step();
    }
    catch (...)
    {
    }
}

// Puts a database back into the state it had before the clone. wasOpen must be read before the
// Open call; the second test keeps a database that has been closed in the meantime from being
// closed twice.
void CloseUnless(bool wasOpen, const smart_ptr<I_DatabaseEx>& database)
{
    if (!wasOpen && Db(database).get_IsOpen())
        Db(database).Close();
}

// Index upkeep off on the target and forced reading on at the source while one table's
// records are copied, and back on whatever happens.
class TableCopyMode
{
public:
    // The tables are switched before the first record is read, and the object must live until the
    // last one is added; CopyRecords therefore declares it ahead of everything else.
    TableCopyMode(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target)
        : mSource(source), mTarget(target)
    {
        mTarget->put_IndexChanges(false);
        mSource->put_ForceRead(true);
    }
    // Undoes the two switches in reverse order. Each has its own Quietly, so a failure of the
    // first does not skip the second, and no exception leaves the destructor, which would end the
    // program if another were already under way.
    ~TableCopyMode()
    {
        Quietly([this] { mSource->put_ForceRead(false); });
        Quietly([this] { mTarget->put_IndexChanges(true); });
    }
    // A copy would switch the modes back when the first of the two objects died, while the other
    // still counted on them.
    TableCopyMode(const TableCopyMode&) = delete;
    TableCopyMode& operator=(const TableCopyMode&) = delete;

private:
    smart_ptr<I_TableEx> mSource;
    smart_ptr<I_TableEx> mTarget;
};

// Adds the first count records of the source to the target in the source's reading order. The
// caller passes the record count it has just read, and the loop relies on it rather than on an
// end-of-table test.
void CopyRecords(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target, uint32_t count)
{
    const TableCopyMode mode(source, target);
    // Prepared once for all records, since the pairing of the fields does not change from one
    // record to the next.
    const smart_ptr<FieldExArray> fields = PrepareTargetFieldsArray_(source, target);
    source->FirstRecord();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // Each round begins with a blank record, so that nothing of the record before it is
        // carried over into a field that the copy does not fill.
        target->SetBlank(kAccessBlank);
        Clone_Current_Record_(source, *fields);
        target->AddRecord();
        // Also runs after the last record: with a count of 3 it moves to records 2 and 3 and then
        // once beyond, where nothing more is read.
        source->NextRecord();
    }
}

smart_ptr<I_PropertyContainer> BinaryLinkProperties(const smart_ptr<I_DatabaseEx>& target, const I_Link& link,
                                                    bool copyData)
{
    // The smart_ptr asks the link for the interface and stays empty if it has none. The const_cast
    // is needed because it takes a pointer to a non-const object.
    const smart_ptr<I_Link2> binary(const_cast<I_Link*>(&link));
    if (!binary)
        throw xLinkError(kErrInternalInvalidParameter, link.get_LinkName().c_str());
    const smart_ptr<I_TableEx> left = TargetTable(target, link.get_Table(1)->get_Name());
    const smart_ptr<I_TableEx> right = TargetTable(target, link.get_Table(2)->get_Name());
    // The key fields are for LoadData_BinaryLink, which translates record ids with them. They are
    // made only when records will follow, because on a successful clone without data nothing would
    // drop them again.
    if (copyData)
    {
        Create_TMP_KEY_Field(left);
        Create_TMP_KEY_Field(right);
    }
    return Create_Binary_Link_Properties(smart_ptr<I_Table>(left.get()), smart_ptr<I_Table>(right.get()),
                                         binary->get_LeftType(), binary->get_RightType(), link.get_OnDelete(),
                                         kStorage_Default);
}

// One field pair, or several; only over one pair can the key be an identity field,
// whose values are record ids and so are translated like ObjectPtr values.
smart_ptr<I_PropertyContainer> LinkOnValuesProperties(const smart_ptr<I_DatabaseEx>& target, const I_Link& link,
                                                      bool copyData)
{
    const smart_ptr<I_LinkOnValues> values(const_cast<I_Link*>(&link));
    // A link without this interface counts as one with no pairs, so both cases end in the same
    // error.
    const uint16_t pairs = values ? values->get_FieldCount() : 0;
    if (pairs == 0)
        throw xLinkError(kErrInternalInvalidParameter, link.get_LinkName().c_str());
    if (pairs == 1)
    {
        const smart_ptr<I_FieldEx> key = TargetField(target, *values->get_PrimaryKeyField(1));
        const smart_ptr<I_FieldEx> pointer = TargetField(target, *values->get_ForeignKeyField(1));
        // Suppose the record with id 5 in the source becomes record 3 in the target: a pointer
        // value of 5 must then become 3. The temporary key and pointer fields made here let
        // Clone_All_PTRs do that after loading. Any other key is copied as a plain value, and its
        // pointers still match without translation.
        if (copyData && key->get_Identity())
            Create_TMP_PTR_Field(pointer, Create_TMP_KEY_Field(key->get_TableEx()));
        return Create_ForeignKey_Properties(smart_ptr<I_Field>(key.get()), smart_ptr<I_Field>(pointer.get()),
                                            link.get_OnDelete(), link.get_OnUpdate());
    }
    const smart_ptr<FieldArray> keys(new FieldArray(pairs, true));
    const smart_ptr<FieldArray> pointers(new FieldArray(pairs, true));
    // Both arrays are filled in step, because a key and its pointer belong together by position
    // alone: item 2 of the one goes with item 2 of the other.
    for (uint16_t i = 1; i <= pairs; ++i)
    {
        keys->AddItem(smart_ptr<I_Field>(TargetField(target, *values->get_PrimaryKeyField(i)).get()));
        pointers->AddItem(smart_ptr<I_Field>(TargetField(target, *values->get_ForeignKeyField(i)).get()));
    }
    return Create_ForeignKey_Properties(keys, pointers, link.get_OnDelete(), link.get_OnUpdate());
}

// Finds the first constraint of the given kind that covers exactly this one field, or gives null.
// A unique constraint over two fields is not a match for either of them, so CloneConstraints
// cannot drop it by mistake.
smart_ptr<I_Constraint> FindConstraintOn(const I_Constrainable& constraints, EConstraintKind kind,
                                         const String& fieldName)
{
    for (uint16_t i = 1; i <= constraints.get_ConstraintCount(); ++i)
    {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(i);
        if (constraint && constraint->get_Kind() == kind && constraint->get_FieldCount() == 1 &&
            constraint->get_Field(1)->get_Name() == fieldName)
            return constraint;
    }
    return nullptr;
}

// Makes one trigger on the target's own table or view of the same name, which must exist by now.
// For a triggering object of another type, made stays empty and nothing is created.
void CloneTrigger(const smart_ptr<I_DatabaseEx>& target, const I_Trigger& trigger)
{
    constexpr uint32_t kOnTable = 1;
    constexpr uint32_t kOnView = 2;
    smart_ptr<I_Trigger> made;
    const uint32_t kind = trigger.get_TriggeringObjectType();
    const uint16_t events = static_cast<uint16_t>(trigger.get_TriggerEvents());
    if (kind == kOnTable)
    {
        const smart_ptr<I_TableEx> table = TargetTable(target, trigger.get_TriggeringTable()->get_Name());
        made = target->CreateTrigger(trigger.get_Name(), table, trigger.get_ForEachRow(), trigger.get_Text(),
                                     trigger.get_Enabled(), trigger.get_TriggerTime(), events);
    }
    else if (kind == kOnView)
    {
        const String& name = trigger.get_TriggeringView()->get_Name();
        // Views are not among the tables that TargetTable searches, so they have their own lookup,
        // with a missing one reported through the same table error.
        const smart_ptr<I_View> view = target->get_View(name);
        if (!view)
            throw xTableError(kErrTableNotFound, name.c_str());
        made = target->CreateTrigger(trigger.get_Name(), view, trigger.get_ForEachRow(), trigger.get_Text(),
                                     trigger.get_Enabled(), trigger.get_TriggerTime(), events);
    }
    if (made)
        CloneCustomProperties(SchemaPart(const_cast<I_Trigger*>(&trigger)), SchemaPart(made.get()));
}

// The steps after the tables, while temporary fields may stand in the target.
void CloneLinksAndData(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData)
{
    // Must come before LoadData: it sets up the temporary fields, and these have to stand in the
    // target while the records are added.
    Clone_Links(source, target, copyData);
    CloneStoredProcedures(source, target);
    // Pointers are translated only when all tables are loaded, since a pointer may lead to a table
    // that is filled later. The binary links still need the temporary keys, so the fields are
    // dropped after both.
    if (copyData)
    {
        LoadData(source, target);
        Clone_All_PTRs(source, target);
        LoadData_BinaryLink(source, target);
        Drop_TMPFields_(source, target);
    }
}

// Runs the steps in the order their dependencies ask for. The target has to be open and without
// tables; the test comes first, so a database that already has some is refused before anything in
// it is changed.
void CloneEverything(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData)
{
    if (Db(target).get_TableCount() != 0)
        throw xDBError(kErrDatabaseAlreadyExists, Db(target).get_Name().c_str());
    CloneDbProperties(source, target);
    CloneIndexStyles(source, target);
    CloneTables(source, target);
    CloneViews(source, target);
    // Only the steps from here on create temporary fields, so a failure in an earlier step has
    // none to remove and passes straight through.
    try
    {
        CloneLinksAndData(source, target, copyData);
    }
    catch (...)
    {
        Quietly([&] { Drop_TMPFields_(source, target); });
        // The triggers follow even so; the failure that stopped the copy is the one
        // reported.
        Quietly([&] { CloneTriggers(source, target); });
        // Passes on the original error. The exceptions swallowed inside Quietly were finished
        // there, so the one being handled here is again the first.
        throw;
    }
    // Coming after the data, the source's triggers are not yet in the target while its records are
    // being added, and so cannot act on them.
    CloneTriggers(source, target);
}

// A database that a failed clone made: nothing of it is wanted.
void Discard(const smart_ptr<I_DatabaseEx>& made)
{
    // Closed first, then thrown out. The steps are wrapped one by one so that a Close that fails,
    // for instance because the database is closed already, does not keep ThrowOut from being
    // tried.
    Quietly([&] { Db(made).Close(); });
    Quietly([&] { Db(made).ThrowOut(); });
}

// The target names the description file of the new database, in a folder that
// exists: without a file name the database's files would be nameless hidden ones, and
// in a missing folder the first file would fail with a bare system error.
void CheckCloneTarget(const I_Location& location)
{
    // Other locations are refused by the target's Create, which takes disk ones only.
    const I_Disk_Location* onDisk = dynamic_cast<const I_Disk_Location*>(&location);
    if (!onDisk)
        return;
    // The path may be null, in which case the errors below carry a null text.
    const String* path = location.get_Path();
    const UChar* text = path ? path->c_str() : nullptr;
    if (onDisk->get_FileName().isEmpty())
        throw xDBError(kErrDbLocation, text);
    // Only a named disk folder that turns out not to be a directory is refused. With no parent, no
    // path or a parent of another type there is nothing to test, and the location is let through.
    const smart_ptr<I_Location> folder = location.get_ParentDirectory();
    const I_Disk_Location* folderOnDisk = dynamic_cast<const I_Disk_Location*>(folder.get());
    const String* folderPath = folder ? folder->get_Path() : nullptr;
    // An empty folder path is the working folder.
    if (folderOnDisk && folderPath && !folderPath->isEmpty() && !folderOnDisk->get_IsDirectory())
        throw xOSFileError(kErrFileNotFound, text);
}

} // namespace

// Clones into an existing database object. A null argument makes the call do nothing. Databases
// that were closed are opened for the copy and closed afterwards, while those already open stay
// open. The target belongs to the caller, so it is not thrown out when the clone fails.
void CloneDB(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target, bool copyData)
{
    if (!source || !target)
        return;
    const bool sourceWasOpen = Db(source).get_IsOpen();
    if (!sourceWasOpen)
        Db(source).Open();
    const bool targetWasOpen = Db(target).get_IsOpen();
    if (!targetWasOpen)
    {
        // The source may have been opened just above, and ClonedDb_, which would close it, is not
        // reached if this Open fails; so it is closed here.
        try
        {
            Db(target).Open();
        }
        catch (...)
        {
            Quietly([&] { CloseUnless(sourceWasOpen, source); });
            throw;
        }
    }
    ClonedDb_(source, target, copyData, sourceWasOpen, targetWasOpen);
}

// Clones into a new database at the given location. The new database belongs to this call until it
// succeeds: any failure removes it, and the source returns to its earlier open or closed state.
void CloneDB(smart_ptr<I_DatabaseEx> source, smart_ptr<I_Location> location, bool copyData)
{
    if (!source || !location)
        return;
    const bool sourceWasOpen = Db(source).get_IsOpen();
    if (!sourceWasOpen)
        Db(source).Open();
    smart_ptr<I_DatabaseEx> target;
    // If this fails there is no target to clean up here, because Create_ClonedDb_ discards what it
    // has made before it throws; only the source is left to close.
    try
    {
        target = Create_ClonedDb_(source, location);
    }
    catch (...)
    {
        Quietly([&] { CloseUnless(sourceWasOpen, source); });
        throw;
    }
    try
    {
        // The false says that the target was not open before, so ClonedDb_ closes the new database
        // at the end.
        ClonedDb_(source, target, copyData, sourceWasOpen, false);
    }
    catch (...)
    {
        // ClonedDb_ has already tried to close both databases by now, so what remains is to get
        // rid of the half-filled target.
        Discard(target);
        throw;
    }
}

// The source is only given its location here. The overload called below finds it closed, so it
// opens it for the copy and closes it afterwards.
void CloneDB(smart_ptr<I_Location> source, smart_ptr<I_Location> target, bool copyData)
{
    if (!source || !target)
        return;
    const smart_ptr<I_DatabaseEx> database = pCreateDatabaseExFactory(kStorage_Default);
    Db(database).put_Location(source);
    CloneDB(database, target, copyData);
}

// Makes the empty target with the source's physical settings and returns it for ClonedDb_ to fill.
// Segment size, mode and encoding are set before Create, and the encryption is taken over after
// it, before any schema or record is written.
smart_ptr<I_DatabaseEx> Create_ClonedDb_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_Location>& location)
{
    // Checked before anything is created, so a refused location leaves nothing behind.
    CheckCloneTarget(*location);
    const smart_ptr<I_DatabaseEx> target = pCreateDatabaseExFactory(kStorage_Default);
    Db(target).put_Location(location);
    Db(target).put_SegmentSize(Db(source).get_SegmentSize());
    Db(target).put_Mode(Db(source).get_Mode());
    const smart_ptr<I_Localizable> from = LocalizableOf(source.get());
    const smart_ptr<I_Localizable> to = LocalizableOf(target.get());
    if (from && to)
    {
        const String encoding = from->get_StorageEncoding();
        // An encoding whose name ends in BE is not handed on, and the target keeps its own
        // default: UTF-16LE would be taken over, UTF-16BE would not.
        if (!encoding.endsWith(String("BE")))
            to->put_StorageEncoding(encoding);
    }
    Db(target).Create();
    // The caller has no pointer to the target until this function returns, so the new database has
    // to be discarded here if the takeover fails.
    try
    {
        EngineDatabase(target).TakeOverEncryption(EngineDatabase(source));
    }
    catch (...)
    {
        Discard(target);
        throw;
    }
    return target;
}

// Fills an open target from an open source and then closes the ones that the two flags report as
// closed before. After a failure the closing is done quietly, so the first error survives; after a
// success an error from closing reaches the caller.
void ClonedDb_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData,
               bool sourceWasOpen, bool targetWasOpen)
{
    try
    {
        CloneEverything(source, target, copyData);
    }
    catch (...)
    {
        Quietly([&] { CloseUnless(sourceWasOpen, source); });
        Quietly([&] { CloseUnless(targetWasOpen, target); });
        throw;
    }
    CloseUnless(sourceWasOpen, source);
    CloseUnless(targetWasOpen, target);
}

// Carries over the settings of the database itself. CloneEverything calls it first, so they are in
// place before any table is made.
void CloneDbProperties(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    Db(target).put_SchemaVersion(Db(source).get_SchemaVersion());
    Db(target).put_DateFormat(Db(source).get_DateFormat());
    Db(target).put_DateSep(Db(source).get_DateSep());
    Db(target).put_TimeSep(Db(source).get_TimeSep());
    Db(target).put_CenturyBound(Db(source).get_CenturyBound());
    CloneLocalizableProperties(LocalizableOf(source.get()), LocalizableOf(target.get()));
    CloneCustomProperties(SchemaPart(source.get()), SchemaPart(target.get()));
}

void CloneIndexStyles(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const uint32_t count = Db(source).get_IndexStyleCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_IndexStyle> style = Db(source).get_IndexStyle_ByIndex(i);
        // A position without a style is passed over, so the target can end up with fewer styles
        // than the source has positions.
        if (!style)
            continue;
        const smart_ptr<I_IndexStyle> made = Db(target).CreateIndexStyle(style->get_Name(), false);
        const I_PropertyContainer* from = dynamic_cast<const I_PropertyContainer*>(style.get());
        I_PropertyContainer* to = dynamic_cast<I_PropertyContainer*>(made.get());
        // The style's own properties are copied only if both objects can hold them; the custom
        // properties are a separate set and follow below in either case.
        if (from && to)
            for (uint32_t j = 1; j <= from->get_Count(); ++j)
                to->Add(from->get_Property(j));
        CloneCustomProperties(SchemaPart(style.get()), SchemaPart(made.get()));
    }
}

// Works in two passes over the same list: first the bare tables, then their fields and primary
// keys. Foreign keys and binary links are left to Clone_Links.
void CloneTables(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(source);
    const uint32_t count = tables->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx>& table = tables->get_ItemAt(i);
        // The kind is taken from the source table's storage, so a table keeps its kind in the
        // copy.
        const smart_ptr<I_Table> made = Db(target).CreateTable(table->get_Name(), table->get_Storage()->get_TableKind(),
                                                            kStorage_Default, kTableStorageKind);
        CloneLocalizableProperties(LocalizableOf(table.get()), LocalizableOf(made.get()));
        CloneCustomProperties(SchemaPart(table.get()), SchemaPart(made.get()));
    }
    // Every table is there before the first field: an ObjectPtr field points at one.
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx>& table = tables->get_ItemAt(i);
        const smart_ptr<I_TableEx> made = TargetTable(target, table->get_Name());
        CloneFields(table, made, ECalculatedFields::kKeep, ERefusedFields::kStop);
        // Has to follow the fields, because a primary key is attached to a target field found by
        // name.
        CloneConstraints(table, made);
    }
    Db(target).Flush();
}

// Makes each view anew from its name and text, going through the source's views by position.
void CloneViews(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const Database_imp& engine = EngineDatabase(source);
    const uint32_t count = engine.get_ViewCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_View> view = engine.get_View(i);
        const smart_ptr<I_View> made = target->CreateView(view->get_Name(), view->get_Text(), nullptr, nullptr);
        CloneCustomProperties(SchemaPart(view.get()), SchemaPart(made.get()));
    }
}

// Makes the links between the copied tables and, when records will follow, the temporary fields
// needed to translate record ids. It expects all tables and fields to be in place and must run
// before LoadData.
void Clone_Links(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData)
{
    const uint32_t count = Db(source).get_LinkCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = Db(source).get_Link(i);
        const ELinkKind kind = link->get_Kind();
        smart_ptr<I_PropertyContainer> properties;
        // Such a link is itself a field and came into the target with CloneFields, so no link is
        // created for it. All that may be missing is the temporary fields for its record ids.
        if (kind == kLinkKind_ObjectPtr)
        {
            if (copyData)
            {
                const smart_ptr<I_FieldEx> pointer(link);
                if (!pointer)
                    throw xLinkError(kErrInternalInvalidParameter, link->get_LinkName().c_str());
                Create_TMPFields_For_ConvertRecIDs(TargetField(target, *pointer));
            }
            continue;
        }
        if (kind == kLinkKind_Binary)
            properties = BinaryLinkProperties(target, *link, copyData);
        else if (kind == kLinkKind_OnValues)
            properties = LinkOnValuesProperties(target, *link, copyData);
        // The link keeps its name, by which LoadData_BinaryLink finds it again in the target.
        const smart_ptr<I_Link> made = Db(target).CreateLink(link->get_LinkName(), kind,
                                                          smart_ptr<const I_PropertyContainer>(properties.get()),
                                                          false, true);
        CloneCustomProperties(LinkSchemaPart(link.get()), LinkSchemaPart(made.get()));
    }
    Db(target).Flush();
}

// Procedures are made from name and text alone, whether or not records are copied.
void CloneStoredProcedures(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const Database_imp& engine = EngineDatabase(source);
    const uint32_t count = engine.get_StoredProcedureCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_StoredProcedure> procedure = engine.get_StoredProcedure(i);
        const smart_ptr<I_StoredProcedure> made =
            target->CreateStoredProcedure(procedure->get_Name(), procedure->get_Text(), nullptr);
        CloneCustomProperties(SchemaPart(procedure.get()), SchemaPart(made.get()));
    }
}

// Copies the records table by table and flushes after each one. Record ids can differ in the
// target, so pointer values are not final until Clone_All_PTRs has run.
void LoadData(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(source);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
    {
        const smart_ptr<I_TableEx>& table = tables->get_ItemAt(i);
        const uint32_t records = table->get_RecordCount();
        // An empty table is skipped before its modes are switched or its fields are paired.
        if (records == 0)
            continue;
        CopyRecords(table, TargetTable(target, table->get_Name()), records);
        Db(target).Flush();
    }
}

// Goes through the target's fields, with the source giving only the table names, and rewrites
// those that have a temporary pointer field beside them.
void Clone_All_PTRs(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(source);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
    {
        const smart_ptr<I_TableEx> table = TargetTable(target, tables->get_ItemAt(i)->get_Name());
        if (table->get_RecordCount() == 0)
            continue;
        for (uint16_t j = 1; j <= table->get_FieldCount(); ++j)
        {
            const smart_ptr<I_FieldEx> field = table->get_FieldEx(j);
            // The temporary fields are part of the target table at this point, so the loop meets
            // them too; they are helpers and not pointers to be rewritten.
            if (IsTmpField(*field))
                continue;
            // Only a field whose record ids need translating has a companion. For all others the
            // lookup gives null and the copied value stays.
            if (const smart_ptr<I_FieldEx> pointers = Get_TMPPtr_Field(field))
                Clone_PTR_(field, pointers);
        }
    }
}

// Rebuilds the record pairs of the binary links, which are not stored in any field and so did not
// come with LoadData. It needs all records loaded and the temporary keys still present.
void LoadData_BinaryLink(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const uint32_t count = Db(source).get_LinkCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = Db(source).get_Link(i);
        if (link->get_Kind() != kLinkKind_Binary)
            continue;
        // Matched by name, since the position of a link in the target need not be the one it has
        // in the source.
        const smart_ptr<I_Link> copy = Db(target).get_Link(link->get_LinkName());
        const smart_ptr<I_Link2> from(link);
        const smart_ptr<I_Link2> to(copy);
        if (!from || !to)
            throw xLinkError(kErrLinkNotFound, link->get_LinkName().c_str());
        const smart_ptr<I_FieldEx> leftKey = Get_TMPKey_Field(TargetTable(target, link->get_Table(1)->get_Name()));
        const smart_ptr<I_FieldEx> rightKey = Get_TMPKey_Field(TargetTable(target, link->get_Table(2)->get_Name()));
        // Set after LoadData has filled the keys and before the first id is converted with them.
        if (leftKey)
            leftKey->put_Unique(true);
        if (rightKey)
            rightKey->put_Unique(true);
        const smart_ptr<BitSet> ones = from->FindAllLinkedIn1Table();
        const smart_ptr<SetIterator> walk = ones ? ones->get_Iterator() : nullptr;
        // Zero marks the end of the walk and is never a record id here. For records 2 and 5 the
        // loop sees 2, then 5, then 0; a missing set starts with 0 and does nothing.
        for (uint32_t one = walk ? walk->FirstItem() : 0; one != 0; one = walk->NextItem())
        {
            const smart_ptr<ArraySet> many = from->FindLinkedFrom1ToMany(one);
            if (!many)
                continue;
            for (const uint32_t* other = many->get_Begin(); other != many->get_End(); ++other)
            {
                // Fresh copies for every pair, because ConvertRecIDs_ changes them in place. If
                // record 2 is linked to 7 and 9, converting one itself would start the second pair
                // from an id already translated.
                uint32_t left = one;
                uint32_t right = *other;
                ConvertRecIDs_(leftKey, rightKey, left, right);
                to->LinkRecords(left, right);
            }
        }
        Db(target).Flush();
    }
}

// Removes the helpers from every copied table. It also serves as clean-up after a failure, when
// only some of the tables may have been given such fields.
void Drop_TMPFields_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(source);
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
        Drop_TMP_Fields(TargetTable(target, tables->get_ItemAt(i)->get_Name()));
    Db(target).Flush();
}

void CloneTriggers(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target)
{
    const Database_imp& engine = EngineDatabase(source);
    const uint32_t count = engine.get_TriggerCount();
    // The smart pointer returned by get_Trigger lives until the call is over, so the reference
    // stays valid throughout CloneTrigger.
    for (uint32_t i = 1; i <= count; ++i)
        CloneTrigger(target, *engine.get_Trigger(i));
}

// Carries over the primary keys only; constraints of other kinds are passed over here. If either
// table cannot have constraints, it returns without doing anything.
void CloneConstraints(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target)
{
    const smart_ptr<I_Constrainable> from(source);
    const smart_ptr<I_Constrainable> to(target);
    if (!from || !to)
        return;
    const uint16_t count = from->get_ConstraintCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Constraint> constraint = from->get_Constraint(i);
        if (!constraint || constraint->get_Kind() != kConstraint_PrimaryKey)
            continue;
        // The target's own field is needed, as the new key must not refer to the source's. If the
        // source has both a unique and a primary key on this field, the target's unique key stays;
        // otherwise it is dropped before the primary key is added.
        const smart_ptr<I_FieldEx> field = TargetField(target, constraint->get_Field(1)->get_Name());
        // The field came with the key's uniqueness as its own unique key; the primary
        // key takes its place, as in the source.
        if (!FindConstraintOn(*from, kConstraint_Unique, constraint->get_Field(1)->get_Name()))
            if (const smart_ptr<I_Constraint> unique = FindConstraintOn(*to, kConstraint_Unique, field->get_Name()))
                to->DropConstraint(unique);
        const smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>(field.get()))));
        const smart_ptr<I_Constraint> made =
            CreateConstraint(smart_ptr<I_Table>(target.get()), constraint->get_Name(), kConstraint_PrimaryKey,
                             constraint->get_Level(), constraint->get_IsTemporary(),
                             smart_ptr<const I_PropertyContainer>(properties.get()));
        // CreateConstraint builds the key with the source's name, level and temporary flag; it
        // becomes part of the target table through this call.
        to->AddConstraint(made);
    }
}

// A source field without a style leaves the target field's style as it is rather than clearing it.
void CloneFieldIndexStyle_(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_FieldEx>& target)
{
    if (const smart_ptr<I_IndexStyle> style = source->get_IndexStyle())
        target->put_IndexStyle(style);
}

} // namespace qmx
