// qmx::SysItemDescription: the vocabulary of the schema catalogue and its system
// table "sysItemDescription", one record per object kind and per property kind.
//
// Fields of "sysItemDescription", in field-id order (the database's volume format):
//   "Kind"        Long (8), indexed, unique   the row's kind code
//   "ColumnName"  VarChar (20) of 504, indexed the row's name
//   "ColumnType"  Byte (3)                    the value type code of a property kind
//   "ParentPtr"   4-byte RecID, indexed       a property row: the RecID of its owner
//                                             kind's record; 0 for an object kind
// A qmx::SysItemKind is the 0-based position of a row in sSysItemValues; the kind
// codes are what the files keep and never change. Rows 0-17 are object kinds (code
// -(position + 1), owner 0); the other rows are property kinds whose owner is the
// owning object kind's position + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_DatabaseObjects;
class I_Encryptor;
class I_FieldEx;
class I_TableEx;
class I_Value;
class String;

// The storage encoding of a catalogue table: "UTF-16BE" when the database's
// description volume keeps the other byte order than the machine's, else "UTF-16".
void UA_AssignStorageEncoding(const smart_ptr<I_TableEx>& table);

class SysItemDescription : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Row
    {
        int32_t kind;
        const char* name;
        uint8_t valueType;
        uint32_t owner;
    };
    static constexpr uint32_t kRowCount = 145;
    static const Row sSysItemValues[kRowCount];

    // Makes the table "sysItemDescription" (system, default storage, storage kind 1)
    // among the database's tables and the wrapper over it.
    static SysItemDescription* CreateInstance(I_DatabaseObjects& owner);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    virtual uint64_t get_Size() const;
    // New files filled with the whole vocabulary.
    virtual void Create();
    // The files opened; rows the file lacks are added unless the database is
    // read-only.
    virtual void Open();
    virtual void Close();
    virtual void Flush();

    // Appends one record.
    void CreateDescription(int32_t kind, uint32_t owner, const String& name, uint8_t valueType);
    // One record per vocabulary row, in row order: the object kinds take RecIDs 1-18,
    // so each owner number is its owner's RecID.
    void AddAllSystemItems();
    // Adds the vocabulary rows whose kind code the file lacks, then points every
    // property row's "ParentPtr" at its owner kind's record. A description table that
    // fails its diagnosis gets nothing added (a warning is logged). Records already
    // there keep their names and value types.
    void AddNewItems();
    // The RecID of the record of that kind code; 0 when there is none.
    uint32_t FindDescription(int32_t kind) const;
    // Notes which record holds each kind of the vocabulary: one read of the "Kind"
    // column, unless the notes of the last such read are still exact (the column and
    // the record count as they were then, or changed by CreateDescription only, which
    // notes what it adds). Until the table changes otherwise than through
    // CreateDescription, NotedDescription may then answer without reading a record.
    void NoteAllRecords() const;
    // FindDescription answered from the notes for a kind of the vocabulary (0: no
    // record holds it); searched for any other code. Only right while nothing but
    // CreateDescription has changed the table since NoteAllRecords.
    uint32_t NotedDescription(int32_t kind) const;

    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);

    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }

private:
    explicit SysItemDescription(const smart_ptr<I_TableEx>& table);
    ~SysItemDescription() override;

    // Notes the kind code of every record: one read of the "Kind" column, where
    // reading the schema asks for a kind several hundred times. `parents`, when
    // given, gets the "ParentPtr" of each noted row's record by row (0 for a row no
    // record holds). True when the table holds exactly the vocabulary, row i in
    // record i + 1, as a new file does.
    bool NoteRecords(std::vector<uint32_t>* parents) const;
    // Whether record `recId` exists and holds `kind`.
    bool HoldsKind(uint32_t recId, int32_t kind) const;

    // What a change of the table that can move a kind to another record changes: the
    // "Kind" column's change stamp (every write of a value moves it) and the record
    // count (a deletion writes no value).
    struct TableState
    {
        uint64_t kindChanges;
        uint32_t records;
        bool operator==(const TableState& other) const
        {
            return kindChanges == other.kindChanges && records == other.records;
        }
    };
    TableState CurrentState() const;
    // The notes were taken by NoteRecords and the table is in the state noted then.
    bool NotesExact() const { return mNotesExact && CurrentState() == mNotedState; }

    smart_ptr<I_TableEx> mTable;
    I_FieldEx* mKind;
    I_FieldEx* mParentPtr;
    I_FieldEx* mColumnName;
    I_FieldEx* mColumnType;
    // The noted slot of a kind of the vocabulary; null for any other code.
    uint32_t* NoteOf(int32_t kind) const;

    // Where each vocabulary row's kind code was last seen, by row (0: not seen): a
    // hint only, checked against its record before use, so a record changed or
    // deleted by any other way is searched again. "Kind" is unique, so a record that
    // holds the kind is the one the index names.
    mutable std::vector<uint32_t> mRecIDs;
    // Set by NoteRecords with the state of the table it read; mRecIDs is exact while
    // the table stays in that state.
    mutable bool mNotesExact = false;
    mutable TableState mNotedState{0, 0};
    // Values of the "Kind" and "ParentPtr" classes that single columns are read into
    // (ReadSlot): null until a first such read.
    mutable smart_ptr<I_Value> mKindRead;
    mutable smart_ptr<I_Value> mParentRead;
};

} // namespace qmx
