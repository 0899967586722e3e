// qmx::Table: the engine's table. It holds a record storage that knows which record
// ids exist (kind 1 a disk delete map), a current record that owns the field list
// and moves the values of one record at a time, its constraints, its method fields
// and its place in the catalogue. The table never touches a file itself: its storage
// and its fields' storages do.
//
// Built-in fields: every table but a result table has "RecID" (type 28, ID 1) and
// "OID" (type 29, ID 2) at positions 1 and 2 of its field list. get_FieldCount leaves
// them out, so user field n is position n + get_InternalFieldCount of the list.
//
// Object id: (ID << 32) | RecID, the ID's 32-bit pattern in the high word. The table
// is temporary exactly when its ID is negative.
//
// Lifecycle: full construction (complete, with its built-in fields) or schema
// construction (completed by CommonInit once its kind is read) -> in use ->
// OnDatabaseDestroy (no database, no storage; only destruction follows) -> destroyed.
// A table of storage kind 5 has no record storage until put_Storage; while a table
// has no record storage or no current record, queries answer 0, false or null and
// positioning fails.
//
// Record changes run in a fixed order that triggers, constraints, links and indexes
// rely on: guards (encryption key, read-only storage), statement triggers, row
// triggers, constraint and link checks, the write with undo on failure, calculated
// fields, the delete map, the record locker, index entries. Index upkeep never
// fails a record change: a failing index is logged and thrown out for a rebuild.
//
// Trigger slots: twelve, by event (insert, update, delete), time (BEFORE, AFTER) and
// level (row, statement). Each filled slot holds a reference, so a trigger a slot
// names is never a freed one; UnRegisterTrigger empties exactly the slots holding it.
//
// Operations of the table that come with later parts of the table layer (catalogue
// elements, text import and export) throw xInternalError ERR_INTERNAL_ERROR
// (0x99000) with the operation's name.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/Localizable_Imp.h"
#include "engine/schema/constraints/ConstraintArray.h"
#include "engine/storage/locks/RecordLocker.h"

namespace qmx
{

class CatalogueItem;
class DiagnoseReporter;
class Record_Imp;
class I_Index;

using LinkArray = ArrayOfSmartPtrs<smart_ptr<I_Link>>;
using IndexArray = ArrayOfSmartPtrs<smart_ptr<I_Index>>;

class Table : public I_TableEx,
              public Goods_Imp,
              public Consumer_Imp,
              public Localizable_Imp,
              public Encryptable_Imp,
              public I_SchemaStorable_Impl,
              public ForeignPlugin_imp,
              public I_Constrainable,
              public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // A complete new table: its storage of `storageKind`, its current record and,
    // unless `kind` is kTblResultTable, its built-in fields. The database is not
    // counted; the table is static when the database is closed.
    Table(I_DatabaseEx* database, const String& name, int32_t id, ETableKind kind, EStorageType storage,
          uint32_t storageKind);
    // An empty table that reading its catalogue items completes (CommonInit).
    explicit Table(I_DatabaseEx* database);
    ~Table() override;

    // 2001 I_Table, 2051 I_TableEx, 751 I_Goods, 353 I_Consumer, 1004 I_Localizable,
    // 1952 I_SchemaStorable, 608 I_ForeignPlugin, 502 I_Encryptable, 554 I_EncryptableEx, 351 I_Constrainable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The steps both constructors share once kind and storage kind are known.
    void CommonInit(ETableKind kind, EStorageType storage, uint32_t storageKind);

