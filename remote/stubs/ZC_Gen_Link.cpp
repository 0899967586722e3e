/*
 * Carries the whole link interface over the connection: each remote method pairs a command
 * constant with a lambda that writes the request and a reader that decodes the answer. The small
 * Write and Read helpers fix the wire form of tables, directions, record pairs and sets, so that
 * methods with like parameters encode them alike. AskShort, AskFlag and Command cover the calls
 * without parameters. Property getters fall back to a default on failure, while setters, searches
 * and record operations throw. The link name is the only state kept here, one string for the
 * process.
 */
#include "remote/stubs/ZC_Gen_Link.h"

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_Link::Methods;

// The last member of each entry sets the failure mode. With kNoThrow the caller gets a default and
// no sign of the failure; with kThrows the failure reaches the caller.
const StubMethod M::kGetBranchCount{"get_BranchCount", 0x174A48AD, StubMethod::kNoThrow};
const StubMethod M::kGetID{"get_ID", 0x65A1BD57, StubMethod::kNoThrow};
const StubMethod M::kGetIsBetween{"get_IsBetween", 0xE1D45557, StubMethod::kNoThrow};
const StubMethod M::kGetDatabase{"get_Database", 0x5D4FDEAA, StubMethod::kNoThrow};
const StubMethod M::kGetIsStatic{"get_IsStatic", 0x4E93E19C, StubMethod::kNoThrow};
const StubMethod M::kGetIsTemporary{"get_IsTemporary", 0x23BDB874, StubMethod::kNoThrow};
const StubMethod M::kGetKind{"get_Kind", 0xB0F22065, StubMethod::kNoThrow};
const StubMethod M::kGetLinkName{"get_LinkName", 0x0E4D1A30, StubMethod::kNoThrow};
const StubMethod M::kPutLinkName{"put_LinkName", 0x45619D6F, StubMethod::kThrows};
const StubMethod M::kGetOnDelete{"get_OnDelete", 0x1588D5CC, StubMethod::kNoThrow};
const StubMethod M::kPutOnDelete{"put_OnDelete", 0xC810A204, StubMethod::kThrows};
const StubMethod M::kGetOnUpdate{"get_OnUpdate", 0x6D56DF36, StubMethod::kNoThrow};
const StubMethod M::kPutOnUpdate{"put_OnUpdate", 0x7D09F089, StubMethod::kThrows};
const StubMethod M::kGetTable{"get_Table", 0xE4C962EB, StubMethod::kNoThrow};
const StubMethod M::kGetOwner{"get_Owner", 0x5CC84E9F, StubMethod::kNoThrow};
const StubMethod M::kPutOwner{"put_Owner", 0x566843EA, StubMethod::kThrows};
const StubMethod M::kCountLinked{"CountLinked", 0x0DE5CBAE, StubMethod::kThrows};
const StubMethod M::kFindLinked{"FindLinked", 0x7947A2E5, StubMethod::kThrows};
const StubMethod M::kFindExclusivelyLinked{"FindExclusivelyLinked", 0xBDB4A63A, StubMethod::kThrows};
const StubMethod M::kFindAllLinked{"FindAllLinked", 0x62A41535, StubMethod::kThrows};
const StubMethod M::kFindLinkedAsBitSet{"FindLinkedAsBitSet", 0xE5956D5E, StubMethod::kThrows};
// Although named like a getter, this one throws: a false answer therefore means that the remote
// side said false, not that the call failed.
const StubMethod M::kGetIsLinked{"get_IsLinked", 0x339A7B38, StubMethod::kThrows};
const StubMethod M::kLinkRecords{"LinkRecords", 0xD2D8CF67, StubMethod::kThrows};
// The two UnlinkRecords overloads need separate commands because their requests differ; the text
// in brackets tells them apart by name.
const StubMethod M::kUnlinkRecordPair{"UnlinkRecords(u32*)", 0xBF167815, StubMethod::kThrows};
const StubMethod M::kUnlinkRecords{"UnlinkRecords(record, table)", 0x6F4CB173, StubMethod::kThrows};
const StubMethod M::kDeleteLinkedRecords{"DeleteLinkedRecords", 0xEE81A02F, StubMethod::kThrows};
const StubMethod M::kDeleteAllLinkedRecords{"DeleteAllLinkedRecords", 0x76692747, StubMethod::kThrows};
const StubMethod M::kUpdateLinkedRecords{"UpdateLinkedRecords", 0xF31C807E, StubMethod::kThrows};
const StubMethod M::kIsUpdateAllowedFor{"IsUpdateAllowedFor", 0xE847B3B5, StubMethod::kThrows};
const StubMethod M::kIsDeletionAllowedFor{"IsDeletionAllowedFor", 0x9799026A, StubMethod::kThrows};
const StubMethod M::kFlushLink{"FlushLink", 0x7595F861, StubMethod::kThrows};
const StubMethod M::kCompact{"Compact", 0x41AEDD4C, StubMethod::kThrows};
const StubMethod M::kDefragment{"Defragment", 0xD518FA29, StubMethod::kThrows};
const StubMethod M::kDiagnoseToStream{"Diagnose(stream)", 0, StubMethod::kLocal};
const StubMethod M::kDiagnoseToLocation{"Diagnose(location)", 0, StubMethod::kLocal};
const StubMethod M::kRepair{"Repair", 0x66540EC7, StubMethod::kThrows};
const StubMethod M::kGetForeignPlugin{"get_ForeignPlugin", 0, StubMethod::kLocal};

