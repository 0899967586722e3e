/*
 * Carries link calls to a remote object: a public method picks its StubMethod entry, and
 * CallRemote gets that entry with one callable that writes the request and one that reads the
 * answer. Methods with the same request and answer layout share a private helper, so layout is
 * decided in the helper and the command in the public method. Arguments must be written in the
 * order the header's table gives. DetectLinkDirection is the exception, answering here without a
 * packet. The class declares no data members of its own.
 */
#include "remote/stubs/ZC_Gen_Link2.h"

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_Link2::Methods;

// Command numbers and failure modes are repeated in the header's table, so change both places
// together. The three kNoThrow entries are getters that fall back to 0 or null; the other remote
// entries report failure by throwing.
const StubMethod M::kGetLeftType{"get_LeftType", 0xD41EC99A, StubMethod::kNoThrow};
const StubMethod M::kGetRightType{"get_RightType", 0xDD14CBCE, StubMethod::kNoThrow};
const StubMethod M::kLinkRecords{"LinkRecords", 0x20FAC2DE, StubMethod::kThrows};
const StubMethod M::kUnlinkRecords{"UnlinkRecords", 0xE8329C9D, StubMethod::kThrows};
const StubMethod M::kCountLinkedFrom1ToMany{"CountLinkedFrom1ToMany", 0x80A030D5, StubMethod::kThrows};
const StubMethod M::kCountLinkedFromManyTo1{"CountLinkedFromManyTo1", 0x76DDE7EC, StubMethod::kThrows};
const StubMethod M::kFindLinkedFrom1ToMany{"FindLinkedFrom1ToMany", 0xA02CD278, StubMethod::kThrows};
const StubMethod M::kFindLinkedFromManyTo1{"FindLinkedFromManyTo1", 0x688D18E0, StubMethod::kThrows};
const StubMethod M::kFindAllLinkedInManyTable{"FindAllLinkedInManyTable", 0x5F38FBC9, StubMethod::kThrows};
const StubMethod M::kFindAllLinkedIn1Table{"FindAllLinkedIn1Table", 0x2F958424, StubMethod::kThrows};
const StubMethod M::kCountLinkedChildren{"CountLinkedChildren", 0x5129A4A6, StubMethod::kThrows};
const StubMethod M::kCountLinkedParents{"CountLinkedParents", 0x23AA30B3, StubMethod::kThrows};
const StubMethod M::kFindLinkedChildren{"FindLinkedChildren", 0x3B76F3BA, StubMethod::kThrows};
const StubMethod M::kFindLinkedParents{"FindLinkedParents", 0x52BBE75F, StubMethod::kThrows};
const StubMethod M::kFindAllLinkedChildren{"FindAllLinkedChildren", 0xCB8BD68B, StubMethod::kThrows};
const StubMethod M::kFindAllLinkedParents{"FindAllLinkedParents", 0xB23010EA, StubMethod::kThrows};
// A kLocal entry has command 0 because its method body never calls CallRemote, so the number is
// not sent.
const StubMethod M::kDetectLinkDirection{"DetectLinkDirection", 0, StubMethod::kLocal};
const StubMethod M::kGetOppositeTable{"get_OppositeTable", 0xC43701DA, StubMethod::kNoThrow};
const StubMethod M::kCopyLinksFrom{"CopyLinksFrom(source)", 0x9362DCBB, StubMethod::kThrows};
// The overloads need separate entries because their requests differ: one link id against two.
const StubMethod M::kCopyLinksFromTwo{"CopyLinksFrom(first, second)", 0x6B49C8A8, StubMethod::kThrows};
const StubMethod M::kCopyLinksTo{"CopyLinksTo", 0xD6E9CA43, StubMethod::kThrows};

namespace
{

// Keeps record IDs at one width, unsigned 32 bits, for SendPair, Count and Find.
void WriteRecord(I_PacketSnd& request, uint32_t recID)
{
    request.put_ULongParam(recID);
}

// Takes a raw pointer, so the link must stay alive until the request is built; the public copy
// methods ensure this by holding their smart_ptr parameters by value across the call.
void WriteLink(I_PacketSnd& request, const I_Link2* link)
{
    request.put_ULongParam(StubPartID<ZC_Gen_Link2>(link));
}

} // namespace

// Serves both side-type getters. Their entries are kNoThrow with default 0, so a 0 can mean a many
// side or a failed call.
uint16_t ZC_Gen_Link2::AskSideType(const StubMethod& method) const
{
    return CallRemote<uint16_t>(*this, method, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

void ZC_Gen_Link2::SendPair(const StubMethod& method, uint32_t left, uint32_t right)
{
    CallRemote<void>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            // Left goes before right: LinkRecords(5, 9) writes 5, then 9. Both have the same
            // width, so swapping them would still give a well-formed request, but for the pair 9,
            // 5.
            WriteRecord(request, left);
            WriteRecord(request, right);
        },
        NoResult);
}

// The entry passed in must be one that takes a single record ID and answers a 32-bit count. The
// four used with it are kThrows, so a returned 0 is a real count and not a failure default.
uint32_t ZC_Gen_Link2::Count(const StubMethod& method, uint32_t recID) const
{
    return CallRemote<uint32_t>(
        *this, method, [&](I_PacketSnd& request) { WriteRecord(request, recID); },
        [](I_PacketRcv& answer) { return answer.get_ULongParam(); });
}