    // ---- I_Table ----
    int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    // ERR_TABLE_BAD_NAME (0x70502) for an ill-formed name, ERR_TABLE_NAME_NOT_UNIQUE
    // (0x70506) for a name another table or link has; the name is then unchanged. A
    // change of letter case alone is not applied. The database's name map follows.
    void put_Name(const String& name) override;
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override { return mStorage && mStorage->get_IsSystem(); }
    bool get_IsTemporary() const override { return mID < 0; }
    bool get_RecordExists(uint32_t recId) override { return mStorage && mStorage->get_RecordExists(recId); }
    uint64_t get_Size() const override { return mStorage ? mStorage->get_Size() : 0; }
    uint16_t get_FieldCount() const override;
    // User field `position`; null for 0 and beyond the count (logged as a warning
    // while the warnings mode is 1).
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    // Any field of that name, built-in ones included; a miss is logged likewise.
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override { return mStorage ? mStorage->get_RecordCount() : 0; }
    uint32_t get_PhysicalRecordCount() const override { return mStorage ? mStorage->get_PhysicalRecordCount() : 0; }
    // True for an empty table; else whether the current record is the last (first)
    // one. Both move the storage's navigation position.
    bool get_EOF() const override;
    bool get_BOF() const override;
    uint32_t get_RecID() const override { return mRecord ? mRecord->get_RecID() : 0; }
    // Makes the record current and reads every field; false for 0 (which clears the
    // current record id) and for a missing record (nothing changes).
    bool put_RecID(uint32_t recId) override { return _put_RecID(recId, smart_ptr<FieldExArray>()); }
    int64_t get_OID() const override;
    // put_RecID of the low 32 bits; the table part is not compared with the ID.
    bool put_OID(int64_t oid) override { return put_RecID(static_cast<uint32_t>(oid)); }
    bool get_ForceRead() const override { return mForceRead; }
    void put_ForceRead(bool force) override { mForceRead = force; }
    uint32_t get_MaxRecordCount() const override { return 0xFFFFFFFF; }
    void put_MaxRecordCount(uint32_t) override {}
    bool get_IndexChanges() const override { return mIndexChanges; }
    // Off: only the unique fields' indexes are kept, the other indexes are thrown
    // out; on again: those are rebuilt. The same value again does nothing. A failing
    // rebuild or throw-out is logged, never thrown.
    void put_IndexChanges(bool index) override;
    // ERR_FIELD_BAD_NAME (0x80502) for an ill-formed name; ERR_FIELD_CANT_BE_CREATED
    // (0x80508, the name) when the table has no field ID left; the errors of
    // CreateFieldInstance. A result table (an aggregate or set operation's, a copied
    // derived table) takes a name it has again: it holds a query's columns, and a
    // query may show two of one name. With the database open the field's files are
    // made.
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    // ERR_FIELD_CANT_BE_DROPPED (0x80513) for "RecID" and "OID";
    // ERR_FIELD_METHOD_DEPENDS (0x8050C) when a method field reads it;
    // ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION (0x23508) when it is in the primary key
    // (constraints met before it stay dropped). Dropping the last user field empties
    // the table.
    void DropField(smart_ptr<I_Field> field) override;
    // A field of the new type in place of `field`, with its name, ID, position and
    // (database open) values; the caller must use the returned object. Null for a
    // null field; `field` itself for types 28 and 29. ERR_FIELD_CANT_BE_METHOD
    // (0x8050D) when a plain field is given a method; ERR_CONSTRAINT_RESTRICT_VIOLATION
    // (0x23001) when a foreign key uses it.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                    smart_ptr<const I_PropertyContainer> properties) override;
    void SetBlank(EValueAccess access) override;
    // A record of the fields' current values; its RecID. xDBError ERR_DB_READ_ONLY
    // (0x51503) on a read-only storage, before any trigger fires.
    uint32_t AddRecord() override;
    uint32_t AddRecordAt(uint32_t recId) override;
    // Record `recId` (0: the current record) goes; the next record (the new last one,
    // 0 for an empty table) becomes current. ERR_TABLE_RECORD_NOT_FOUND (0x70504,
    // "0" and the table's name) when there is no record to delete.
    void DeleteRecord(uint32_t recId) override;
    // The dirty fields are written into record `recId` (0: the current record);
    // nothing is written when no value differs from the stored one.
    // ERR_TABLE_RECORD_NOT_FOUND (0x70504, the RecID and the table's name) for a
    // record that does not exist.
    void UpdateRecord(uint32_t recId) override;
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;
    void Flush() override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void put_RecordBufferSize(uint32_t) override {}
    uint32_t get_RecordBufferSize() const override { return 0; }
    // Every existing RecID; null when there is none.
    smart_ptr<BitSet> SelectAllRecords() const override;
    // An empty set sized for the physical record count.
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending) override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override;
    uint16_t get_LinkCount() const override { return static_cast<uint16_t>(mLinks->get_Count()); }
    // Null for 0 and beyond the count.
    smart_ptr<I_Link> get_Link(uint16_t position) const override;
    // The first link of that name, letter case ignored; null when none.
    smart_ptr<I_Link> get_Link(const String& name) const override;
    // The maintenance walks call each user field in order (Repair then each link);
    // a field's error ends the walk.
    void Defragment() override;
    // True when no problem was found; a result table is always true. Without a report
    // the first failing field ends the walk.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    // The report goes to a new text file at the location (none without one).
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Compact() override;
    void Reindex() override;
    void Repair() override;
    // The database is going away: the table drops its storage, its database and its
    // locale parent, and every user field forgets its database-side objects (a
    // field's failure is swallowed).
    void OnDatabaseDestroy() override;
    // Handed to the database's DumpTable and LoadDumpTable with this table.
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding) override;
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override;
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override;

    // ---- I_TableEx ----
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override;
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                          bool pointed) override;
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;
    I_Record* get_Record() const override { return mRecord.get(); }
    // The next field ID, used up; 0, changing nothing, once the counter is at 0xFFFF.
    uint16_t GetNextFieldID() override;
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { return smart_ptr<I_DatabaseEx>(mDatabase); }
    uint16_t get_InternalFieldCount() const override { return mInternalFieldCount; }
    uint16_t get_MethodCount() const override { return static_cast<uint16_t>(mMethodFields->get_Count()); }
    void put_Storage(smart_ptr<I_TableStorage> storage) override { mStorage = storage; }
    bool get_InUse() const override { return mInUse != 0; }
    void put_InUse(bool inUse) override;
    Table_Statistics* get_Statistics() override { return &mStatistics; }
    smart_ptr<I_FieldEx> get_FieldEx(uint16_t position) const override;
    // Built-in fields are not searched; a miss is logged while warnings are on.
    smart_ptr<I_FieldEx> GetFieldByID(uint16_t id) const override;
    // CreateField, answered on the field's I_FieldEx side.
    smart_ptr<I_FieldEx> CreateFieldEx(const String& name, uint32_t type, uint16_t flags,
                                       smart_ptr<const I_PropertyContainer> properties) override;
    // A table with a pair of ciphers gives it to the new field, which becomes one of
    // its encryption children.
    void CopyEncryptorsTo(Field_Imp& field) override;
    bool put_RecID_ex(uint32_t recId, smart_ptr<FieldExArray> fields) override { return _put_RecID(recId, fields); }
    void CheckTrigger(smart_ptr<I_Trigger> trigger) override;
    void RegisterTrigger(smart_ptr<I_Trigger> trigger) override;
    void UnRegisterTrigger(smart_ptr<I_Trigger> trigger) override;
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event, ETriggerActionTime time, bool forEachRow) const override;
    uint16_t get_TriggerCount() const override;
    // AddRecordAt without the statement triggers; checks only the read-only storage.
    uint32_t AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId) override;
    // AddRecordAt without any trigger or guard.
    uint32_t AddRecord_WithOut_Triggers_ex(uint32_t recId) override;
    // UpdateRecord without the statement triggers; checks only the read-only storage.
    void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId) override;
    uint8_t get_LockType(uint32_t recId) const override;
    std::unique_ptr<LockConflict> LockRecord(uint32_t recId, uint8_t kind, uint16_t owner) override;
    bool UnlockRecord(uint32_t recId, uint16_t owner) override;
    bool CanModifyRecord(uint32_t recId) override;
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner) override;
    // Each calculated field, in the order of the method fields, whose method is a
    // compiled SQL expression locks what the expression reaches from the records (all
    // for null); the first refusal ends the walk. A calculated field whose SQL
    // expression is not compiled ends the walk with what it has.
    std::unique_ptr<LockConflict> Lock_PointedSet(const smart_ptr<Set>& records, uint8_t kind,
                                                  uint16_t owner) override;
    bool Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t owner) override;
    bool FirstRecord_ex(smart_ptr<FieldExArray> fields) override { return _FirstRecord(fields); }
    bool LastRecord_ex(smart_ptr<FieldExArray> fields) override { return _LastRecord(fields); }
    bool NextRecord_ex(smart_ptr<FieldExArray> fields) override { return _NextRecord(fields); }
    bool PrevRecord_ex(smart_ptr<FieldExArray> fields) override { return _PrevRecord(fields); }

    // ---- I_Consumer ----
    EConsumerKind get_ObjectKind() const override { return kConsumer_Table; }
    // "table '<name>'".
    String DescribeSelf() const override;

    // ---- I_Localizable ----
    // Whether the database's description volume keeps the other byte order; false
    // without one.
    bool get_NeedSwap() const override;

    // ---- Catalogue items (a temporary table has none of its own) ----
    // Kind 3: the declared field of the item's name (a static table's), else a new
    // field of the stored type (one that no stored field has refuses the database,
    // CatalogueItem); kind 12: the constraint of the item's name, else one made from
    // the item; null for any other kind.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    // TableID, Name, LastAutoID (2 for a system table, else 0), TableStructure (1),
    // the encryption items and the locale settings.
    void WriteProperties() override;
    // The stored properties, then every user field (its item under the table's) and
    // every constraint but foreign keys.
    void WriteElements() override;
    // ID and locale settings; a table that is not static also takes its name, kind
    // and storage kind (CommonInit). The table joins the database's name map. An ID
    // that is not positive or that another table has, a kind other than 0 to 2 and a
    // storage kind other than 1 refuse the database (CatalogueItem).
    void ReadProperties() override;
    // The stored properties, the fields, the next field ID above the largest, the
    // method fields, then the constraints. xFieldError ERR_FIELD_NOT_FOUND (0x8050B, the field name) for a
    // declared field the catalogue lacks.
    void ReadElements() override;
    // Opens the table's files; missing ones are made empty (logged), except on a
    // read-only database: xDBError ERR_DB_READ_ONLY (0x51503), logged. Then the
    // fields take their column positions and the constraint maps are rebuilt.
    void FinishReadFromSchema() override;
    // The stored ID names the table's files: the ID of a catalogue table, or of a
    // table read before, refuses the database.
    void CheckStoredIDIsOwn(const CatalogueItem& item) const;
    // A table stored as encrypted is an encryption root.
    void ProcessEncryptedProperty();
    // With `found` field items and a different, non-zero field count: the first
    // field without an item throws xFieldError ERR_FIELD_NOT_FOUND (0x8050B).
    void Check_AllFields_Presented_In_Schema(uint16_t found);
    // A field made on the open database writes its items under the table's
    // (neither being temporary); a dropped one takes them away.
    void WriteFieldToSchema(I_FieldEx& field);
    void DropFieldFromSchema(I_FieldEx& field);

    // ---- Encryption ----
    // 0 IsEncrypted (53), 1 EncryptedExample (54); any other code: xInternalError
    // ERR_INTERNAL_ERROR (0x99000).
    int32_t ItemKindFromCode(ItemCode code) const override;
    // The files are closed while the key is checked and handed on, and opened again
    // whether it is accepted or not.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // Nothing for a temporary or RAM table.
    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                 const smart_ptr<I_Encryptor>& decryptor) override;
    // Nothing for a temporary or RAM table that has a record storage.
    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                  const smart_ptr<I_Encryptor>& decryptor) override;

    // ---- Record changes: the steps behind AddRecord, UpdateRecord, DeleteRecord ----
    // DeleteRecord without guards and statement triggers; the RecID made current.
    uint32_t DeleteRecord_(uint32_t recId);
    // Linked records, index entries, the delete map and the record locker; on a
    // failure of the storage every field undoes its part and the index entries come
    // back. The RecID to make current.
    uint32_t DoDeleteRecord(uint32_t recId);
    // The dependent constraints check and take the update of `recId`, then the links
    // pass it on.
    void CheckConstraintsAndUpdateLinkedRecords_RowByRow_(const smart_ptr<BitSet>& dirty,
                                                          const smart_ptr<BitSet>& dependent, uint32_t recId);
    // The calculated fields among `dirty` compute their value for `recId`; all of them
    // when `dirty` counts at least as many fields as there are calculated fields.
    void ReEvaluateMethods(uint32_t recId, const smart_ptr<BitSet>& dirty);
    void ReEvaluateAllMethods(uint32_t recId);

    // ---- Index entries of a record ----
    // The fields named by `fields` (every user field for null) that take part (with
    // index changes on: indexed ones; off: unique ones) add or remove the entries of
    // `recId`. A failing field is logged and its index thrown out for a rebuild; the
    // walk goes on.
    void AddRecordToIndex(uint32_t recId, const smart_ptr<BitSet>& fields);
    void DeleteRecordFromIndex(uint32_t recId, const smart_ptr<BitSet>& fields, bool previous);
    // True when every index file of the table holds as many records as the table.
    bool CheckTableIndexRecCount() const;
    // The number of indexed user fields.
    uint16_t get_IndexCount() const;

    // ---- Trigger slots ----
    // Fills (register) or empties the slots of the trigger: registering fills those of
    // its event bits, time and level; unregistering empties every slot holding it.
    void RegistryTrigger_(const smart_ptr<I_Trigger>& trigger, bool registering);

    // ---- Constraint and link checks of a record change ----
    // Every constraint in array order, then the registered links.
    void Check_OnAddRecord();
    void Check_OnDeleteRecord(uint32_t recId);
    // The constraints of `dependent` (positions; may be null) see record `recId` with
    // the new values of the `dirty` fields and the stored values of the other fields
    // they read, and check it; then the links.
    void Check_OnUpdateRecord(uint32_t recId, const BitSet* dependent, const BitSet& dirty);
    // An update giving every record of `records` the same new values: each dependent
    // constraint checks the whole set, then each record as above. Answers the fields
    // read for each record (null when none).
    smart_ptr<BitSet> Check_OnUpdateRecords(const BitSet& records, const BitSet& dependent, const BitSet& dirty);
    // The positions of the constraints that depend on one of the fields; null when none.
    smart_ptr<BitSet> get_DependentConstraints(const BitSet& fields) const;
    // The positions of the fields the constraints depend on; null for an empty set.
    smart_ptr<BitSet> get_FieldsInConstraints(const BitSet& constraints) const;

    // ---- Links registered to the table ----
    // ERR_LINK_WRONG_TABLE (0x81505, table and link names) for a link of other tables;
    // a link already registered is kept once.
    void AddLink(const smart_ptr<I_Link>& link) override;
    // A link on values first takes the foreign key standing on it out of the table
    // (lightly: the link itself is not dropped from here), so that the key it refers
    // to no longer names the link; then the link leaves the array.
    void RemoveLink(const smart_ptr<I_Link>& link) override;
    // Last registered first: binary links and links on values leave the table and are
    // dropped from the database; an object-pointer field of another table that points
    // here loses its target and keeps its link; an object-pointer link of this table
    // is dropped.
    void RemoveAllLinks() override;
    // Whether every link, last to first, allows the deletion (the update) of record
    // `recId`. For the deletion 0 stands for the current record, and no record at all
    // is never allowed; for the update 0 (pending values of a new record) is passed on.
    bool LinksAllowDeletion(uint32_t recId);
    bool LinksAllowUpdate(uint32_t recId);
    // Each link from the last registered to the first; ERR_LINK_RESTRICT_VIOLATION
    // (0x81521, the link's name) from the first refusing one. A deletion of no record
    // (0 without a current record) is refused by any link.
    void Check_LinksAllowUpdateEx(uint32_t recId);
    void Check_LinksAllowDeletionEx(uint32_t recId);
    // Each link, last to first, applies its rule to the records linked to `recId`;
    // the table's current record is put back on `recId` after each.
    void DeleteLinkedRecords(uint32_t recId);
    void UpdateLinkedRecords(uint32_t recId);
    // After a field-by-field update of `records` passed its checks: only the keys among
    // `dependent` are kept (the set is changed); with none left nothing happens.
    // Otherwise each record in turn loads the stored values of `toRead` (when given),
    // lets each key take its update and passes the update to the links.
    void UpdateLinkedRecords(SetIterator& records, BitSet& dependent, const smart_ptr<BitSet>& toRead);

    // ---- Maintenance steps of Diagnose ----
    bool Diagnose_Indexes(const smart_ptr<I_OStream>& report, EVerboseLevel level, DiagnoseReporter& reporter);
    bool Diagnose_Links(const smart_ptr<I_OStream>& report, EVerboseLevel level, DiagnoseReporter& reporter);

    // ---- Record locks, navigation, record sets ----
    // The table's locker; it holds a lock file once a lock operation made one.
    RecordLocker* get_Locker() const { return &mLocker; }
    // A zero-filled lock file of one word per record slot for the locker; nothing
    // without a record storage or when the storage makes none.
    void MakeCreateLock();
    // The storage's navigation position moves and the record reached is read
    // (`fields`, all for null). At the end (start) the current record stays; an
    // empty table leaves no current record after _FirstRecord and _LastRecord.
    bool _FirstRecord(const smart_ptr<FieldExArray>& fields);
    bool _LastRecord(const smart_ptr<FieldExArray>& fields);
    bool _NextRecord(const smart_ptr<FieldExArray>& fields);
    bool _PrevRecord(const smart_ptr<FieldExArray>& fields);
    // The bit set the changes of many records work on: a BitSet itself, the ids of
    // any other set (up to the physical record count) in a new BitSet; for null every
    // existing record (null when there is none).
    smart_ptr<BitSet> AdoptSet(const smart_ptr<Set>& records) const;

    // ---- Changes of many records: the roads behind DeleteAllRecords, UpdateAllRecords ----
    // Row triggers: record by record from the highest RecID down, each through
    // DeleteRecord_. A refusal ends the walk; the records handled before it are gone.
    void DeleteAllRecords_With_Any_Triggers(const smart_ptr<Set>& records);
    void DeleteAllRecords_With_OnEachStatement_Triggers(const smart_ptr<Set>& records);
    // One check pass over every record before any goes; the whole table goes by the
    // fast road.
    void DeleteAllRecords_NoTriggers(const smart_ptr<Set>& records);
    // Every record of the table: checks, each link cleared in one call, the indexes
    // thrown out, the records deleted, the indexes built again once.
    void DeleteAllRecordsFast(const smart_ptr<BitSet>& records);
    // Check_OnDeleteRecord of every record, lowest first; the first refusal throws.
    void Check_OnDeleteAllRecords(const BitSet& records);
    // The record leaves the delete map and the locker, links and indexes untouched;
    // the RecID the storage makes current.
    uint32_t DoDeleteRecordFast(uint32_t recId);
    void UpdateAllRecords_With_Any_Triggers(const smart_ptr<Set>& records);
    void UpdateAllRecords_With_OnEachStatement_Triggers(const smart_ptr<Set>& records);
    // Field by field: one check pass over every record, then one task per dirty field
    // writes its value into every record. The dirty flags stay as they are.
    void UpdateAllRecords_NoTriggers(const smart_ptr<Set>& records);
    // Record by record with the row triggers. Each record starts from its own stored
    // values with the caller's dirty fields and values; what its BEFORE UPDATE row
    // trigger sets is written into it alone, and a record left with no dirty field is
    // not written and gets no AFTER UPDATE row trigger. The dirty set, the dependent
    // constraints and the fields' indexes are taken again only when a record's dirty
    // set differs from the last one's. The dirty flags are cleared at the end.
    void UpdateAllRecords_RowByRow(const smart_ptr<SetIterator>& records);
    // Each field of `dirty` that is not calculated reads its previous value of
    // `recId`; with `indexes`, each field's index (null for none) is appended.
    void ReadPrevValuesAndMakeIndexArray(const BitSet& dirty, uint32_t recId, IndexArray* indexes);
    // Each dirty field writes its value into `recId`; with `indexes` the field's index
    // pair (stored value, recId) is replaced by (new value, recId).
    void Do_Index_UpdateRecord_RowByRow(SetIterator& dirty, uint32_t recId, const IndexArray& indexes);
    void Do_NoIndex_UpdateRecord_RowByRow(SetIterator& dirty, uint32_t recId);
    // Every record of `records` is checked against the constraints depending on
    // `dirty` and against the links before the keys and links take the update.
    void CheckConstraintsAndUpdateLinkedRecords_FieldByField_(const BitSet& dirty, const BitSet& records);

    // ---- Table's own operations ----
    // The current record reads `fields` (all for null), then the key check.
    void ReadRecord(const smart_ptr<FieldExArray>& fields);
    // Every user field of type 28 (RecID) gets `recId` as its new value.
    void AssignRecID(uint32_t recId);
    // The largest of the next field ID and the IDs of every field of the record.
    uint16_t get_MaxFieldID() const;
    // Whether another method field's expression reads `field`.
    bool get_HasDependedMethods(const smart_ptr<I_FieldEx>& field) const;
    // Drops every constraint that uses `field`; a foreign key that uses it throws
    // ERR_CONSTRAINT_RESTRICT_VIOLATION (0x23001) instead.
    void Check_OnModifyStructure(const smart_ptr<I_FieldEx>& field);
    // Files and data of a conversion: the new field's files with every record's
    // value (zeros when ObjectPtr is involved and gOnChangeTypeZeroedObjectPtr is
    // set), the old field's link and files dropped.
    void FinishConvert_Create(const smart_ptr<I_FieldEx>& newField, const smart_ptr<I_FieldEx>& oldField);
    // A calculated field read from the catalogue joins the method fields.
    void AddMethodField(const smart_ptr<I_FieldEx>& field) { mMethodFields->AddItem(field); }
    const smart_ptr<FieldExArray>& get_MethodFields() const { return mMethodFields; }

    // ---- I_Constrainable ----
    // The constraints in ascending order of kind, 1-based; a primary key is first.
    uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints->get_Count()); }
    // Null for 0 and beyond the count.
    smart_ptr<I_Constraint> get_Constraint(uint16_t position) const override;
    // The first of that name (exact); null when none.
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override;
    // While blocked, AppendConstraint only checks and AddConstraint writes nothing.
    void Block_ConstraintsArray(bool block) override { mConstraintsUsable = !block; }
    // With the database open: the appended constraint takes effect on the records
    // (not while the database opens) and, unless temporary, is written to the
    // catalogue. A constraint that cannot take effect is taken out of the array
    // again and its error thrown on.
    void AddConstraint(smart_ptr<I_Constraint> constraint) override;
    // CheckConstraintForAppend, then (unblocked) the constraint joins the array in
    // kind order, the maps follow and it finishes its own set-up.
    void AppendConstraint(smart_ptr<I_Constraint> constraint) override;
    // xConstraintError ERR_CONSTRAINT_BAD_NAME (0x2350B, table and constraint names)
    // for a constraint the table does not have; a null one does nothing. The
    // constraint's OnDropFromOwner may refuse; its link is dropped from the database.
    void DropConstraint(const String& name) override;
    void DropConstraint(smart_ptr<I_Constraint> constraint) override;
    void Refresh() override;

    // ---- Constraints ----
    // The first constraint when it is a primary key, else null.
    smart_ptr<I_Constraint> get_PrimaryKey() const;
    bool get_IsConstraintNameUnique(const String& name) const { return !get_Constraint(name); }
    // A table constraint (level 1) made by the constraint factory, appended and added.
    smart_ptr<I_Constraint> CreateConstraint(const UChar* name, EConstraintKind kind, bool temporary,
                                             smart_ptr<const I_PropertyContainer> properties);
    // The constraint of a catalogue item ("Kind", "Level", "ConstrFieldID"), appended;
    // a check is rebuilt from its "ConstrExpression" (RebuildCheckConstraint); null
    // for a foreign key, which the database rebuilds from its link. A kind or level
    // out of range, or a field ID that names no field of the table, refuses the
    // database (CatalogueItem).
    smart_ptr<I_Constraint> CreateConstraintInstance(uint32_t itemId, String& name);
    // The check of the item, its condition compiled from the stored text over this
    // table's fields. Without a text, or with one that no longer compiles (a field it
    // read was dropped or renamed), a warning is logged and null comes back: the
    // check is not enforced.
    smart_ptr<I_Constraint> RebuildCheckConstraint(uint32_t itemId, const String& name, EConstraintLevel level);
    // CheckPrimaryKey, then CheckConstraintName.
    void CheckConstraintForAppend(I_Constraint& constraint);
    // xConstraintError ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED (0x23509: table,
    // new and existing key names) for a second primary key.
    void CheckPrimaryKey(I_Constraint& constraint);
    // An empty name becomes MakeUniqueConstraintName's; a name in use throws
    // xConstraintError ERR_CONSTRAINT_NAME_NOT_UNIQUE (0x2350A, the name).
    void CheckConstraintName(I_Constraint& constraint);
    // The drop at `position`, then the constraint's link dropped from the database.
    void DropConstraint(uint16_t position, const smart_ptr<I_Constraint>& constraint);
    // The constraint leaves: its OnDropFromOwner, the array and the maps, its
    // catalogue item (not for a temporary one or a foreign key). An unknown name does
    // nothing.
    void DropConstraint_Light(const String& name);
    void DropConstraint_Light(uint16_t position, const smart_ptr<I_Constraint>& constraint);

    // ---- Constraint maps ----
    // The field map has one entry per user field position: the constraints that depend
    // on it; the constraint map one per constraint position: the fields it depends on.
    // They are built at their first use (a table only read never needs them) and
    // dropped at every change of the fields or the constraints, to be built again.
    void AllocateConstrMaps();
    void DeallocateConstrMaps();
    void ResetConstraintMaps();
    // Builds both maps from the fields and constraints unless they are built: the bits
    // of every pair (field, constraint) where the constraint depends on the field.
    void BuildConstraintMaps() const;