namespace
{

// Left incomplete on purpose of use: it only picks the string that StaticResultString returns for
// link names.
struct LinkNameTag;

bool ReadBool(I_PacketRcv& answer)
{
    return answer.get_BoolParam();
}

uint32_t ReadU32(I_PacketRcv& answer)
{
    return answer.get_ULongParam();
}

// The set starts as null and GetArraySet fills it through the reference, so the result is whatever
// that call leaves there.
smart_ptr<ArraySet> ReadArraySet(I_PacketRcv& answer)
{
    smart_ptr<ArraySet> set;
    GetArraySet(answer, set);
    return set;
}

smart_ptr<BitSet> ReadBitSet(I_PacketRcv& answer)
{
    smart_ptr<BitSet> set;
    GetBitSet(answer, set);
    return set;
}

// Every table argument in this file passes through here, which keeps the treatment of null and
// foreign objects the same for all methods.
void WriteTable(I_PacketSnd& request, const I_Table* table)
{
    request.put_ULongParam(ObjectArgumentID(table));
}

// The enumeration is narrowed to 16 bits, so its values must stay within the int16_t range.
void WriteDirection(I_PacketSnd& request, ERecursionDirection direction)
{
    request.put_ShortParam(static_cast<int16_t>(direction));
}

// The left and then the right record id of a pair.
void WriteRecordPair(I_PacketSnd& request, const uint32_t* recIDs)
{
    // The check has to come before the first write, and the reads below rely on RefuseArgument not
    // returning.
    if (!recIDs)
        RefuseArgument("no record pair");
    // For the pair {7, 12} this sends 7 and then 12. Just two elements are read, so the array must
    // hold at least two.
    request.put_ULongParam(recIDs[0]);
    request.put_ULongParam(recIDs[1]);
}

// Record, from-table, to-table and direction: the request of the searches from
// one record.
void WriteSearch(I_PacketSnd& request, uint32_t recID, const I_Table* fromTable, const I_Table* toTable,
                 ERecursionDirection direction)
{
    // With record 5, tables of remote ids 30 and 31 and direction value 1, the request is 5, 30,
    // 31 and the short 1. Swapping the tables would reverse the search without any type error.
    request.put_ULongParam(recID);
    WriteTable(request, fromTable);
    WriteTable(request, toTable);
    WriteDirection(request, direction);
}

} // namespace

// Returns the plain number so that get_Kind, get_OnDelete and get_OnUpdate can each cast it to
// their own enumeration. The casts check no range, and a failed call arrives as 0.
int16_t ZC_Gen_Link::AskShort(const StubMethod& method) const
{
    return CallRemote<int16_t>(*this, method, NoParameters,
                               [](I_PacketRcv& answer) { return answer.get_ShortParam(); });
}

