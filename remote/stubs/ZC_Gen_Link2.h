// qmx::ZC_Gen_Link2: the stub of I_Link2, the record-to-record face of a link
// between two tables. A side type is 0 for many and 1 for one.
//
//   method                      command     request              answer after 79
//   get_LeftType                0xD41EC99A  -                    u16        default 0
//   get_RightType               0xDD14CBCE  -                    u16        default 0
//   LinkRecords                 0x20FAC2DE  u32 left, u32 right  -          throws
//   UnlinkRecords               0xE8329C9D  u32 left, u32 right  -          throws
//   CountLinkedFrom1ToMany      0x80A030D5  u32                  u32        throws
//   CountLinkedFromManyTo1      0x76DDE7EC  u32                  u32        throws
//   FindLinkedFrom1ToMany       0xA02CD278  u32                  array set  throws
//   FindLinkedFromManyTo1       0x688D18E0  u32                  array set  throws
//   FindAllLinkedInManyTable    0x5F38FBC9  -                    bit set    throws
//   FindAllLinkedIn1Table       0x2F958424  -                    bit set    throws
//   CountLinkedChildren         0x5129A4A6  u32                  u32        throws
//   CountLinkedParents          0x23AA30B3  u32                  u32        throws
//   FindLinkedChildren          0x3B76F3BA  u32                  array set  throws
//   FindLinkedParents           0x52BBE75F  u32                  array set  throws
//   FindAllLinkedChildren       0xCB8BD68B  -                    bit set    throws
//   FindAllLinkedParents        0xB23010EA  -                    bit set    throws
//   DetectLinkDirection         local       -                    0
//   get_OppositeTable           0xC43701DA  id table             u32 id -> table
//                                                                default null
//   CopyLinksFrom(source)       0x9362DCBB  id source            -          throws
//   CopyLinksFrom(first, second) 0x6B49C8A8 id first, id second  -          throws
//   CopyLinksTo                 0xD6E9CA43  id first, id second  -          throws
//
// A link argument travels as the remote id of its ZC_Gen_Link2 part, a table as
// the remote id of its proxy, null as 0; anything else is refused before sending.
// An absent set answers null, not an empty set.
#pragma once

#include "base/object/I_Link.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Link2 : public I_Link2, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetLeftType;
        static const StubMethod kGetRightType;
        static const StubMethod kLinkRecords;
        static const StubMethod kUnlinkRecords;
        static const StubMethod kCountLinkedFrom1ToMany;
        static const StubMethod kCountLinkedFromManyTo1;
        static const StubMethod kFindLinkedFrom1ToMany;
        static const StubMethod kFindLinkedFromManyTo1;
        static const StubMethod kFindAllLinkedInManyTable;
        static const StubMethod kFindAllLinkedIn1Table;
        static const StubMethod kCountLinkedChildren;
        static const StubMethod kCountLinkedParents;
        static const StubMethod kFindLinkedChildren;
        static const StubMethod kFindLinkedParents;
        static const StubMethod kFindAllLinkedChildren;
        static const StubMethod kFindAllLinkedParents;
        static const StubMethod kDetectLinkDirection;
        static const StubMethod kGetOppositeTable;
        static const StubMethod kCopyLinksFrom;
        static const StubMethod kCopyLinksFromTwo;
        static const StubMethod kCopyLinksTo;
    };

    uint16_t get_LeftType() const override;
    uint16_t get_RightType() const override;
    void LinkRecords(uint32_t leftRecID, uint32_t rightRecID) override;
    void UnlinkRecords(uint32_t leftRecID, uint32_t rightRecID) override;
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;
    uint32_t CountLinkedChildren(uint32_t recID) const override;
    uint32_t CountLinkedParents(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedChildren(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedParents(uint32_t recID) const override;
    smart_ptr<BitSet> FindAllLinkedChildren() const override;
    smart_ptr<BitSet> FindAllLinkedParents() const override;
    int32_t DetectLinkDirection(smart_ptr<const I_Table> first, smart_ptr<const I_Table> second) const override;
    smart_ptr<I_Table> get_OppositeTable(smart_ptr<const I_Table> table) const override;
    void CopyLinksFrom(smart_ptr<I_Link2> source) override;
    void CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) override;
    void CopyLinksTo(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) override;

private:
    uint16_t AskSideType(const StubMethod& method) const;
    void SendPair(const StubMethod& method, uint32_t left, uint32_t right);
    uint32_t Count(const StubMethod& method, uint32_t recID) const;
    smart_ptr<ArraySet> Find(const StubMethod& method, uint32_t recID) const;
    smart_ptr<BitSet> FindAll(const StubMethod& method) const;
    void CopyLinks(const StubMethod& method, const I_Link2* first, const I_Link2* second);
};

} // namespace qmx
