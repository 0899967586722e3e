// qmx::Database_imp: the local database. It owns its storage (the volume files), its
// schema catalogue, the registry of its tables, links, views, triggers, stored
// procedures, indexes and index styles with their ID counters, its date and time
// format, a lock manager, clocks and statistics, and the map of SQL functions.
// qmx::Database is the plain database over it; the SQL database is the other.
//
// Lifecycle:
//   made    (construction and FinishConstruction: the schema catalogue exists)
//   open    (Create or Open succeeded; listed in the DatabaseManager)
//   closed  (Close, or an Open that failed after the files were opened: every file
//            is closed again, nothing is listed)
// Static objects: the tables and links the host defines on a closed database belong
// to the object and survive Close; everything read from the file while the database
// opens is dropped when it closes. The database's own static flag is false while it
// is open and true otherwise.
//
// Table positions: the schema's system tables come first in the table list and are
// not counted; user table i is list position i + get_SysTablesCount.
//
// IDs: permanent objects count up from 1; temporary tables and links (and every table
// and link of a database in RAM) count down from -1. After the schema has been read
// each counter is one more than the greatest ID of its objects.
//
// Encryption: the database is the root of the tree database, tables, fields along
// which the data cipher pair is handed down (Encryptable_Imp); its structure (the
// two catalogue tables) has a pair of its own, recorded in the database header.
//
// Dumps (Database_imp_Dumps.cpp): only the XML dump (kind 2) is handled here; the
// SQL database handles kind 1 itself and passes the other kinds on. Any other kind is
// refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT (0xA502, the kind
// in decimal) before a file is made or opened. A dump file is created exclusively
// with permission 0600 (an existing file is refused with xOSFileError EEXIST and the
// path, untouched); every file opened is closed on every way out.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/object/noncopyable.h"
#include "base/sets/Set.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "engine/database/Clocks.h"
#include "engine/database/DbStorage.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/expr/FuncFactory.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_ClientHandler.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_Transaction.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/HashMap.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/Localizable_Imp.h"
#include "engine/storage/locks/LockManager.h"