// Fits only methods that send no parameters; get_IsBetween also answers a bool but has to write
// two tables first.
bool ZC_Gen_Link::AskFlag(const StubMethod& method) const
{
    return CallRemote<bool>(*this, method, NoParameters, ReadBool);
}

// For operations with neither parameters nor result. The constants passed here are all kThrows, so
// a normal return means the call succeeded.
void ZC_Gen_Link::Command(const StubMethod& method)
{
    CallRemote<void>(*this, method, NoParameters, NoResult);
}

uint16_t ZC_Gen_Link::get_BranchCount() const
{
    return CallRemote<uint16_t>(*this, M::kGetBranchCount, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

// Read as a signed number, unlike the record ids, which are unsigned throughout.
int32_t ZC_Gen_Link::get_ID() const
{
    return CallRemote<int32_t>(*this, M::kGetID, NoParameters,
                               [](I_PacketRcv& answer) { return answer.get_LongParam(); });
}

// False can also mean that the call failed, since this method does not throw.
bool ZC_Gen_Link::get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const
{
    return CallRemote<bool>(
        *this, M::kGetIsBetween,
        [&](I_PacketSnd& request)
        {
            WriteTable(request, tableA.get());
            WriteTable(request, tableB.get());
        },
        ReadBool);
}

smart_ptr<I_Database> ZC_Gen_Link::get_Database() const
{
    // The answer holds an id, not a database; ReadObjectResult uses this stub and DatabaseResult
    // to turn it into an object.
    return CallRemote<smart_ptr<I_Database>>(*this, M::kGetDatabase, NoParameters,
                                             [this](I_PacketRcv& answer)
                                             { return ReadObjectResult(answer, *this, DatabaseResult()); });
}

bool ZC_Gen_Link::get_IsStatic() const
{
    return AskFlag(M::kGetIsStatic);
}

bool ZC_Gen_Link::get_IsTemporary() const
{
    return AskFlag(M::kGetIsTemporary);
}

ELinkKind ZC_Gen_Link::get_Kind() const
{
    // A failed call gives the value 0 cast to ELinkKind, so callers cannot assume that the kind
    // was really answered.
    return static_cast<ELinkKind>(AskShort(M::kGetKind));
}

const String& ZC_Gen_Link::get_LinkName() const
{
    // Fetched before the call because the same string serves both as the place for the new name
    // and as the fallback.
    String& name = StaticResultString<LinkNameTag>();
    // The extra argument is the result for a failed call. As the method returns a reference, the
    // fallback must be an object that outlives the call, which a local default would not.
    return CallRemote<const String&>(*this, M::kGetLinkName, name, NoParameters,
                                     [&](I_PacketRcv& answer) -> const String&
                                     {
                                         // Read aside: a damaged answer leaves the last name.
                                         String text;
                                         answer.get_StringParam(text);
                                         // Assigning to the existing string also changes the text
                                         // behind references returned earlier, including those
                                         // obtained from other links.
                                         name = text;
                                         return name;
                                     });
}

// Does not touch the shared string: references from get_LinkName show the old text until the name
// is read again.
void ZC_Gen_Link::put_LinkName(const String& name)
{
    CallRemote<void>(
        *this, M::kPutLinkName, [&](I_PacketSnd& request) { request.put_StringParam(name); }, NoResult);
}

EOnDeletion ZC_Gen_Link::get_OnDelete() const
{
    // The default 0 is none of the deletion rules, so it has to be handled apart from them.
    return static_cast<EOnDeletion>(AskShort(M::kGetOnDelete));
}

void ZC_Gen_Link::put_OnDelete(EOnDeletion rule)
{
    CallRemote<void>(
        *this, M::kPutOnDelete, [&](I_PacketSnd& request) { request.put_ShortParam(static_cast<int16_t>(rule)); },
        NoResult);
}

EOnUpdate ZC_Gen_Link::get_OnUpdate() const
{
    return static_cast<EOnUpdate>(AskShort(M::kGetOnUpdate));
}

void ZC_Gen_Link::put_OnUpdate(EOnUpdate rule)
{
    CallRemote<void>(
        *this, M::kPutOnUpdate, [&](I_PacketSnd& request) { request.put_ShortParam(static_cast<int16_t>(rule)); },
        NoResult);
}

// The branch number is sent unchecked. Because the method does not throw, a failed call shows up
// as a null table, which callers must test for.
smart_ptr<I_Table> ZC_Gen_Link::get_Table(uint32_t branch) const
{
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetTable, [&](I_PacketSnd& request) { request.put_ULongParam(branch); },
        [this](I_PacketRcv& answer) { return ReadObjectResult(answer, *this, TableResult()); });
}

smart_ptr<I_Table> ZC_Gen_Link::get_Owner() const
{
    return CallRemote<smart_ptr<I_Table>>(*this, M::kGetOwner, NoParameters,
                                          [this](I_PacketRcv& answer)
                                          { return ReadObjectResult(answer, *this, TableResult()); });
}

// Unlike get_Owner, this reports failure by throwing, so a change of owner cannot be lost
// unnoticed.
void ZC_Gen_Link::put_Owner(smart_ptr<I_Table> table)
{
    CallRemote<void>(
        *this, M::kPutOwner, [&](I_PacketSnd& request) { WriteTable(request, table.get()); }, NoResult);
}

// Since the method throws on failure, a count of 0 is a real answer and not a default.
uint32_t ZC_Gen_Link::CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                  ERecursionDirection direction) const
{
    return CallRemote<uint32_t>(
        *this, M::kCountLinked,
        [&](I_PacketSnd& request) { WriteSearch(request, recID, fromTable.get(), toTable.get(), direction); }, ReadU32);
}

