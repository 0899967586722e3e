// qmx::ZC_Table_imp and qmx::ZC_Table: the client proxy of a table on a server,
// seen by the host through I_Table, I_Localizable and I_Encryptable.
//
// The proxy keeps the table's structure and one record on the client: the field
// proxies (the system fields first, the RecID field first of all, then the visible
// ones) and a record buffer of page size 1 that moves the current record among
// their columns. Schema questions, navigation inside the buffered page and field
// values are answered locally; record changes, schema changes and maintenance go
// to the server. ZC_Table_imp is also the table part of the cursor proxies, which
// may install their own record buffer and read field descriptions of their own.
//
// Structure (request 7 without parameters, answer 9): u16 visible field count, u16
// system field count, u32 record count, then one description per field: u32 remote
// id (absent for a local field), string name, u32 type code, bool nullable, u32
// maximum length, bool method, bool indexed, bool unique, u16 field id, u64 size,
// bool indexed by words, the default value in the typed value form. A field whose
// remote id names a registered field proxy reuses that proxy (its schema is
// refreshed); the new field list replaces the old one unless it names the same
// proxies in the same order.
//
// Dirty-field block of the add and update requests: u16 count of dirty visible
// fields, then for each (in list order) its u16 position among the visible fields
// (from 1) and its current value in the field's wire form.
//
// Requests (remote id = the table's, version 0x300):
//   method              command     request                            answer after 79     error
//   AddRecord           0x24DE7490  dirty-field block                  u32 RecID, values   throws
//                                                                      of calculated fields
//   DeleteRecord        0xD304C803  u32 RecID                          -                   throws
//   UpdateRecord        0xCC24267D  u32 RecID, dirty-field block       values of visible   throws
//                                                                      calculated fields
//   UpdateAllRecords    0x13493B10  set, dirty-field block             -                   throws
//   CreateField         0x8FFE176D  string, u32 type, u16 flags,       u32 field id        throws
//                                   properties
//   ConvertField        0xFE4244C2  u32 field id, u32 type, u16        u32 field id        throws
//                                   flags, properties
//   get_EOF, get_BOF    0x725B1F11  u32 current RecID                  bool                default false
//                       0xB6F222C4
//   Diagnose(location)  0xE9C7E055  i16 level, bool location given     bool, report file   default false
//   Dump                0x4D852E8A  u8 kind, i16 data, bool formatted, file (FileRequests) throws
//                                   i16 line ends, 8-bit encoding
//   LoadDump            0xB0218492  [file], u8 kind, 8-bit encoding    -                   throws
//   Export              0xCB8C3922  u32 kind, properties               [file], u32 count   throws
//   Import              0x9F589489  u32 kind, [file], properties,      u32 count           throws
//                                   u32 limit
// A bracketed file travels inside the packet below protocol 0x352 and in chunk
// packets from 0x352 on (FileRequests.h).
//
// Safety: the record operations never act on another record than the one asked
// for. UpdateRecord and DeleteRecord without a current record, DeleteRecord of a
// record that the proxy cannot stand on, and every record operation of a proxy
// left without a record buffer (a buffer that could not be made) throw
// xTableError 0x70504 ERR_TABLE_RECORD_NOT_FOUND before anything is sent; moves
// then answer false. A structure answer naming a type code without a client field
// class throws xConnectionError 0x82515 and keeps the previous structure. The
// first structure answer is followed by the fetch of the first page, whose
// failure (an error answer, a damaged answer, the stream's errors) passes on to the
// call that received the structure; the buffer stays installed.
#pragma once

#include <cstdint>
#include <functional>

#include "base/object/I_Connection.h"
#include "base/object/I_Link.h"
#include "base/object/noncopyable.h"
#include "remote/buffers/I_RecordBuffer.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/proxies/ProxyList.h"
#include "remote/proxies/ZC_Localizable_Imp.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"
#include "remote/stubs/ZC_Gen_Table.h"

namespace qmx
{

class ZC_Table_imp : public ZC_Gen_Table
{
public:
    static constexpr uint32_t kCommandStructure = 7;
    static constexpr uint32_t kAnswerStructure = 9;

    struct Methods
    {
        static const StubMethod kAddRecord;
        static const StubMethod kDeleteRecord;
        static const StubMethod kUpdateRecord;
        static const StubMethod kUpdateAllRecords;
        static const StubMethod kCreateField;
        static const StubMethod kConvertField;
        static const StubMethod kGetEOF;
        static const StubMethod kGetBOF;
        static const StubMethod kDiagnoseToLocation;
        static const StubMethod kDump;
        static const StubMethod kLoadDump;
        static const StubMethod kExport;
        static const StubMethod kImport;
    };

    // No structure, no record buffer, an empty link list; nothing sent.
    ZC_Table_imp();
    // Releases the link list, the field list and the record buffer, in that order.
    ~ZC_Table_imp() override;