namespace qmx
{

class I_Encryptor;
class I_IndexStyle;
class xException;

using LinkArray = ArrayOfSmartPtrs<smart_ptr<I_Link>>;
using ViewArray = ArrayOfSmartPtrs<smart_ptr<I_View>>;
using TriggerArray = ArrayOfSmartPtrs<smart_ptr<I_Trigger>>;
using StoredProcedureArray = ArrayOfSmartPtrs<smart_ptr<I_StoredProcedure>>;
using IndexStyleArray = ArrayOfSmartPtrs<smart_ptr<I_IndexStyle>>;

// Hooks the SQL database installs: the maker of trigger objects (database, trigger
// ID, name) and the preparation of each stored procedure once the schema is read.
// Every plain database constructor resets the trigger factory.
using TriggerFactoryFunc = smart_ptr<I_Trigger> (*)(smart_ptr<I_DatabaseEx> database, int32_t id,
                                                    const String& name);
using UDF_PrepareFunc = void (*)(smart_ptr<I_DatabaseEx> database, smart_ptr<I_StoredProcedure> procedure);
extern TriggerFactoryFunc pCreateTriggerFactory;
extern UDF_PrepareFunc pUDF_Prepare;

// The copies of a database, which the schema tools above this layer make; defined
// and set there, so CloneDB reaches them without knowing the tools.
using CloneIntoDatabaseFunc = void (*)(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target,
                                       bool copyData);
using CloneToLocationFunc = void (*)(smart_ptr<I_DatabaseEx> source, smart_ptr<I_Location> location, bool copyData);
extern CloneIntoDatabaseFunc pCloneIntoDatabase;
extern CloneToLocationFunc pCloneToLocation;

// The storage type of a table or link of a database: a child kStorage_Default takes
// the parent's type; under a parent in RAM every child is in RAM; otherwise the
// child's own type.
EStorageType Alg_CorrectStorageTypeOfSubObject(EStorageType parent, EStorageType child);

// The part of a link that is its catalogue item under the database: the link part
// of an engine link (also of an ObjectPtr field, whose 1952 answers its field's
// part), else what the link answers for 1952; null for none.
I_SchemaStorable_Impl* LinkSchemaPart(I_Link* link);

class Database_imp : public I_Database,
                     public I_DatabaseEx,
                     public I_DatabaseObjects,
                     public Localizable_Imp,
                     public Encryptable_Imp,
                     public I_SchemaStorable_Impl,
                     public ForeignPlugin_imp,
                     public noncopyable
{
public:
    // kStorage_Default is kept as the storage's kStorage_Disk.
    explicit Database_imp(EStorageType storage);
    // Close when open, else DestroyApplicationDomain; errors are dropped.
    ~Database_imp() override;

    // ---- I_Database ----
    // The description file's name ("db.zdb") of a database on disk, else "".
    const String& get_Name() const override;
    uint32_t get_TableCount() const override;
    uint32_t get_LinkCount() const override;
    uint32_t get_Error() const override { return 0; }
    uint16_t get_SchemaVersion() const override;
    void put_SchemaVersion(uint16_t version) override;
    uint64_t get_Size() const override;
    uint32_t get_IndexCount() const override;
    // The setters tell the client handler, when one is installed; nothing is stored
    // in the file.
    EDateFormat get_DateFormat() const override { return mFormat.DateFormat; }
    void put_DateFormat(EDateFormat format) override;
    uint16_t get_DateSep() const override { return mFormat.DateSep; }
    void put_DateSep(uint16_t separator) override;
    uint16_t get_TimeSep() const override { return mFormat.TimeSep; }
    void put_TimeSep(uint16_t separator) override;
    uint16_t get_CenturyBound() const override { return mFormat.CenturyBound; }
    void put_CenturyBound(uint16_t bound) override;
    uint32_t get_Century1() const override { return static_cast<uint32_t>(mFormat.Century1); }
    void put_Century1(uint32_t century) override;
    uint32_t get_Century2() const override { return static_cast<uint32_t>(mFormat.Century2); }
    void put_Century2(uint32_t century) override;
    const DTFormat* get_DTFormat() const override { return &mFormat; }
    bool get_BigEndian() const override;
    void put_BigEndian(bool bigEndian) override;
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    bool get_IsRemote() const override { return mIsRemote; }
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    DbMode get_Mode() const override;
    void put_Mode(DbMode mode) override;
    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override;
    // Files, catalogue, the database's own properties and every static object's
    // files; then Flush and registration. ERR_DB_LOCATION (0x51501) without a
    // location.
    void Create() override;
    // Files, structure-key check, schema (not for a database in RAM), registration.
    // A failure after the files opened closes them again before it passes on.
    void Open() override;
    // Unregisters and empties the function map in any state; an open database drops
    // what it read from the file, flushes and closes its files. A failure of its
    // flush is Close's; on disk with a journal, once that flush has committed, what
    // fails after it (the volume headers' rewrite, the journal's removal) goes to the
    // warnings log instead: Close succeeds, the files are closed, and the next Open
    // rolls the hot journal back to that commit.
    void Close() override;
    // Nothing on a read-only database; else catalogue and storage, and counter 16.
    void Flush() override;
    // Deletes the files; ERR_INTERNAL_EMBFILE_IS_OPENED (0x99516) while open.
    void ThrowOut() override;
    void CloneDB(smart_ptr<I_Database> target, bool withData) override;
    void CloneDB(smart_ptr<I_Location> target, bool withData) override;
    // Null (warning "Get Table" while warnings are on) beyond the user tables.
    smart_ptr<I_Table> get_Table(uint32_t index) const override;
    // Any table, system tables included, letter case ignored.
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> GetTableByID(int32_t id) const override;
    smart_ptr<I_Link> get_Link(uint32_t index) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> GetLinkByID(int32_t id) const override;
    // A new value of the type (nullable when bit 0 of `flags` is set) with its one
    // type-specific argument; null for a code without a value class.
    smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, void* parameter) override;
    // An empty name is chosen free ("table_<n>", for kinds 1 and 3 "tmp_table_<n>");
    // a permanent table in RAM becomes temporary. ERR_TABLE_BAD_NAME (0x70502, the
    // name) for an ill-formed name, the uniqueness check's error for a taken one;
    // nothing is registered then. On an open database the table's files are made and
    // a permanent or system table is written into the catalogue; a failure there
    // takes the table out again (items, files, list and name map) before it passes on.
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                   uint32_t storageKind) override;
    // ERR_TABLE_IN_USE (0x70508, the name; with a consumer also its description)
    // before anything changes. Then the table's triggers, constraints and links go,
    // its catalogue items (a permanent table's) and files, its list and name map
    // entries; counter 12. A null table does nothing.
    void DropTable(smart_ptr<I_Table> table) override;
    smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 bool temporary, bool addToTables) override;
    void DropLink(smart_ptr<I_Link> link) override;
    uint32_t GetNextIndStyleID(bool temporary) override;
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t index) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(uint32_t id) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
    uint32_t get_IndexStyleCount() const override { return mIndexStyles->get_Count(); }
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
    void DropIndexStyle(smart_ptr<I_IndexStyle> style) override;
    void Compact() override;
    void Defragment() override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Reindex() override;
    void Repair() override;
    void SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) override;
    // A dump of a closed database is refused with RefuseUnlessOpen (it would hold no
    // table), a null location with RefuseNullArgument, both before the file is made.
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    // A database without location takes `database` first; the database is flushed
    // after the load when it is open. A null dump location: RefuseNullArgument.
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                  const char* encoding) override;
    uint32_t get_LastInserted_RecID() const override { return mLastInsertedRecID; }

    // ---- I_DatabaseEx ----
    FuncMap* get_FuncFactory() override { return &mFuncs; }
    smart_ptr<TableExArray> get_Tables() const override { return mTables; }
    void OnCreateIndex(const smart_ptr<I_Index>& index) override;
    void OnDropIndex(const smart_ptr<I_Index>& index) override;
    void OnListIndex(const smart_ptr<I_FldStorage>& storage) override;
    void OnMakeListedIndex(const I_FldStorage* storage, const smart_ptr<I_Index>& index) override;
    void OnDropListedIndex(const I_FldStorage* storage) override;
    // Forgets the encryption children, drops the links, standalone indexes and tables
    // that are not static.
    void DestroyApplicationDomain() override;
    smart_ptr<I_DatabaseStorage> get_Storage() const override;
    HashMap* get_HashOfTables() override { return &mTableNames; }
    smart_ptr<I_TableEx> get_TableEx(uint32_t index) const override;
    smart_ptr<I_View> get_View(const String& name) const override;
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override;
    // Views (Database_imp_Views.cpp): see I_DatabaseEx; each also counts its
    // statistics counter (8 create, 14 drop).
    smart_ptr<I_View> CreateView(const String& name, const String& text, smart_ptr<ColumnName_List> columnNames,
                                 smart_ptr<I_Node> query) override;
    void AddView(smart_ptr<I_View> view) override;
    void DropView(smart_ptr<I_View> view) override;
    // Triggers (Database_imp_Triggers.cpp): see I_DatabaseEx; statistics counters 7
    // (create, on an open database) and 13 (drop).
    smart_ptr<I_Trigger> CreateTrigger(const String& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                       const String& text, bool enabled, uint32_t time, uint16_t events) override;
    smart_ptr<I_Trigger> CreateTrigger(const String& name, smart_ptr<I_View> view, bool forEachRow,
                                       const String& text, bool enabled, uint32_t time, uint16_t events) override;
    void DropTrigger(smart_ptr<I_Trigger> trigger) override;
    void put_CurrentSession_TriggersEnabled(bool enabled) override;
    smart_ptr<I_View> GetViewByID(int32_t id) const override;
    // Stored procedures (Database_imp_Procedures.cpp): see I_DatabaseEx; each also
    // counts its statistics counter (3 create, 11 drop).
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& text,
                                                       smart_ptr<I_Node> query) override;
    void DropStoredProcedure(smart_ptr<I_StoredProcedure> procedure) override;
    void put_LastInserted_RecID(uint32_t recId) override { mLastInsertedRecID = recId; }
    // Both refuse a null table or location (RefuseNullArgument), DumpTable also a
    // closed database (RefuseUnlessOpen), before any file is touched.
    void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                   bool formatted, OS_Type lineEnds, const char* encoding) override;
    void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                       const char* encoding) override;
    // The storage's list; nothing for a database without storage.
    void DumpEmbeddedFiles(smart_ptr<I_OStream> stream) override;

    // ---- Construction, members ----
    // MakeNewSchema.
    void FinishConstruction();
    // What the destructor of the concrete class runs first, while the object still
    // answers its interfaces: an open database closes (its files written out), a
    // closed one drops its non-static objects. Errors are swallowed.
    void CloseForDestruction();
    // Nothing when the database has a catalogue; else the counters are set for a new
    // one and the catalogue over the system tables is made.
    void MakeNewSchema();
    Clocks* get_Clocks() { return &mClocks; }
    LockManager* get_LockManager() { return &mLockManager; }
    Db_Statistics* get_Statistics() { return &mStatistics; }
    smart_ptr<DbStorage> get_DbStorage() const { return mStorage; }
    smart_ptr<I_TableEx> get_TableEx(const String& name) const;
    // The catalogue's property of the database itself; nothing unless open.
    void SetSysProperty(SysItemKind kind, int32_t value);
    void SetSysProperty(SysItemKind kind, const UChar* text);
    // Both structure ciphers present.
    bool get_IsStructureEncrypted() const override;
    // The description volume holds the other byte order.
    bool get_NeedSwap() const override;
    // The structure pair made from the key (dropped without one); the catalogue keeps
    // it.
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;

    // ---- Encryption (Database_imp_Encryption.cpp) ----
    // The data pair made from the key (dropped without one), given before Open; it
    // is checked while the database opens (ProcessEncryptedProperty).
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // The mix-in's key change, refused with RefuseUnlessOpen when a key is given to a
    // closed database: its tables are not there to be rewritten, so nothing could be
    // encrypted or decrypted.
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    // ChangeStructureEncryptionKey (no key, key) and (key, no key).
    void EncryptStructure(smart_ptr<EncryptionKey> key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> key) override;
    // Encrypts, decrypts or re-keys the catalogue tables "sysItemDescription" and
    // "sysItem"; a key of length 0 counts as none, neither key does nothing, and a
    // closed database is refused with RefuseUnlessOpen. An encrypted structure needs
    // the old key: an encryptor made from it must give the whole example text of the
    // structure encryptor, else xEncryptionError
    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502) before anything changes. The
    // database header (IsStructureEncrypted, key-check text and length) is written
    // and the database flushed at once.
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    // As VerifyEncryptionKey, over the structure pair.
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    // A new, open database whose copy of `source` is to open with the source's keys:
    // it takes over the source's data ciphers when the source is encrypted as a root
    // (tables made afterwards are written under them), and its structure is put under
    // the source's structure ciphers when that is encrypted, the header recording it.
    // RefuseUnlessOpen first.
    void TakeOverEncryption(Database_imp& source);
    // The data key check while the database opens: a database stored as encrypted
    // (kind 35 not 0) becomes a root, and its key-check text (kind 36) must be the
    // one of the pair given, else xEncryptionError ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
    // (0x61502); a plain one given a pair throws ERR_ENCRYPTION_NOT_ENCRYPTED (0x61501).
    void ProcessEncryptedProperty();

    // ---- Format versions (Database_imp_Format.cpp) ----
    // Reads the schema of a file of the current format (608); upgrades one of 512,
    // 560, 576 or 592 step by step, then records 608, reindexes and flushes. Any other
    // version throws xDBError ERR_DB_VERSION (0x51502) with the version and "608",
    // nothing changed. The database's files are copied before the first step and put
    // back when a step fails, so that a failed upgrade leaves the file as it was.
    void CheckFileFormatAndReadSchema();
    // The steps; each reads the schema first when `readSchema` is set and returns
    // true. 20_23: VarChar fields of 1023 to 2044 characters take the new layout
    // (longer ones: xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG, 0x80511, with the name);
    // 23_24: Boolean fields; 24_25: the BLOB family of an encrypted database and
    // Fixed Binary fields; 24_25_forVarBinary (always reads the schema, missing
    // embedded files allowed): VarBinary fields; 25_26: binary links.
    virtual bool ConvertFormat_20_23(bool readSchema);
    virtual bool ConvertFormat_23_24(bool readSchema);
    virtual bool ConvertFormat_24_25(bool readSchema);
    virtual bool ConvertFormat_24_25_forVarBinary(bool readSchema);
    virtual bool ConvertFormat_25_26(bool readSchema);
    // A new big-endian database whose storage encoding is exactly "UTF-16" stores
    // "UTF-16BE"; nothing otherwise.
    void CheckStorageEncoding();

    // CreateTable answered on the table's I_TableEx side.
    smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                       uint32_t storageKind) override;

    // ---- Registry ----
    // Tables whose get_IsSystem is true, less the catalogue's own.
    uint32_t get_CustomSysTablesCount() const;
    uint32_t get_TransactionCount() const { return 0; }
    // The engine has no transactions: null, and Commit and Cancel only count
    // (counters 0 and 18).
    smart_ptr<I_Transaction> StartTransaction() { return nullptr; }
    void Commit() { mStatistics.Increment(Db_Statistics::kCommit); }
    void Cancel() { mStatistics.Increment(Db_Statistics::kRollback); }
    // Item code 0 is kept as kSysItem_DbIsEncrypted, 1 as kSysItem_DbEncryptedExample;
    // any other code: xInternalError ERR_INTERNAL_ERROR (0x99000).
    int32_t ItemKindFromCode(ItemCode code) const override;
    // Every index of the list, system indexes included, by 1-based position (null
    // outside the list, without a warning) or by name, letter case respected. A
    // place whose index is not made yet has its storage make it first (the name
    // look-up makes every such index before it compares); its error passes on.
    smart_ptr<I_Index> get_Index(uint32_t position) const;
    smart_ptr<I_Index> get_Index(const UChar* name) const;
    // Views and triggers by 1-based position; null (with a warning) outside the list.
    smart_ptr<I_View> get_View(uint32_t index) const;
    smart_ptr<I_Trigger> get_Trigger(uint32_t index) const;
    // The database's own maps, used in place. Links are found by a scan of their
    // list: their map stays empty.
    HashMap* get_HashOfViews() override { return &mViewNames; }
    HashMap* get_HashOfTriggers() { return &mTriggerNames; }
    HashMap* get_HashOfStoredProcedures() override { return &mProcedureNames; }
    HashMap* get_HashOfLinks() { return &mLinkNames; }
    // Takes every standalone index out of the index list.
    void DestroyStandaloneIndexes();
    uint32_t get_ViewCount() const { return mViews->get_Count(); }
    uint32_t get_TriggerCount() const { return mTriggers->get_Count(); }
    uint32_t get_StoredProcedureCount() const { return mProcedures->get_Count(); }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(uint32_t index) const;
    // Appended to the link list unless it is there already.
    void AddLink(const smart_ptr<I_Link>& link) override;
    // ---- Links (Database_imp_Links.cpp) ----
    // The "StorageType" property (none: default) corrected against the database's
    // storage and stored back, an ID (used up even when no link results: temporary
    // for a temporary or RAM link), the link factory, then AddLink. Null when the
    // factory makes none.
    smart_ptr<I_Link> CreateLinkInstance(const String& name, ELinkKind kind,
                                         const smart_ptr<const I_PropertyContainer>& properties, bool registerLink,
                                         bool temporary) override;
    // The link's schema part gets the database as parent and writes itself.
    void WriteElements_Link(const smart_ptr<I_Link>& link);
    // The link of a catalogue item not declared in code: an ObjectPtr field of its
    // owner table renamed to the item's name (nothing registered), a binary link, or
    // a link on values made through a foreign-key constraint on its pointer table.
    // An item that holds another kind, a rule or side out of range, or that names a
    // table, field or list of fields that is not there (or a catalogue table) refuses
    // the database (CatalogueItem).
    smart_ptr<I_Link> CreateLinkInstance_FromSchema(uint32_t itemId, const String& name);
    // Appended to their list and name map (under the object's own name, which the
    // map points to).
    void AddTrigger(const smart_ptr<I_Trigger>& trigger);
    void AddStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure);
    // An empty table of the database appended to the table list; its name, ID and
    // storage come from its catalogue items.
    smart_ptr<I_TableEx> CreateTableInstance();
    // A new registered table with an ID: temporary (counting down) for kinds 1 and 3
    // and for tables in RAM; a join table for storage kinds 5 and 6. No checks, no
    // files.
    smart_ptr<I_TableEx> CreateTableInstance(const String& name, ETableKind kind, EStorageType storage,
                                             uint32_t storageKind) override;
    // The same, its name entry counted in the name map's changes or not.
    smart_ptr<I_TableEx> MakeTableInstance(const String& name, ETableKind kind, EStorageType storage,
                                           uint32_t storageKind, bool nameCounts);
    int32_t GetNextTableID(bool temporary);
    int32_t PeekNextTableID(bool temporary) const override { return temporary ? mNextTmpTableID : mNextTableID; }
    int32_t GetNextLinkID(bool temporary) override;
    I_SchemaStorable* get_SchemaPart() override { return this; }
    int32_t GetNextViewID() { return mNextViewID++; }
    int32_t GetNextTriggerID() { return mNextTriggerID++; }
    int32_t GetNextStoredProcedureID() { return mNextProcedureID++; }
    // The greatest of the counter and the IDs of the objects.
    int32_t get_MaxTableID() const;
    int32_t get_MaxLinkID() const;
    int32_t get_MaxViewID() const;
    int32_t get_MaxTriggerID() const;
    int32_t get_MaxStoredProcedureID() const;
    int32_t get_MaxIndStyleID() const;

    // ---- Schema ----
    // Whether the catalogue may be read with the structure key given; closes the
    // files again before it refuses (xEncryptionError 0x61502 for a missing or wrong
    // key, 0x61501 for a key on a plain structure).
    void OpenSchema();
    // Close for a failed opening: flush, catalogue and storage closed (static objects
    // keep their files until the volumes close); nothing is unregistered.
    void CloseNonStatic();
    // The warning of a Close whose clean-up after its commit failed.
    void LogCloseCleanUpFailure(const xException& failure) const;
    // The object of a child item of the database; null for a kind it makes nothing
    // of, and for a table item without a name (the one a temporary table leaves).
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override;
    void WriteElements() override;
    void ReadProperties() override;
    void ReadElements() override;
    // Each stored procedure through pUDF_Prepare, when installed; a failure is logged
    // ("Stored procedure : <name> - not valid.") and the next one prepared.
    void FinishReadFromSchema() override;
    // ERR_TABLE_NOT_FOUND (0x70503, the name) for the first static table the file
    // lacks, unless `found` is the table count or there are no tables.
    void Check_AllTables_Presented_In_Schema(uint32_t found) const;
    // ERR_LINK_NOT_FOUND (0x81502, the name) for the first static link the file lacks;
    // every link is examined whenever `found` differs from the link count.
    void Check_AllLinks_Presented_In_Schema(uint32_t found) const;
    // The view's catalogue items, name map entry and list place go.
    void ForgetView(const smart_ptr<I_View>& view);
    // A view of the file, made from its item's name and added; it reads the rest.
    smart_ptr<I_SchemaStorable> CreateViewInstance_FromSchema(uint32_t itemId);
    // The procedure's catalogue items, name map entry and list place go.
    void ForgetStoredProcedure(const smart_ptr<I_StoredProcedure>& procedure);
    // A stored procedure of the file, made from its item's name and added; it reads
    // the rest.
    smart_ptr<I_SchemaStorable> CreateStoredProcedureInstance_FromSchema(uint32_t itemId);
    // The first table of the whole list with that schema ID; null when none.
    smart_ptr<I_TableEx> FindTableWithSchemaID(uint32_t schemaId) const;