protected:
    bool _put_RecID(uint32_t recId, const smart_ptr<FieldExArray>& fields);
    void MakeNewStorage(ETableKind kind, EStorageType storage, uint32_t storageKind);
    void MakeNewRecord(uint32_t storageKind);

private:
    // Drops every constraint that uses `field`; one of kind `refused` stops the walk
    // with ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION (0x23508, field and constraint names)
    // for a primary key, ERR_CONSTRAINT_RESTRICT_VIOLATION (0x23001) otherwise.
    // Constraints dropped before it stay dropped.
    void DropConstraintsUsing(const I_FieldEx& field, EConstraintKind refused);
    void MakeNewDefaultFields();
    void MakeNewField_RecID();
    void MakeNewField_OID();
    // The user field at `position` without the miss warning.
    smart_ptr<I_FieldEx> UserField(uint16_t position) const;
    // The encryption key, then CheckWritable.
    void CheckGuards() const;
    // AddRecord's work for this class, the record taking the id `recId` (0: the
    // storage picks it).
    uint32_t AddRecordFiringStatementTriggers(uint32_t recId);
    // A read-only storage is refused with ERR_DB_READ_ONLY; a database whose writes
    // failed with that failure (I_DatabaseVolumes::ThrowIfWritesFailed).
    void CheckWritable() const;
    // The trigger of the slot, if any, runs for `recId`.
    void Fire(ETriggerEvent event, ETriggerActionTime time, bool forEachRow, uint32_t recId);
    // With index changes on, an indexed field takes part; off, a unique one.
    bool TakesPartInIndexes(const I_FieldEx& field) const;
    // The update of record `recId` past its BEFORE UPDATE row trigger.
    void UpdateDirtyFields(uint32_t recId);
    // With an UPDATE row trigger, every field that is not dirty reads its current and
    // its previous value from `recId`: the trigger reads NEW and OLD from them, and the
    // update leaves such a field as the record holds it. Without one nothing is read.
    void ReadUnchangedFieldsForRowTriggers(uint32_t recId);
    // The index of every field of `fields` that takes part is thrown out, to be built
    // again from the stored values; a failure to throw one out is logged.
    void ThrowOutIndexes(const smart_ptr<BitSet>& fields);
    // The fields of `fields` (every user field for null) that take part in the
    // indexes, in increasing position.
    template <class Step> void ForEachIndexField(const smart_ptr<BitSet>& fields, Step step) const;
    // The record storage and the current record; xInternalError ERR_INTERNAL_ERROR
    // (0x99000) with `operation` for a table that lacks them (no storage yet, or an
    // unknown storage kind without a field list).
    I_TableStorage& StorageFor(const char* operation) const;
    I_Record& RecordFor(const char* operation) const;

    smart_ptr<I_TableStorage> mStorage;
    smart_ptr<I_Record> mRecord;
    // mRecord as the record class every table makes, for get_Field without a
    // virtual call; null with mRecord.
    Record_Imp* mRecordImp = nullptr;
    using BitSetMap = ArrayOfSmartPtrs<smart_ptr<BitSet>>;

    smart_ptr<ConstraintArray> mConstraints;
    // Made by BuildConstraintMaps; null until their first use after a change.
    mutable smart_ptr<BitSetMap> mFieldMap;
    mutable smart_ptr<BitSetMap> mConstraintMap;
    bool mConstraintsUsable = true;
    I_DatabaseEx* mDatabase;
    uint16_t mInternalFieldCount = 0;
    smart_ptr<FieldExArray> mMethodFields;
    smart_ptr<LinkArray> mLinks;
    // Indexed by event (insert, update, delete) * 4 + (time - 1) * 2 + (statement ? 1 : 0).
    static constexpr uint32_t kTriggerSlotCount = 12;
    smart_ptr<I_Trigger> mTriggers[kTriggerSlotCount];
    mutable RecordLocker mLocker;
    String mName;
    int32_t mID;
    bool mForceRead = false;
    bool mIndexChanges = true;
    uint16_t mNextFieldID = 1;
    uint32_t mInUse = 0;
    Table_Statistics mStatistics;
};

// Applies `operation` to every user field of the table, positions 1 to
// get_FieldCount (the built-in fields are not visited); an exception of one field
// is dropped and the walk goes on.
template <class Operation> void ForEachFieldEx(const I_TableEx& table, Operation operation)
{
    const uint16_t count = table.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        try
        {
            if (const smart_ptr<I_FieldEx> field = table.get_FieldEx(i))
                operation(*field);
        }
        catch (...)
        {
        }
    }
}

} // namespace qmx