    uint16_t get_FieldCount() const override;
    // The visible field at 1 to get_FieldCount; null otherwise.
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    // Any field, system fields included, by name without regard to case.
    smart_ptr<I_Field> get_Field(const String& name) const override;
    // The RecID field's current value; 0 when there is none.
    uint32_t get_RecID() const override;
    // Stands on the record whose RecID is `recID` (fetching it again when the
    // proxy stands on it already): true. A record that does not exist answers
    // false, and the proxy stays on the record it stood on (fetched again). 0
    // answers false.
    bool put_RecID(uint32_t recID) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    // On every visible field that is not calculated.
    void SetBlank(EValueAccess access) override;
    bool get_EOF() const override;
    bool get_BOF() const override;

    uint32_t AddRecord() override;
    // The current record when `recID` is 0, else `recID`, onto which the proxy moves
    // first.
    void DeleteRecord(uint32_t recID) override;
    // The current record when `recID` is 0, else `recID`, onto which the proxy moves
    // after the server changed it (its page goes stale when it cannot).
    void UpdateRecord(uint32_t recID) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                    smart_ptr<const I_PropertyContainer> properties) override;
    // The field leaves the list only when the server dropped it.
    void DropField(smart_ptr<I_Field> field) override;

    smart_ptr<I_Link> get_Link(uint16_t position) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;

    // False; nothing is sent.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding) override;
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override;
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override;

    // Zero-terminated names; 8-bit ones are read in the default encoding.
    virtual smart_ptr<I_Link> get_Link(const UChar* name) const;
    virtual smart_ptr<I_Link> get_Link(const char* name) const;
    // Both receive the structure.
    void RecvStructure() override;
    virtual void HandleResultSet();

    // Whether `recID` is the current record.
    bool MapToBufferPosition(uint32_t recID) const;

protected:
    // One structure exchange (command 7).
    void ReceiveStructure();
    // One field description; sets `created` when a new proxy was made.
    smart_ptr<I_Buffered_Field> ReceiveField(I_PacketRcv& packet, bool local, bool& created);
    void SendDirtyFields(I_PacketSnd& request) const;
    // The values of the calculated fields of the whole list.
    void ReadMethodExecutionResults(I_PacketRcv& answer);
    // The same for the visible fields only.
    void ReadCustomerMethodExecutionResults(I_PacketRcv& answer);
    // The record buffer; xTableError 0x70504 when the proxy has none.
    I_RecordBuffer& RequireBuffer() const;
    // The current RecID; xTableError 0x70504 when there is none.
    uint32_t RequireCurrentRecID() const;
    // Stands the buffer on the record whose RecID is `recID`: true when it does.
    // The buffer counts positions, which RecIDs outgrow as records go: the record
    // lies at a position p up to recID, and a row of RecID r seen at position q
    // bounds p from both sides, since RecIDs grow at least as fast as positions
    // (r > recID: q - (r - recID) <= p < q; r < recID: q < p <= q + (recID - r)).
    // Each probe is one page fetch; a search that misses with the buffer's record
    // count asks for the server's count once and searches again when it changed.
    // A miss may leave the buffer elsewhere.
    bool StandOn(uint32_t recID);
    // The registered proxy of a field id answered by CreateField or ConvertField.
    smart_ptr<I_Field> RegisteredField(uint32_t id) const;
    // A schema change: the field named by `writeSubject`, type, flags and
    // properties; after the answer the structure is fetched again and the answered
    // field id's proxy returned.
    smart_ptr<I_Field> ChangeField(const StubMethod& method, const std::function<void(I_PacketSnd&)>& writeSubject,
                                   uint32_t type, uint16_t flags, const I_PropertyContainer* properties);

    smart_ptr<I_RecordBuffer> mRecordBuffer;
    smart_ptr<BufferedFieldList> mFields;
    uint32_t mPageSize = 1;
    uint16_t mSystemFieldCount = 2;
    uint32_t mRecordCount = 0;
    smart_ptr<ProxyList<I_Link>> mLinks;
};

// The reference count starts at 0; the last Release destroys the proxy.
class ZC_Table : public ZC_Table_imp,
                 public ForeignPlugin_imp_NOUnk,
                 public ZC_Localizable_Imp,
                 public ZC_Gen_Encryptable,
                 public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_Table() = default;

    // Set on all three connectable parts: table stub, localizable, encryptable.
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_RemoteID() const override { return ZC_Table_imp::get_RemoteID(); }
    smart_ptr<I_Connection> get_Connection() const override { return ZC_Table_imp::get_Connection(); }
    void RecvStructure() override { ZC_Table_imp::RecvStructure(); }
    // The table stub's connectable part, under which the proxy is registered.
    I_Connectable* get_Connectable() { return static_cast<ZC_Table_imp*>(this); }

    // 301 I_Connectable (the table stub's part), 2001 I_Table, 1004 I_Localizable,
    // 502 I_Encryptable.
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

} // namespace qmx