smart_ptr<ArraySet> ZC_Gen_Link::FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                            smart_ptr<const I_Table> toTable, ERecursionDirection direction) const
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kFindLinked,
        [&](I_PacketSnd& request) { WriteSearch(request, recID, fromTable.get(), toTable.get(), direction); },
        ReadArraySet);
}

// Sends exactly the same parameters as FindLinked; the command alone asks for the exclusive
// search.
smart_ptr<ArraySet> ZC_Gen_Link::FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                       smart_ptr<const I_Table> toTable,
                                                       ERecursionDirection direction) const
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kFindExclusivelyLinked,
        [&](I_PacketSnd& request) { WriteSearch(request, recID, fromTable.get(), toTable.get(), direction); },
        ReadArraySet);
}

// There is no starting record here, so the request begins with the from-table and cannot use
// WriteSearch, which writes a record id first.
smart_ptr<BitSet> ZC_Gen_Link::FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                             ERecursionDirection direction) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindAllLinked,
        [&](I_PacketSnd& request)
        {
            WriteTable(request, fromTable.get());
            WriteTable(request, toTable.get());
            WriteDirection(request, direction);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Link::FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                                  smart_ptr<const I_Table> toTable, ERecursionDirection direction) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindLinkedAsBitSet,
        [&](I_PacketSnd& request)
        {
            // The set takes the place that the record id has in WriteSearch, and the two tables
            // and the direction follow in the same order.
            PutSet(request, records);
            WriteTable(request, fromTable.get());
            WriteTable(request, toTable.get());
            WriteDirection(request, direction);
        },
        ReadBitSet);
}

// The array is only read, although the pointer is not const; the ids in it stay as they were.
bool ZC_Gen_Link::get_IsLinked(uint32_t* recIDs) const
{
    return CallRemote<bool>(
        *this, M::kGetIsLinked, [&](I_PacketSnd& request) { WriteRecordPair(request, recIDs); }, ReadBool);
}

void ZC_Gen_Link::LinkRecords(uint32_t* recIDs)
{
    CallRemote<void>(
        *this, M::kLinkRecords, [&](I_PacketSnd& request) { WriteRecordPair(request, recIDs); }, NoResult);
}

