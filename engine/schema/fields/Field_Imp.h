// qmx::Field_Imp: the base of every column of a local table. A field stands for one
// column and one current record: it holds the value of the table's current record,
// the value from before the change in progress and an optional default value; the
// values themselves live in the field's storage (column, null bits, index), moved by
// a storage master chosen by type, nullability and method flag. The flag word lives
// in the storage.
//
// Lifecycle: constructed (no record, value or storage) -> FinishCreate (connected to
// the table, value, storage, master, files) or read from the catalogue -> in use ->
// destroyed with its table. OnDatabaseDestroy leaves it without storage; only
// destruction may follow. A conversion twin (ID 0xFFFF) lives only inside
// ConvertStorage and is never in the record.
//
// The class has no reference count: each concrete field class adds one and answers
// QueryInterface from its own table (601, 651, 502, 554, 1952, 608 and its own ids).
// Operations of the class that are not built yet throw xInternalError
// ERR_INTERNAL_ERROR (0x99000) with the operation's name.
//
// Searches (Field_Imp_Search.cpp): each takes the field's index when the mode is 0
// and the storage has one, and otherwise scans the records through a UseFormula
// task. A null selection means every existing record of the table; a search that
// finds nothing gives null, not an empty set, unless it says otherwise.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/schema/fields/FldStorageMaster.h"

