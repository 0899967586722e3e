// qmx::ZC_Gen_Table: the stub of I_Table, the table part of every table and cursor
// proxy.
//
//   method                   command     request                 answer after 79     error
//   get_ID                   0x9425734D  -                       i32                 default 0
//   get_Name                 0xADD678BE  -                       string -> the       default: the
//                                                                shared name string  string unchanged
//   put_Name                 0x9E7A2C51  string                  -                   throws
//   get_Database             0x952E0ABD  -                       u32 id -> database  default null
//   get_IsSystem             0x44030A49  -                       bool                default false
//   get_IsTemporary          0x27EA7C4E  -                       bool                default false
//   get_RecordExists         0xAB3EF7C6  u32                     bool                throws
//   get_Size                 0xEC2ADD4C  -                       u64                 default 0
//   get_FieldCount           0xA788D503  -                       u16                 default 0
//   get_Field (both)         local                               null
//   get_RecordCount          0x1043CC09  -                       u32                 default 0
//   get_PhysicalRecordCount  0x6265D946  -                       u32                 default 0
//   get_EOF                  0x725B1F11  -                       bool                default false
//   get_BOF                  0xB6F222C4  -                       bool                default false
//   get_RecID                0x73E0E799  -                       u32                 default 0
//   put_RecID                0x8B8AB046  u32                     bool                throws
//   get_OID                  0xCD581569  -                       i64                 default 0
//   put_OID                  0x001CD167  i64                     bool                throws
//   get_ForceRead            0x362F16C6  -                       bool                default false
//   put_ForceRead            0xA079162E  bool                    -                   default
//   get_MaxRecordCount       0x3FED9FEC  -                       u32                 default 0
//   put_MaxRecordCount       0xFCA544E8  u32                     -                   throws
//   get_IndexChanges         0x000C24F1  -                       bool                default false
//   put_IndexChanges         0xEE37635A  bool                    -                   default
//   CreateField              local                               null
//   DropField                0x3240609C  id field                -                   throws
//   ConvertField             local                               null
//   SetBlank                 0x1E04A44B  i16                     -                   default
//   AddRecord                0x24DE7490  -                       u32                 throws
//   DeleteRecord             0xD304C803  u32                     -                   throws
//   UpdateRecord             0xCC24267D  u32                     -                   throws
//   DeleteAllRecords         0x26A2A4F4  set                     -                   throws
//   UpdateAllRecords         0x13493B10  set                     -                   throws
//   Flush                    0x70139851  -                       -                   throws
//   FirstRecord              0x072F5399  -                       bool                throws
//   LastRecord               0xB3DA8037  -                       bool                throws
//   NextRecord               0xDAB35DAE  -                       bool                throws
//   PrevRecord               0x8D849742  -                       bool                throws
//   put_RecordBufferSize     0x0D9BB97A  u32                     -                   default
//   get_RecordBufferSize     0x2223919D  -                       u32                 default 0
//   SelectAllRecords         0x858DBB45  -                       bit set             throws
//   SelectNoneRecords        0x24EF4FDC  -                       bit set             throws
//   InvertSelection          0xC3AA67B2  bit set                 bit set             throws
//   Sort(field)              0xEC5EFD5D  set, id field, bool     array set           throws
//   Sort(order)              0x747BAD62  set, sort order         array set           throws
//   get_LinkCount            0x11567D2B  -                       u16                 default 0
//   get_Link(position)       0xEACBC7CF  u16                     u32 id -> link      default null
//   get_Link(name)           0x3C1194C2  string                  u32 id -> link      default null
//   Defragment               0xD174D163  -                       -                   throws
//   Diagnose (both)          local                               false
//   Compact                  0xA0408429  -                       -                   throws
//   Reindex                  0x7EF6F0AB  -                       -                   default
//   Repair                   0xBC27ACF6  -                       -                   throws
//   OnDatabaseDestroy        0x95D230EB  -                       -                   throws
//   Dump, LoadDump           local                               nothing
//   Export                   0xCB8C3922  u32 kind, properties    file -> location,   throws
//                                                                u32 count
//   Import                   0x9F589489  u32 kind, file,         u32 count           throws
//                                        properties, u32 limit
//
// An absent set (bit set, array set) in an answer gives null. A link id is followed
// by its i16 link kind, read only when the id is not registered. Export and Import
// refuse a location without a file path (null, undefined or empty) with
// xInternalError 0x99513 before anything is sent; Export writes the answered file
// beside the target and puts it in place only once it arrived whole (GetFile), and
// Import refuses a file that the request cannot frame (PutFile).
#pragma once