// Removes the link of one given pair, so the request needs neither a table nor a direction, unlike
// the overload below.
void ZC_Gen_Link::UnlinkRecords(uint32_t* recIDs)
{
    CallRemote<void>(
        *this, M::kUnlinkRecordPair, [&](I_PacketSnd& request) { WriteRecordPair(request, recIDs); }, NoResult);
}

void ZC_Gen_Link::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction)
{
    CallRemote<void>(
        *this, M::kUnlinkRecords,
        [&](I_PacketSnd& request)
        {
            // Record first, then table: record 5 and a table of remote id 30 go out as 5, 30 and
            // the direction.
            request.put_ULongParam(recID);
            WriteTable(request, table.get());
            WriteDirection(request, direction);
        },
        NoResult);
}

// The flag is passed on as given and has no effect on this side. It sits between the table and the
// direction on the wire, in the same order as the parameters.
void ZC_Gen_Link::DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                                      ERecursionDirection direction)
{
    CallRemote<void>(
        *this, M::kDeleteLinkedRecords,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(recID);
            WriteTable(request, table.get());
            request.put_BoolParam(flag);
            WriteDirection(request, direction);
        },
        NoResult);
}

// The request is that of DeleteLinkedRecords without the leading record id, so it names no single
// record.
void ZC_Gen_Link::DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction)
{
    CallRemote<void>(
        *this, M::kDeleteAllLinkedRecords,
        [&](I_PacketSnd& request)
        {
            WriteTable(request, table.get());
            request.put_BoolParam(flag);
            WriteDirection(request, direction);
        },
        NoResult);
}

// Has the same request layout as DeleteLinkedRecords, so only the command separates an update from
// a deletion; take care when copying one from the other.
void ZC_Gen_Link::UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool flag,
                                      ERecursionDirection direction)
{
    CallRemote<void>(
        *this, M::kUpdateLinkedRecords,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(recID);
            WriteTable(request, table.get());
            request.put_BoolParam(flag);
            WriteDirection(request, direction);
        },
        NoResult);
}

bool ZC_Gen_Link::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                                     ERecursionDirection direction) const
{
    return CallRemote<bool>(
        *this, M::kIsUpdateAllowedFor,
        [&](I_PacketSnd& request)
        {
            // Here the table precedes the record id, the reverse of UnlinkRecords: record 5 and a
            // table of remote id 30 go out as 30, 5 and the direction. Both are written as
            // unsigned longs, so a swap would go unnoticed by the compiler.
            WriteTable(request, table.get());
            request.put_ULongParam(recID);
            WriteDirection(request, direction);
        },
        ReadBool);
}

// Throws on failure, so false is a genuine refusal by the remote side. The table again comes
// before the record id.
bool ZC_Gen_Link::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                                       ERecursionDirection direction) const
{
    return CallRemote<bool>(
        *this, M::kIsDeletionAllowedFor,
        [&](I_PacketSnd& request)
        {
            WriteTable(request, table.get());
            request.put_ULongParam(recID);
            WriteDirection(request, direction);
        },
        ReadBool);
}

// The flag is always sent, so false too is an explicit part of the request.
void ZC_Gen_Link::FlushLink(bool flushTables)
{
    CallRemote<void>(
        *this, M::kFlushLink, [&](I_PacketSnd& request) { request.put_BoolParam(flushTables); }, NoResult);
}

void ZC_Gen_Link::Compact()
{
    Command(M::kCompact);
}

void ZC_Gen_Link::Defragment()
{
    Command(M::kDefragment);
}

// Writes nothing to the stream and sends no request, so false here says nothing about the
// condition of the link.
bool ZC_Gen_Link::Diagnose(smart_ptr<I_OStream>, EVerboseLevel)
{
    return false;
}

bool ZC_Gen_Link::Diagnose(smart_ptr<I_Location>, EVerboseLevel)
{
    return false;
}

void ZC_Gen_Link::Repair()
{
    Command(M::kRepair);
}

// Null is the fixed result, whatever the link is, so callers have to test it before use.
smart_ptr<I_ForeignPlugin> ZC_Gen_Link::get_ForeignPlugin()
{
    return nullptr;
}

} // namespace qmx