namespace qmx
{

class CatalogueItem;
class I_Constraint;
class I_File;
class I_Index;
class I_Localizable;
class I_Property;
class NumberSlotScan;
class Range;
class Predicate_Field;

class Field_Imp : public I_FieldEx,
                  public Encryptable_Imp,
                  public I_SchemaStorable_Impl,
                  public ForeignPlugin_imp,
                  public noncopyable
{
public:
    // ID marking a conversion twin.
    static constexpr uint16_t kTwinID = 0xFFFF;

    explicit Field_Imp(const String& name);
    // The table (as its I_SchemaStorable) becomes the catalogue parent; the record
    // stays unknown until ConnectToTable or FinishConvert.
    Field_Imp(I_Table* table, const String& name);
    // A field that owns its storage first makes the storage forget it, so that clones
    // sharing the storage never reach a dead field; a clone leaves it alone.
    ~Field_Imp() override;

    // I_Field.
    // corrected flags, ConnectToTable, MakeValue, MakeNewStorage, ProcessProperties
    // (when given), MakeNewStorageMaster, MakeNewFiles(false). When a step after
    // ConnectToTable throws, the field is taken out of the record again before the
    // exception leaves: a half-built field is never reachable through the record.
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    // Builds a conversion twin over the table: not in the record, ID 0xFFFF, a column
    // file and (when nullable) a null-bit file but no index.
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override;
    // Joins the table, takes values of the source's kind, shares the source's storage
    // (choosing the method of a calculated RecID or OID clone), remakes the master,
    // copies the join column index and becomes a clone, which never closes the
    // shared storage.
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    smart_ptr<I_Value> get_DefaultValue() const override { return mDefaultValue; }
    // A full copy of the value, or none; then "DefaultValue" is written (an empty
    // text for none).
    void put_DefaultValue(smart_ptr<const I_Value> value) override;
    uint16_t get_ID() const override { return mID; }
    void put_ID(uint16_t id) override;
    smart_ptr<I_IndexStyle> get_IndexStyle() override;
    void put_IndexStyle(smart_ptr<I_IndexStyle>) override {}
    bool get_IsMethod() const override { return CheckFlags(0x0020); }
    bool get_IsTemporary() const override { return CheckFlags(0x0100); }
    uint32_t get_MaxLength() const override { return mValue->get_Allocated(); }
    // Re-stores the column, reallocates the value, remakes the previous value,
    // reindexes and writes "MaxLength" (not for a temporary table); errors pass on
    // with the steps before them done.
    bool put_MaxLength(uint32_t length) override;
    const String& get_MethodText() const override;
    void put_MethodText(const String& text) override;
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    uint32_t get_RecID() const override;
    uint64_t get_Size() const override { return mStorage->get_Size(); }
    smart_ptr<I_Table> get_Table() const override;
    uint32_t get_Type() const override { return mValue->get_Type(); }
    String get_TypeString(const char* locale) const override { return mValue->get_TypeString(locale); }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    bool get_Nullable() const override { return CheckFlags(0x0001); }
    void put_Nullable(bool nullable) override;
    bool get_Indexed() const override { return CheckFlags(0x0002); }
    void put_Indexed(bool indexed) override;
    bool get_Unique() const override { return CheckFlags(0x0004); }
    void put_Unique(bool unique) override;
    bool get_Identity() const override { return CheckFlags(0x0040); }
    uint16_t get_FlagsAlwaysON() const override { return 0; }
    uint16_t get_FlagsAlwaysOFF() const override { return 0x0040; }
    bool get_IsNull() const override { return mValue->get_IsNull(); }
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    // The value in the form a record's slot of the column holds, whose storage size
    // is the slot's width: the value itself unless a typed field stores another form.
    virtual smart_ptr<I_Value> get_SlotValue() const { return mValue; }
    // The value whose type and room the field's index is made for: the value itself
    // unless a typed field's keys need more room than its values.
    virtual smart_ptr<I_Value> get_IndexValue() const { return get_Value(); }
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    void put_Value(smart_ptr<const I_Value> value) override;
    // A customer method's dirtiness is its expression's: whether a field it reads is
    // dirty.
    bool get_IsDirty() const override;
    void put_IsDirty(bool dirty) override;
    void Assign(const I_Field& source) override;
    void AssignDefault() override;
    void SetBlank(EValueAccess access) override;
    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value> pattern, uint16_t escape, smart_ptr<const BitSet> selection,
                               ESearch search) const override;
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    bool FindLikeAsArraySet(const smart_ptr<const I_Value>& pattern, uint16_t escape,
                            smart_ptr<ArraySet>& found) const override;
    bool ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                     ESearch search) const override;
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override;
    uint32_t FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                             ESearch search) const override;
    smart_ptr<BitSet> FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override;
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                          smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet> selection, ESearch search) const override;
    // Compact and Defragment do no work on the field's own files: an indexed field's
    // missing index is built, nothing more.
    void Defragment() override;
    // The section "==========> Field: <name> , type <type>" of the report (at
    // verbose level 2 and above, or one level deeper for a field with problems)
    // around DiagnoseCommon; true when no problem was found.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    // The same report into a new text file at the location; without a location no
    // report is written and only the result is given.
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Compact() override;
    void Reindex() override;
    void Repair() override {}
    // Releases the storage and forgets it: the database is going away.
    void OnDatabaseDestroy() override { mStorage = nullptr; }

    // I_FieldEx.
    smart_ptr<I_Method> get_Method() const override;
    smart_ptr<I_TableEx> get_TableEx() const override;
    void put_StorageIndexed(bool indexed) override;
    void put_StorageUnique(bool unique) override;
    void put_JoinColumnIndex(uint32_t index) override { mJoinColumnIndex = index; }
    uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    smart_ptr<I_FieldEx> get_TmpKeyPartner() const override { return mTmpKeyPartner; }
    void put_TmpKeyPartner(smart_ptr<I_FieldEx> keyField) override { mTmpKeyPartner = keyField; }
    void put_ColumnIndex(uint16_t index) override;
    uint16_t get_ColumnIndex() const override { return mColumnIndex; }
    void AddToIndex(uint32_t recId) override;
    void DeleteFromIndex(uint32_t recId, bool usePrevious) override;
    // 2 (unique index) for a unique field, else 3 (non-unique index).
    uint32_t DefineIndexType() const override { return get_Unique() ? 2 : 3; }
    smart_ptr<I_FieldEx> get_Brother() const override;
    I_Record* get_Record() const override { return mRecord; }
    smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
    // The storage's column file, null-bit file and index, in that order; each only
    // when the flags call for it.
    void MakeNewFiles(bool creating) override;
    void OnCreate_AddConstraints(smart_ptr<I_Table> table) override;
    smart_ptr<I_Constraint> CreateConstraint(const UChar* name, uint32_t kind, bool temporary,
                                             smart_ptr<const I_PropertyContainer> properties) override;
    bool CheckIfNewValueDiffer() const override;
    uint32_t get_ValueMode() const override { return mValueMode; }
    void ReadValue(uint32_t recId) override;
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    void PrefetchValues(const uint32_t* recIds, uint32_t count) const override;
    // 0 unless the class reads its value straight from its master (get_ReadsSlotsAsStored);
    // ReadValueFromSlot is not asked again.
    uint32_t get_SlotSize() const override;
    void ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const override;
    uint32_t get_NumberSlotSize() const override;
    void ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const override;
    // Record copies of records first .. first + count - 1 (I_FldStorageMaster
    // ::ReadRecords) where ReadValue takes them as they are stored
    // (get_ReadsSlotsAsStored); false, copying nothing, for every other field.
    bool ReadRecords(uint32_t first, uint32_t count, RecordCopies& copies) const;
    void ReadValueFromSlot(const char* slot, bool isNull) override;
    uint64_t get_ColumnStamp() const override;
    void WriteValue(uint32_t recId) override;
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override;
    void OnDeleteRecord(uint32_t recId) override;
    void UndoInsert(uint32_t recId) override;
    void UndoUpdate(uint32_t recId) override;
    void UndoDelete(uint32_t) override {}
    void ReadPrevValue(uint32_t recId) override;
    smart_ptr<I_Value> LoadOldValue(uint32_t recId) override;
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                            Node_Explain* explain) const override;
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                               Node_Explain* explain) const override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const override;
    Field_Statistics* get_Statistics() override { return &mStatistics; }

    // Field_Imp's own operations.
    // The storage is closed while the mix-in takes the key and opens again with the
    // field's pair. When the key is refused (ERR_ENCRYPTION_NOT_ROOT_OBJECT 0x61504,
    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY 0x61502) the field gets back the pair it had
    // and its storage opens with it before the error leaves.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // The column file, then the index (built when an indexed field has none yet),
    // take the field's pair and re-encipher their pages with it. The null-bit file
    // is never enciphered.
    void ApplyEncryptionAttributes() override;
    // The column file and the existing index take the field's pair as the one their
    // pages are already under; a missing index is not built.
    void PropagateEncryptionAttributes() override;
    // 82 ("IsEncrypted") for code 0, 83 ("EncryptedExample") for code 1; any other
    // code throws xInternalError ERR_INTERNAL_ERROR (0x99000).
    int32_t ItemKindFromCode(ItemCode code) const override;
    // Takes the pair, then ApplyEncryptionAttributes.
    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                 const smart_ptr<I_Encryptor>& decryptor) override;
    // Gives an embedded file of a volume the field's pair, with `applied` also marked
    // as already under it; any other file (RAM, none) is left alone.
    void AssignEncryptionAttributes(const smart_ptr<I_File>& file, bool applied);
    // A field whose catalogue item "IsEncrypted" is not 0 becomes an encryption root.
    void ProcessEncryptedProperty();
    // The checks of Diagnose: a field that is not indexed is good; an indexed one is
    // its index's diagnosis (the index built when missing).
    virtual bool DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level);
    // The range itself when both its ends are of the type of the field's value, else
    // a new range with both ends converted to it (Range::ConvertToType, whose errors
    // pass through). Over an integer field a fractional end first moves to the
    // nearest integer inside the range and becomes included.
    virtual smart_ptr<Range> CastRangeType(const smart_ptr<Range>& range) const;
    // The range itself when both its ends are of the type of the field's value, else
    // a new range with the same flags whose ends are cast by CastValueType (whose
    // errors pass through); open ends stay open. For fields whose own CastValueType
    // reaches values that Range::ConvertToType cannot.
    smart_ptr<Range> CastRangeEnds(const smart_ptr<Range>& range) const;
    // The value itself when it is of the type of the field's value, else a new value
    // of that type converted from it. Throws xValueError 0x62000 (the value's text,
    // the type's name) when no conversion exists; the converters' errors pass
    // through.
    virtual smart_ptr<I_Value> CastValueType(const smart_ptr<const I_Value>& value) const;
    // What the catalogue holds for a field being read back: its flags into `flags`,
    // and into `properties` the creation properties FinishCreate takes. The
    // container is made by the first property collected (AddCollected): most fields
    // have none, and what a class takes itself (a text's length) needs none.
    virtual void CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties);
    // Adds `property` to `properties`, made first when null.
    static void AddCollected(smart_ptr<I_PropertyContainer>& properties, const smart_ptr<I_Property>& property);
    virtual void Check_AllFlags_Presented_In_Schema();
    // Joins the table: its record (not counted) and static flag, the record's field
    // list, the table's next field ID and the field's position when the field has no
    // ID yet, and the table as catalogue parent. Nothing for a null table. Throws
    // xFieldError ERR_FIELD_CANT_BE_CREATED (0x80508, the name), changing nothing,
    // when the field has no ID and the table has none left.
    virtual void ConnectToTable(const smart_ptr<I_Table>& table);
    // The clone's value and previous value from the source's value: RecID (28) and
    // ObjectPtr (30) become Unsigned Long, OID (29) Long Long, each nullable as the
    // source's; any other value is copied in full.
    virtual void InitClonedValues(const Field_Imp& source);
    // A calculated clone of the RecID or OID pseudo-field reads it through an
    // expression over the source table's field of that name, which becomes the
    // shared storage's method (a RecID clone also marks the storage 0x80); any other
    // calculated clone keeps the source's method. Throws xFieldError
    // ERR_FIELD_NOT_FOUND (0x8050B) when the source table has no such field.
    void InitClonedMethod(const Field_Imp& original);
    // The scan: every record of the selection (all existing records without one),
    // in ascending order, whose value the predicate accepts; NULL values never match
    // when `skipNulls`. `count`, when given, receives the number of records scanned.
    // Null when nothing matched. Adds 1 to "FIND NOT INDEXED".
    virtual smart_ptr<BitSet> Find_NotIndexed(const smart_ptr<const BitSet>& selection,
                                              const smart_ptr<Predicate_Field>& predicate, bool skipNulls,
                                              uint32_t* count) const;
    // The scan of Find_NotIndexed (its answer and its counters) for a comparison that
    // a NumberSlotScan of the field's slots answers; false, having done nothing, when
    // none does or the selection is too sparse to be worth a read of whole runs.
    bool Find_NumberSlots(const smart_ptr<const BitSet>& selection, const NumberSlotScan* scan,
                          smart_ptr<BitSet>& found) const;
    // What the operation `find` of the field's index (built when missing) gives for
    // (argument, parameter). Only for a field whose storage has an index.
    template <class Result, class Arg, class Param>
    Result DoIndexFind(const Arg& argument, Param parameter, Result (I_Index::*find)(const Arg&, Param)) const;
    // The value of that type for those flags, and the previous value as its clone.
    virtual void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties);
    // A storage over the table's storage with those flags, unless the field has one.
    virtual void MakeNewStorage(uint16_t flags);
    // Replaces the master by one for the current type, nullable and method flags,
    // made at its first use (get_StorageMaster) over the storage the field has then.
    virtual void MakeNewStorageMaster();
    // "JOIN_COLUMN_INDEX" sets the join column index; "METHOD_TREE" (a tree) or else
    // "METHOD_TEXT" (an SQL text) becomes the storage's method, replacing any other.
    virtual void ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties);
    // The catalogue item "MethodText" := text, under the rules of every item.
    void WriteMethodText(const String& text) { WriteLongText(kSysItem_MethodText, text); }
    // Gives a file made for the field the field's pair of ciphers, marked as already
    // under it: a new file has nothing to re-encipher.
    virtual void OnAfterMakeNewFileStorage(const smart_ptr<I_File>& file);
    virtual void AdoptValue();
    // (flags OR get_FlagsAlwaysON) AND NOT get_FlagsAlwaysOFF; unique adds indexed; a
    // "METHOD_TEXT" or "METHOD_TREE" property adds method.
    virtual uint16_t CorrectFlags(uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) const;
    // True when every bit of `mask` is set in the storage's flag word.
    virtual bool CheckFlags(uint16_t mask) const;
    // Rebuilds the field's files for a new maximum length through a twin, when the
    // table's database is open and the field is not a method: the twin's files get
    // every record's value and replace this field's files. When the copy fails, the
    // field keeps its old files and the twin's are thrown away.
    virtual void ConvertStorage(uint32_t maxLength);
    virtual void WriteProperties_Flags();
    virtual void ReadDefaultValueProperty();
    virtual void WriteDefaultValueProperty();
    // Null: a field has no child elements in the catalogue.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override;
    // An ID out of range, or one that RecID, OID or a field of the table read before
    // has, refuses the database (CatalogueItem).
    void ReadProperties() override;
    // The type that the catalogue item gave when the field was made for it (the
    // table's CreateElementInstance): ReadProperties takes it instead of asking the
    // item again. Without it (0) ReadProperties asks.
    void KeepStoredType(uint32_t type) { mStoredType = type; }