smart_ptr<ArraySet> ZC_Gen_Link2::Find(const StubMethod& method, uint32_t recID) const
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, method, [&](I_PacketSnd& request) { WriteRecord(request, recID); },
        [](I_PacketRcv& answer)
        {
            // Starts null and is filled by reference. When the answer holds no set the caller gets
            // null, so test the pointer before using it; a failed call throws instead.
            smart_ptr<ArraySet> set;
            GetArraySet(answer, set);
            return set;
        });
}

// Unlike Find it sends no record ID, and it reads a bit set where Find reads an array set, so
// entries of the two kinds cannot be exchanged.
smart_ptr<BitSet> ZC_Gen_Link2::FindAll(const StubMethod& method) const
{
    return CallRemote<smart_ptr<BitSet>>(*this, method, NoParameters,
                                         [](I_PacketRcv& answer)
                                         {
                                             smart_ptr<BitSet> set;
                                             GetBitSet(answer, set);
                                             return set;
                                         });
}

// Used for both CopyLinksTo and the two-link CopyLinksFrom. Their requests look the same, first id
// and then second, so the direction of the copy lies in the command alone.
void ZC_Gen_Link2::CopyLinks(const StubMethod& method, const I_Link2* first, const I_Link2* second)
{
    CallRemote<void>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            WriteLink(request, first);
            WriteLink(request, second);
        },
        NoResult);
}

uint16_t ZC_Gen_Link2::get_LeftType() const
{
    return AskSideType(M::kGetLeftType);
}

uint16_t ZC_Gen_Link2::get_RightType() const
{
    return AskSideType(M::kGetRightType);
}

void ZC_Gen_Link2::LinkRecords(uint32_t leftRecID, uint32_t rightRecID)
{
    SendPair(M::kLinkRecords, leftRecID, rightRecID);
}

void ZC_Gen_Link2::UnlinkRecords(uint32_t leftRecID, uint32_t rightRecID)
{
    SendPair(M::kUnlinkRecords, leftRecID, rightRecID);
}

uint32_t ZC_Gen_Link2::CountLinkedFrom1ToMany(uint32_t recID) const
{
    return Count(M::kCountLinkedFrom1ToMany, recID);
}

uint32_t ZC_Gen_Link2::CountLinkedFromManyTo1(uint32_t recID) const
{
    return Count(M::kCountLinkedFromManyTo1, recID);
}

smart_ptr<ArraySet> ZC_Gen_Link2::FindLinkedFrom1ToMany(uint32_t recID) const
{
    return Find(M::kFindLinkedFrom1ToMany, recID);
}

smart_ptr<ArraySet> ZC_Gen_Link2::FindLinkedFromManyTo1(uint32_t recID) const
{
    return Find(M::kFindLinkedFromManyTo1, recID);
}

smart_ptr<BitSet> ZC_Gen_Link2::FindAllLinkedInManyTable() const
{
    return FindAll(M::kFindAllLinkedInManyTable);
}

smart_ptr<BitSet> ZC_Gen_Link2::FindAllLinkedIn1Table() const
{
    return FindAll(M::kFindAllLinkedIn1Table);
}

// The child and parent methods have commands of their own and are not mapped here onto the
// 1-to-many or many-to-1 calls.
uint32_t ZC_Gen_Link2::CountLinkedChildren(uint32_t recID) const
{
    return Count(M::kCountLinkedChildren, recID);
}

uint32_t ZC_Gen_Link2::CountLinkedParents(uint32_t recID) const
{
    return Count(M::kCountLinkedParents, recID);
}

smart_ptr<ArraySet> ZC_Gen_Link2::FindLinkedChildren(uint32_t recID) const
{
    return Find(M::kFindLinkedChildren, recID);
}

smart_ptr<ArraySet> ZC_Gen_Link2::FindLinkedParents(uint32_t recID) const
{
    return Find(M::kFindLinkedParents, recID);
}

smart_ptr<BitSet> ZC_Gen_Link2::FindAllLinkedChildren() const
{
    return FindAll(M::kFindAllLinkedChildren);
}

smart_ptr<BitSet> ZC_Gen_Link2::FindAllLinkedParents() const
{
    return FindAll(M::kFindAllLinkedParents);
}

// The parameters are unnamed because neither table is looked at: the result is 0 for any pair,
// null included.
int32_t ZC_Gen_Link2::DetectLinkDirection(smart_ptr<const I_Table>, smart_ptr<const I_Table>) const
{
    return 0;
}

smart_ptr<I_Table> ZC_Gen_Link2::get_OppositeTable(smart_ptr<const I_Table> table) const
{
    // The reader captures this because ReadObjectResult needs the calling proxy as well as the
    // TableResult factory. A null result can also stand for a failed call, as the entry is
    // kNoThrow.
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetOppositeTable,
        [&](I_PacketSnd& request) { request.put_ULongParam(ObjectArgumentID(table.get())); },
        [this](I_PacketRcv& answer) { return ReadObjectResult(answer, *this, TableResult()); });
}

// Writes one id and so cannot go through CopyLinks, which would add a second one to the request.
void ZC_Gen_Link2::CopyLinksFrom(smart_ptr<I_Link2> source)
{
    CallRemote<void>(
        *this, M::kCopyLinksFrom, [&](I_PacketSnd& request) { WriteLink(request, source.get()); }, NoResult);
}

void ZC_Gen_Link2::CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second)
{
    CopyLinks(M::kCopyLinksFromTwo, first.get(), second.get());
}

void ZC_Gen_Link2::CopyLinksTo(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second)
{
    CopyLinks(M::kCopyLinksTo, first.get(), second.get());
}

} // namespace qmx
