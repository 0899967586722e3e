// qmx::ZC_Gen_Link: the stub of I_Link. A link proxy joins it with the storage and
// Link2 stubs under one remote id and connection; the nine storage operations that
// I_Link inherits stay abstract here and go to the storage part.
//
//   method                        command     request                     answer after 79
//   get_BranchCount               0x174A48AD  -                           u16     default 0
//   get_ID                        0x65A1BD57  -                           i32     default 0
//   get_IsBetween                 0xE1D45557  id A, id B                  bool    default false
//   get_Database                  0x5D4FDEAA  -                           u32 id -> database
//                                                                                 default null
//   get_IsStatic                  0x4E93E19C  -                           bool    default false
//   get_IsTemporary               0x23BDB874  -                           bool    default false
//   get_Kind                      0xB0F22065  -                           i16     default 0
//   get_LinkName                  0x0E4D1A30  -                           string  default: the last
//   put_LinkName                  0x45619D6F  string                      -       throws
//   get_OnDelete                  0x1588D5CC  -                           i16     default 0
//   put_OnDelete                  0xC810A204  i16                         -       throws
//   get_OnUpdate                  0x6D56DF36  -                           i16     default 0
//   put_OnUpdate                  0x7D09F089  i16                         -       throws
//   get_Table                     0xE4C962EB  u32 branch                  u32 id -> table
//                                                                                 default null
//   get_Owner                     0x5CC84E9F  -                           u32 id -> table
//                                                                                 default null
//   put_Owner                     0x566843EA  id table                    -       throws
//   CountLinked                   0x0DE5CBAE  u32, id from, id to, i16    u32     throws
//   FindLinked                    0x7947A2E5  u32, id from, id to, i16    array set  throws
//   FindExclusivelyLinked         0xBDB4A63A  u32, id from, id to, i16    array set  throws
//   FindAllLinked                 0x62A41535  id from, id to, i16         bit set    throws
//   FindLinkedAsBitSet            0xE5956D5E  set, id from, id to, i16    bit set    throws
//   get_IsLinked                  0x339A7B38  u32 left, u32 right         bool    throws
//   LinkRecords(u32*)             0xD2D8CF67  u32 left, u32 right         -       throws
//   UnlinkRecords(u32*)           0xBF167815  u32 left, u32 right         -       throws
//   UnlinkRecords(record, ...)    0x6F4CB173  u32, id table, i16          -       throws
//   DeleteLinkedRecords           0xEE81A02F  u32, id table, bool, i16    -       throws
//   DeleteAllLinkedRecords        0x76692747  id table, bool, i16         -       throws
//   UpdateLinkedRecords           0xF31C807E  u32, id table, bool, i16    -       throws
//   IsUpdateAllowedFor            0xE847B3B5  id table, u32, i16          bool    throws
//   IsDeletionAllowedFor          0x9799026A  id table, u32, i16          bool    throws
//   FlushLink                     0x7595F861  bool                        -       throws
//   Compact                       0x41AEDD4C  -                           -       throws
//   Defragment                    0xD518FA29  -                           -       throws
//   Diagnose (both)               local       -                           false
//   Repair                        0x66540EC7  -                           -       throws
//   get_ForeignPlugin             local       -                           null
//
// Enumerations travel as i16. A table travels as the remote id of its proxy, null
// as 0; an object that is no proxy of this library is refused before anything is
// sent. The record pairs travel as their first two ids; a null array is refused
// the same way. get_LinkName keeps one String for the process, "0" until a call
// succeeds. The remote get_IsStatic also answers the I_Connectable face of this
// part.
#pragma once

#include "base/object/I_Link.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Link : public I_Link, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetBranchCount;
        static const StubMethod kGetID;
        static const StubMethod kGetIsBetween;
        static const StubMethod kGetDatabase;
        static const StubMethod kGetIsStatic;
        static const StubMethod kGetIsTemporary;
        static const StubMethod kGetKind;
        static const StubMethod kGetLinkName;
        static const StubMethod kPutLinkName;
        static const StubMethod kGetOnDelete;
        static const StubMethod kPutOnDelete;
        static const StubMethod kGetOnUpdate;
        static const StubMethod kPutOnUpdate;
        static const StubMethod kGetTable;
        static const StubMethod kGetOwner;
        static const StubMethod kPutOwner;
        static const StubMethod kCountLinked;
        static const StubMethod kFindLinked;
        static const StubMethod kFindExclusivelyLinked;
        static const StubMethod kFindAllLinked;
        static const StubMethod kFindLinkedAsBitSet;
        static const StubMethod kGetIsLinked;
        static const StubMethod kLinkRecords;
        static const StubMethod kUnlinkRecordPair;
        static const StubMethod kUnlinkRecords;
        static const StubMethod kDeleteLinkedRecords;
        static const StubMethod kDeleteAllLinkedRecords;
        static const StubMethod kUpdateLinkedRecords;
        static const StubMethod kIsUpdateAllowedFor;
        static const StubMethod kIsDeletionAllowedFor;
        static const StubMethod kFlushLink;
        static const StubMethod kCompact;
        static const StubMethod kDefragment;
        static const StubMethod kDiagnoseToStream;
        static const StubMethod kDiagnoseToLocation;
        static const StubMethod kRepair;
        static const StubMethod kGetForeignPlugin;
    };

    uint16_t get_BranchCount() const override;
    int32_t get_ID() const override;
    bool get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const override;
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsStatic() const override;
    bool get_IsTemporary() const override;
    ELinkKind get_Kind() const override;
    const String& get_LinkName() const override;
    void put_LinkName(const String& name) override;
    EOnDeletion get_OnDelete() const override;
    void put_OnDelete(EOnDeletion rule) override;
    EOnUpdate get_OnUpdate() const override;
    void put_OnUpdate(EOnUpdate rule) override;
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    smart_ptr<I_Table> get_Owner() const override;
    void put_Owner(smart_ptr<I_Table> table) override;

    uint32_t CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                         ERecursionDirection direction) const override;
    smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                   ERecursionDirection direction) const override;
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                              smart_ptr<const I_Table> toTable,
                                              ERecursionDirection direction) const override;
    smart_ptr<BitSet> FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                    ERecursionDirection direction) const override;
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                         smart_ptr<const I_Table> toTable,
                                         ERecursionDirection direction) const override;
    bool get_IsLinked(uint32_t* recIDs) const override;
    void LinkRecords(uint32_t* recIDs) override;
    void UnlinkRecords(uint32_t* recIDs) override;
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;
    void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction) override;
    void UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                            ERecursionDirection direction) const override;
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                              ERecursionDirection direction) const override;
    void FlushLink(bool flushTables) override;
    void Compact() override;
    void Defragment() override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Repair() override;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

private:
    int16_t AskShort(const StubMethod& method) const;
    bool AskFlag(const StubMethod& method) const;
    void Command(const StubMethod& method);
};

} // namespace qmx