protected:
    // The ID and position a field read from the catalogue already has; ConnectToTable
    // keeps them.
    void AssignID(uint16_t id, uint16_t columnIndex)
    {
        mID = id;
        mColumnIndex = columnIndex;
    }
    const smart_ptr<FldStorage>& get_FldStorage() const { return mStorage; }
    // A typed field's own storage, made by its MakeNewStorage.
    void put_Storage(const smart_ptr<FldStorage>& storage) { mStorage = storage; }
    // The storage of the table whose record holds the field; null outside a table.
    smart_ptr<I_TableStorage> get_OwnerTableStorage() const;
    const smart_ptr<I_FldStorageMaster>& get_StorageMaster() const
    {
        if (mMasterDue)
            MakeDueStorageMaster();
        return mStorageMaster;
    }
    // Whether ReadValue is the master's read into the own value and nothing more, so
    // that a copied slot stands for it (get_SlotSize); a class opts in.
    virtual bool get_ReadsSlotsAsStored() const { return false; }
    // A typed field's own value, made by its MakeValue; the previous value is made
    // from it at its first use.
    void put_OwnValue(const smart_ptr<I_Value>& value)
    {
        mValue = value;
        mPrevValue = nullptr;
    }
    // The field's own value without a reference taken: a typed field's read of every
    // record fills it in place.
    const smart_ptr<I_Value>& get_OwnValue() const { return mValue; }
    // After a change of the value's allocation or format the previous value is made
    // again, empty, from the value at its next use.
    void ResetPrevValue() { mPrevValue = nullptr; }
    // The value a record had before its change: an empty copy of the value's kind,
    // made at its first use (most fields of an opened database are only read).
    const smart_ptr<I_Value>& get_PrevValue() const
    {
        if (!mPrevValue && mValue)
            mPrevValue = mValue->Clone(false);
        return mPrevValue;
    }
    // The default value itself, not a copy, and no catalogue item written.
    void KeepDefaultValue(const smart_ptr<I_Value>& value) { mDefaultValue = value; }
    void put_ValueMode(uint32_t mode) { mValueMode = mode; }
    // A catalogue item is written only with a schema attached and a table that is
    // not temporary.
    bool CanWriteItems() const;
    void WriteItem(SysItemKind kind, int32_t value);
    void WriteItem(SysItemKind kind, const String& text);
    void WriteFlagItem(SysItemKind kind, bool flag) { WriteItem(kind, flag ? 1 : 0); }
    smart_ptr<I_SchemaStorable> AsStorable() const;
    // The twin that ConvertStorage makes takes over what the field's storage form
    // depends on beyond its flags and creation properties; nothing here.
    virtual void InitConvertTwin(Field_Imp&) {}