#include <cstdint>

#include "base/object/I_Table.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Table : public I_Table, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetID;
        static const StubMethod kGetName;
        static const StubMethod kPutName;
        static const StubMethod kGetDatabase;
        static const StubMethod kGetIsSystem;
        static const StubMethod kGetIsTemporary;
        static const StubMethod kGetRecordExists;
        static const StubMethod kGetSize;
        static const StubMethod kGetFieldCount;
        static const StubMethod kGetFieldByPosition;
        static const StubMethod kGetFieldByName;
        static const StubMethod kGetRecordCount;
        static const StubMethod kGetPhysicalRecordCount;
        static const StubMethod kGetEOF;
        static const StubMethod kGetBOF;
        static const StubMethod kGetRecID;
        static const StubMethod kPutRecID;
        static const StubMethod kGetOID;
        static const StubMethod kPutOID;
        static const StubMethod kGetForceRead;
        static const StubMethod kPutForceRead;
        static const StubMethod kGetMaxRecordCount;
        static const StubMethod kPutMaxRecordCount;
        static const StubMethod kGetIndexChanges;
        static const StubMethod kPutIndexChanges;
        static const StubMethod kCreateField;
        static const StubMethod kDropField;
        static const StubMethod kConvertField;
        static const StubMethod kSetBlank;
        static const StubMethod kAddRecord;
        static const StubMethod kDeleteRecord;
        static const StubMethod kUpdateRecord;
        static const StubMethod kDeleteAllRecords;
        static const StubMethod kUpdateAllRecords;
        static const StubMethod kFlush;
        static const StubMethod kFirstRecord;
        static const StubMethod kLastRecord;
        static const StubMethod kNextRecord;
        static const StubMethod kPrevRecord;
        static const StubMethod kPutRecordBufferSize;
        static const StubMethod kGetRecordBufferSize;
        static const StubMethod kSelectAllRecords;
        static const StubMethod kSelectNoneRecords;
        static const StubMethod kInvertSelection;
        static const StubMethod kSortByField;
        static const StubMethod kSortByOrder;
        static const StubMethod kGetLinkCount;
        static const StubMethod kGetLinkByPosition;
        static const StubMethod kGetLinkByName;
        static const StubMethod kDefragment;
        static const StubMethod kDiagnoseToStream;
        static const StubMethod kDiagnoseToLocation;
        static const StubMethod kCompact;
        static const StubMethod kReindex;
        static const StubMethod kRepair;
        static const StubMethod kOnDatabaseDestroy;
        static const StubMethod kDump;
        static const StubMethod kLoadDump;
        static const StubMethod kExport;
        static const StubMethod kImport;
    };

    int32_t get_ID() const override;
    // No-throw: a failed call answers the shared string as it stood.
    const String& get_Name() const override;
    void put_Name(const String& name) override;
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override;
    bool get_IsTemporary() const override;
    bool get_RecordExists(uint32_t recID) override;
    uint64_t get_Size() const override;
    uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    smart_ptr<I_Field> get_Field(const String& name) const override;
    uint32_t get_RecordCount() const override;
    uint32_t get_PhysicalRecordCount() const override;
    bool get_EOF() const override;
    bool get_BOF() const override;
    uint32_t get_RecID() const override;
    bool put_RecID(uint32_t recID) override;
    int64_t get_OID() const override;
    bool put_OID(int64_t oid) override;
    bool get_ForceRead() const override;
    void put_ForceRead(bool force) override;
    uint32_t get_MaxRecordCount() const override;
    void put_MaxRecordCount(uint32_t count) override;
    bool get_IndexChanges() const override;
    void put_IndexChanges(bool index) override;

    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    void DropField(smart_ptr<I_Field> field) override;
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                    smart_ptr<const I_PropertyContainer> properties) override;

    void SetBlank(EValueAccess access) override;
    uint32_t AddRecord() override;
    void DeleteRecord(uint32_t recID) override;
    void UpdateRecord(uint32_t recID) override;
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;
    void Flush() override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void put_RecordBufferSize(uint32_t size) override;
    uint32_t get_RecordBufferSize() const override;
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending) override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override;

    uint16_t get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(uint16_t position) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;

    void Defragment() override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Compact() override;
    void Reindex() override;
    void Repair() override;
    void OnDatabaseDestroy() override;
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding) override;
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override;
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override;
};

} // namespace qmx