protected:
    // The table count of the schema's system tables (0 without a schema).
    uint32_t SysTables() const;
    // xOSFileError ERR_OS_FILE_NOT_OPEN (0x59505) with the location's path unless the
    // database is open: for the operations that work on its tables and files.
    void RefuseUnlessOpen() const;
    // The failed write that stopped the database's commits, thrown again for every
    // statement, dump and flush after it (DbStorage::ThrowIfWritesFailed).
    void RefuseAfterFailedWrite() const;
    // The dump and load entries' check of each table and location they are given:
    // null is refused with xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // and the text `what` (entry and argument), before any file is touched.
    static void RefuseNullArgument(const I_Unknown* argument, const char* what);

private:
    void OnDateTimeFormatChanged();
    // Open's steps after the files are open; a failure is handled by Open.
    void ReadStructure();
    void CreateStaticObjectsFiles();
    void DestroyLinks();
    void DestroyNonStaticTables();
    // Removes the table's catalogue item with everything below it, when it has one.
    void DropCatalogueItems(const smart_ptr<I_TableEx>& table);
    // Takes a table out of the table list and name map.
    void UnregisterTable(const smart_ptr<I_TableEx>& table);
    // A new table's failed files or catalogue entry: its items and files go and the
    // table is unregistered; errors of this cleanup are dropped.
    void UndoTableCreation(const smart_ptr<I_TableEx>& table);
    // Empties the views, triggers and stored procedures with their name maps.
    void DropSchemaOnlyObjects();
    // Both CreateTrigger forms, one of `table` and `view` null.
    smart_ptr<I_Trigger> CreateTrigger_(const String& name, const smart_ptr<I_TableEx>& table,
                                        const smart_ptr<I_View>& view, bool forEachRow, const String& text,
                                        bool enabled, uint32_t time, uint16_t events);
    // Gives a table the database's ciphers and makes it an encryption child.
    void AdoptTable(Encryptable_Imp& table);
    // Both catalogue tables rewritten, read with the current structure decryptor and
    // written with `encryptor`; the structure pair becomes the given one.
    void RewriteStructure(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
    // The header's IsStructureEncrypted and key-check text from the structure pair,
    // written to the description file at once.
    void WriteStructureHeader();
    // After a change of the structure pair: the header written, the catalogue given
    // the pair, the database flushed.
    void RecordStructureCiphers();
    // The steps of the version table for `version`, from the preparation on.
    void UpgradeFormat(uint16_t version);
    smart_ptr<I_SchemaStorable> AsSchemaStorable();
    smart_ptr<I_DatabaseEx> AsDatabaseEx() { return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(this)); }

    smart_ptr<DbStorage> mStorage;
    DTFormat mFormat;
    int32_t mNextTableID = 1;
    int32_t mNextTmpTableID = -1;
    int32_t mNextLinkID = 1;
    int32_t mNextTmpLinkID = -1;
    int32_t mNextViewID = 1;
    int32_t mNextProcedureID = 1;
    int32_t mNextTriggerID = 1;
    int32_t mNextIndStyleID = 1;
    smart_ptr<TableExArray> mTables;
    HashMap mTableNames;
    smart_ptr<LinkArray> mLinks;
    HashMap mLinkNames;
    smart_ptr<ViewArray> mViews;
    HashMap mViewNames;
    smart_ptr<TriggerArray> mTriggers;
    HashMap mTriggerNames;
    smart_ptr<StoredProcedureArray> mProcedures;
    HashMap mProcedureNames;
    // A place of the index list: the index, or, until the index is made, the field
    // storage that listed it.
    struct ListedIndex
    {
        smart_ptr<I_Index> index;
        smart_ptr<I_FldStorage> maker;
    };
    // The index at the place, made first when it is not made yet.
    const smart_ptr<I_Index>& IndexAt(size_t place) const;
    std::vector<ListedIndex> mIndexes;
    smart_ptr<IndexStyleArray> mIndexStyles;
    LockManager mLockManager;
    Clocks mClocks;
    Db_Statistics mStatistics;
    FuncMap mFuncs;
    smart_ptr<I_Encryptor> mStructureEncryptor;
    smart_ptr<I_Encryptor> mStructureDecryptor;
    bool mIsRemote = false;
    uint32_t mLastInsertedRecID = 0;
    mutable String mName;
};

// The plain database: reference counting and the interface table 401 I_Database,
// 451 I_DatabaseEx, 502 I_Encryptable, 554 I_EncryptableEx, 1004 I_Localizable, 1952 I_SchemaStorable,
// 608 I_ForeignPlugin.
class Database : public Database_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Database_imp::Database_imp;
    ~Database() override { CloseForDestruction(); }

    const INTERFACE_ITEM* GetInterfaceTable() const;
};

} // namespace qmx