private:
    // Marks the value as handed out under `access` (2 keeps the previous value).
    void MarkForChange(EValueAccess access);
    // Flag items changed by put_Indexed and put_Unique are written only while the
    // database is open and not reading its schema.
    bool CanWriteFlagChange() const;
    // A text of at most 503 characters goes into the item's value, a longer one into
    // its text column (the value then empty); the reader takes the value, else the
    // text column.
    void WriteLongText(SysItemKind kind, const String& text);
    String ReadLongText(SysItemKind kind) const;
    // The stored ID names the field's files and the field in links and constraints:
    // one that another field of the table has already refuses the database.
    void CheckStoredIDIsOwn(const I_TableEx& table, const CatalogueItem& item) const;
    // Makes the field's own constraint of that kind over itself and adds it.
    void AddOwnConstraint(uint32_t kind, bool temporary);
    // The master of the shape MakeNewStorageMaster noted.
    void MakeDueStorageMaster() const;

    I_Record* mRecord = nullptr;
    smart_ptr<FldStorage> mStorage;
    // Many fields of an opened database are never read or written in a session (most
    // of the catalogue's, the built-in RecID and OID): MakeNewStorageMaster notes the
    // shape (type, nullable, method) and the master is made at its first use. A flag
    // changed later without a new master (a primary key drops nullable) leaves the
    // noted shape as it is.
    mutable smart_ptr<I_FldStorageMaster> mStorageMaster;
    uint32_t mMasterType = 0;
    bool mMasterNullable = false;
    bool mMasterMethod = false;
    mutable bool mMasterDue = false;
    smart_ptr<I_Value> mValue;
    // Made by get_PrevValue, the only reader.
    mutable smart_ptr<I_Value> mPrevValue;
    smart_ptr<I_Value> mDefaultValue;
    uint32_t mValueMode = 0;
    bool mDirty = false;
    uint32_t mJoinColumnIndex = 0;
    smart_ptr<I_FieldEx> mTmpKeyPartner;
    bool mIsClone = false;
    Field_Statistics mStatistics;
    uint16_t mID = 0;
    uint16_t mColumnIndex = 0;
    uint32_t mStoredType = 0;
    String mName;
};

// The first constraint of the table (from 1 to get_ConstraintCount) of that kind that
// covers the field; null when there is none or the table keeps no constraints.
smart_ptr<I_Constraint> FindConstraint(const smart_ptr<I_TableEx>& table, uint32_t kind,
                                       const smart_ptr<const I_FieldEx>& field);

// True for a calculated field of the host's: not null, a method, and neither the RecID
// (28) nor the OID (29) pseudo-field.
bool IsCustomerMethod(const I_Field* field);

// True when both fields work on the same storage, as a field and its clones do.
bool AreBrothers(const I_FieldEx* first, const I_FieldEx* second);

// True when no value of the field can equal, start with, end with or contain the
// value: a text longer than the field's values can be. A value's room (its
// allocation) is not what it holds, so only its text counts; other values always fit.
bool ExceedsFieldValues(const I_Value& value, const I_Value& fieldValue);

// The least and the greatest value that a field of an integer type holds; false for
// a type of no such bounds (Boolean and the non-integer types).
bool IntegerTypeBounds(uint32_t type, long double& least, long double& greatest);

// The number a numeric value holds (exact for every integer); false for a NULL and
// for a value that is no number (a text is read as a number by the cast to a field).
bool NumberOf(const I_Value& value, long double& number);

// True when no value of an integer field equals the number: a fraction, or a number
// outside the range of the field's type. Cast to the field's type, such a number
// would be cut to an integer or keep its low bits only, and then equal one.
bool IsNoValueOfIntegerField(const I_Value& value, const I_Value& fieldValue);

// True when the LIKE pattern that the value holds is a plain prefix search: no "_",
// and one "%" as its last character after at least one other. Then the value takes
// the prefix (a string value also the localizable); otherwise it is left alone.
bool CanBe_Optimized_To_StartWith(I_Value& value, I_Localizable* localizable);

} // namespace qmx
