/*
 * Forwards calls on a table to the remote side. A forwarding method hands its StubMethod row, a
 * writer that fills the request and a reader that decodes the answer to CallRemote, or to
 * CallRemoteNoResult when nothing comes back. Writer and reader define the wire layout, so their
 * order and widths have to match what the other end expects for that command. Methods whose row is
 * kLocal return a fixed value, or do nothing, without a call. No record position or count is
 * stored here; the one piece of shared state is the string behind get_Name.
 */
#include "remote/stubs/ZC_Gen_Table.h"

#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/SortOrder.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_Table::Methods;

// A row holds the method's name, its command number and its failure mode. With kNoThrow a failed
// call yields the default result, so an ID of 0 may also mean that the call failed.
const StubMethod M::kGetID{"get_ID", 0x9425734D, StubMethod::kNoThrow};
const StubMethod M::kGetName{"get_Name", 0xADD678BE, StubMethod::kNoThrow};
// put_Name returns nothing, so the exception is the caller's only sign that the new name was not
// taken.
const StubMethod M::kPutName{"put_Name", 0x9E7A2C51, StubMethod::kThrows};
const StubMethod M::kGetDatabase{"get_Database", 0x952E0ABD, StubMethod::kNoThrow};
const StubMethod M::kGetIsSystem{"get_IsSystem", 0x44030A49, StubMethod::kNoThrow};
const StubMethod M::kGetIsTemporary{"get_IsTemporary", 0x27EA7C4E, StubMethod::kNoThrow};
const StubMethod M::kGetRecordExists{"get_RecordExists", 0xAB3EF7C6, StubMethod::kThrows};
const StubMethod M::kGetSize{"get_Size", 0xEC2ADD4C, StubMethod::kNoThrow};
const StubMethod M::kGetFieldCount{"get_FieldCount", 0xA788D503, StubMethod::kNoThrow};
// kLocal rows carry 0 in place of a command, because the methods they describe send no request.
const StubMethod M::kGetFieldByPosition{"get_Field(position)", 0, StubMethod::kLocal};
const StubMethod M::kGetFieldByName{"get_Field(name)", 0, StubMethod::kLocal};
const StubMethod M::kGetRecordCount{"get_RecordCount", 0x1043CC09, StubMethod::kNoThrow};
const StubMethod M::kGetPhysicalRecordCount{"get_PhysicalRecordCount", 0x6265D946, StubMethod::kNoThrow};
const StubMethod M::kGetEOF{"get_EOF", 0x725B1F11, StubMethod::kNoThrow};
const StubMethod M::kGetBOF{"get_BOF", 0xB6F222C4, StubMethod::kNoThrow};
const StubMethod M::kGetRecID{"get_RecID", 0x73E0E799, StubMethod::kNoThrow};
const StubMethod M::kPutRecID{"put_RecID", 0x8B8AB046, StubMethod::kThrows};
const StubMethod M::kGetOID{"get_OID", 0xCD581569, StubMethod::kNoThrow};
const StubMethod M::kPutOID{"put_OID", 0x001CD167, StubMethod::kThrows};
const StubMethod M::kGetForceRead{"get_ForceRead", 0x362F16C6, StubMethod::kNoThrow};
// Setters do not share one failure mode: this one and put_IndexChanges are kNoThrow, while
// put_MaxRecordCount and put_RecID throw. Look at the row before relying on an exception.
const StubMethod M::kPutForceRead{"put_ForceRead", 0xA079162E, StubMethod::kNoThrow};
const StubMethod M::kGetMaxRecordCount{"get_MaxRecordCount", 0x3FED9FEC, StubMethod::kNoThrow};
const StubMethod M::kPutMaxRecordCount{"put_MaxRecordCount", 0xFCA544E8, StubMethod::kThrows};
const StubMethod M::kGetIndexChanges{"get_IndexChanges", 0x000C24F1, StubMethod::kNoThrow};
const StubMethod M::kPutIndexChanges{"put_IndexChanges", 0xEE37635A, StubMethod::kNoThrow};
const StubMethod M::kCreateField{"CreateField", 0, StubMethod::kLocal};
const StubMethod M::kDropField{"DropField", 0x3240609C, StubMethod::kThrows};
const StubMethod M::kConvertField{"ConvertField", 0, StubMethod::kLocal};
const StubMethod M::kSetBlank{"SetBlank", 0x1E04A44B, StubMethod::kNoThrow};
const StubMethod M::kAddRecord{"AddRecord", 0x24DE7490, StubMethod::kThrows};
const StubMethod M::kDeleteRecord{"DeleteRecord", 0xD304C803, StubMethod::kThrows};
const StubMethod M::kUpdateRecord{"UpdateRecord", 0xCC24267D, StubMethod::kThrows};
const StubMethod M::kDeleteAllRecords{"DeleteAllRecords", 0x26A2A4F4, StubMethod::kThrows};
const StubMethod M::kUpdateAllRecords{"UpdateAllRecords", 0x13493B10, StubMethod::kThrows};
const StubMethod M::kFlush{"Flush", 0x70139851, StubMethod::kThrows};
const StubMethod M::kFirstRecord{"FirstRecord", 0x072F5399, StubMethod::kThrows};
const StubMethod M::kLastRecord{"LastRecord", 0xB3DA8037, StubMethod::kThrows};
const StubMethod M::kNextRecord{"NextRecord", 0xDAB35DAE, StubMethod::kThrows};
const StubMethod M::kPrevRecord{"PrevRecord", 0x8D849742, StubMethod::kThrows};
const StubMethod M::kPutRecordBufferSize{"put_RecordBufferSize", 0x0D9BB97A, StubMethod::kNoThrow};
const StubMethod M::kGetRecordBufferSize{"get_RecordBufferSize", 0x2223919D, StubMethod::kNoThrow};
const StubMethod M::kSelectAllRecords{"SelectAllRecords", 0x858DBB45, StubMethod::kThrows};
const StubMethod M::kSelectNoneRecords{"SelectNoneRecords", 0x24EF4FDC, StubMethod::kThrows};
const StubMethod M::kInvertSelection{"InvertSelection", 0xC3AA67B2, StubMethod::kThrows};
// The two Sort overloads send different parameters, so each needs a command of its own; the suffix
// in the name tells them apart as text.
const StubMethod M::kSortByField{"Sort(field)", 0xEC5EFD5D, StubMethod::kThrows};
const StubMethod M::kSortByOrder{"Sort(order)", 0x747BAD62, StubMethod::kThrows};
const StubMethod M::kGetLinkCount{"get_LinkCount", 0x11567D2B, StubMethod::kNoThrow};
const StubMethod M::kGetLinkByPosition{"get_Link(position)", 0xEACBC7CF, StubMethod::kNoThrow};
const StubMethod M::kGetLinkByName{"get_Link(name)", 0x3C1194C2, StubMethod::kNoThrow};
const StubMethod M::kDefragment{"Defragment", 0xD174D163, StubMethod::kThrows};
const StubMethod M::kDiagnoseToStream{"Diagnose(stream)", 0, StubMethod::kLocal};
const StubMethod M::kDiagnoseToLocation{"Diagnose(location)", 0, StubMethod::kLocal};
const StubMethod M::kCompact{"Compact", 0xA0408429, StubMethod::kThrows};
// Unlike Compact, Defragment and Repair, a failed Reindex does not throw.
const StubMethod M::kReindex{"Reindex", 0x7EF6F0AB, StubMethod::kNoThrow};
const StubMethod M::kRepair{"Repair", 0xBC27ACF6, StubMethod::kThrows};
const StubMethod M::kOnDatabaseDestroy{"OnDatabaseDestroy", 0x95D230EB, StubMethod::kThrows};
const StubMethod M::kDump{"Dump", 0, StubMethod::kLocal};
const StubMethod M::kLoadDump{"LoadDump", 0, StubMethod::kLocal};
const StubMethod M::kExport{"Export", 0xCB8C3922, StubMethod::kThrows};
const StubMethod M::kImport{"Import", 0x9F589489, StubMethod::kThrows};

namespace
{

// The tag of the name string shared by every table and cursor proxy.
struct TableName;

} // namespace

// The simple getters follow this pattern: the template argument is the return type, and the reader
// has to take exactly the width that the answer carries.
int32_t ZC_Gen_Table::get_ID() const
{
    return CallRemote<int32_t>(*this, M::kGetID, NoParameters, ReadI32);
}

const String& ZC_Gen_Table::get_Name() const
{
    // The reference returned points to one string per tag, not per table. After a.get_Name() and
    // then b.get_Name() on the same thread, the first reference reads b's name, so copy the result
    // before asking another table.
    String& name = StaticResultString<TableName>();
    // The bool that CallRemote returns is dropped, since the text reaches the caller through name,
    // which the reader fills. The false is only a fallback for that unused result.
    CallRemote<bool>(*this, M::kGetName, false, NoParameters, ReadStringInto(name));
    return name;
}

void ZC_Gen_Table::put_Name(const String& name)
{
    CallRemoteNoResult(*this, M::kPutName, StringParameter(name));
}

smart_ptr<I_Database> ZC_Gen_Table::get_Database() const
{
    // An object comes back as an ID that ReadObjectResult turns into a proxy. The reader captures
    // this proxy because the lookup starts from it. Both get_Link overloads work the same way and
    // use the same kKeepProxy policy.
    return CallRemote<smart_ptr<I_Database>>(
        *this, M::kGetDatabase, NoParameters,
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, DatabaseResult(), RefreshFailure::kKeepProxy); });
}

bool ZC_Gen_Table::get_IsSystem() const
{
    return CallRemote<bool>(*this, M::kGetIsSystem, NoParameters, ReadBool);
}

bool ZC_Gen_Table::get_IsTemporary() const
{
    return CallRemote<bool>(*this, M::kGetIsTemporary, NoParameters, ReadBool);
}

// The row is kThrows, so false is the remote side's answer and not a disguised failure.
bool ZC_Gen_Table::get_RecordExists(uint32_t recID)
{
    return CallRemote<bool>(*this, M::kGetRecordExists, U32Parameter(recID), ReadBool);
}

uint64_t ZC_Gen_Table::get_Size() const
{
    return CallRemote<uint64_t>(*this, M::kGetSize, NoParameters, ReadU64);
}

uint16_t ZC_Gen_Table::get_FieldCount() const
{
    return CallRemote<uint16_t>(*this, M::kGetFieldCount, NoParameters, ReadU16);
}

// Gives null for any position without asking the remote side, so the result must be checked even
// for a position below get_FieldCount.
smart_ptr<I_Field> ZC_Gen_Table::get_Field(uint16_t) const
{
    return nullptr;
}

smart_ptr<I_Field> ZC_Gen_Table::get_Field(const String&) const
{
    return nullptr;
}

uint32_t ZC_Gen_Table::get_RecordCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetRecordCount, NoParameters, ReadU32);
}

uint32_t ZC_Gen_Table::get_PhysicalRecordCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetPhysicalRecordCount, NoParameters, ReadU32);
}

// A failed call reads as false, that is, not at the end. NextRecord and PrevRecord throw instead,
// so a loop over the records learns of a failure from the move and not from this test.
bool ZC_Gen_Table::get_EOF() const
{
    return CallRemote<bool>(*this, M::kGetEOF, NoParameters, ReadBool);
}

bool ZC_Gen_Table::get_BOF() const
{
    return CallRemote<bool>(*this, M::kGetBOF, NoParameters, ReadBool);
}

uint32_t ZC_Gen_Table::get_RecID() const
{
    return CallRemote<uint32_t>(*this, M::kGetRecID, NoParameters, ReadU32);
}

// There are two separate outcomes: the bool is the remote side's answer to the request, and a call
// that fails throws.
bool ZC_Gen_Table::put_RecID(uint32_t recID)
{
    return CallRemote<bool>(*this, M::kPutRecID, U32Parameter(recID), ReadBool);
}

int64_t ZC_Gen_Table::get_OID() const
{
    return CallRemote<int64_t>(*this, M::kGetOID, NoParameters, ReadI64);
}

// The ID is sent as a signed 64-bit value and get_OID reads it back as one, so negative values
// survive the round trip.
bool ZC_Gen_Table::put_OID(int64_t oid)
{
    return CallRemote<bool>(*this, M::kPutOID, I64Parameter(oid), ReadBool);
}

bool ZC_Gen_Table::get_ForceRead() const
{
    return CallRemote<bool>(*this, M::kGetForceRead, NoParameters, ReadBool);
}

// Returns normally even if the call failed. Reading the setting back proves something only when it
// gives true, because get_ForceRead also answers false on failure.
void ZC_Gen_Table::put_ForceRead(bool force)
{
    CallRemoteNoResult(*this, M::kPutForceRead, BoolParameter(force));
}

uint32_t ZC_Gen_Table::get_MaxRecordCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetMaxRecordCount, NoParameters, ReadU32);
}

void ZC_Gen_Table::put_MaxRecordCount(uint32_t count)
{
    CallRemoteNoResult(*this, M::kPutMaxRecordCount, U32Parameter(count));
}

bool ZC_Gen_Table::get_IndexChanges() const
{
    return CallRemote<bool>(*this, M::kGetIndexChanges, NoParameters, ReadBool);
}

void ZC_Gen_Table::put_IndexChanges(bool index)
{
    CallRemoteNoResult(*this, M::kPutIndexChanges, BoolParameter(index));
}

// Ignores its arguments and creates nothing; callers have to expect null.
smart_ptr<I_Field> ZC_Gen_Table::CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

void ZC_Gen_Table::DropField(smart_ptr<I_Field> field)
{
    // Only an ID taken from the field is sent, not its contents. The raw pointer stays valid
    // during the call because the field parameter holds a reference until the method returns.
    CallRemoteNoResult(*this, M::kDropField, IDParameter(field.get()));
}

smart_ptr<I_Field> ZC_Gen_Table::ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                              smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

void ZC_Gen_Table::SetBlank(EValueAccess access)
{
    // The request has 16 bits for the access value, so an enumerator must lie within -32768 to
    // 32767 to arrive unchanged.
    CallRemoteNoResult(*this, M::kSetBlank, I16Parameter(static_cast<int16_t>(access)));
}

// Throws on failure, so a returned number, 0 included, comes from the answer and not from a
// default.
uint32_t ZC_Gen_Table::AddRecord()
{
    return CallRemote<uint32_t>(*this, M::kAddRecord, NoParameters, ReadU32);
}

void ZC_Gen_Table::DeleteRecord(uint32_t recID)
{
    CallRemoteNoResult(*this, M::kDeleteRecord, U32Parameter(recID));
}

void ZC_Gen_Table::UpdateRecord(uint32_t recID)
{
    CallRemoteNoResult(*this, M::kUpdateRecord, U32Parameter(recID));
}

void ZC_Gen_Table::DeleteAllRecords(smart_ptr<Set> records)
{
    // Sends the whole set in one request instead of one DeleteRecord call per record. Despite the
    // name, it concerns the records in the set passed in. The writer captures records by
    // reference, so it must run before this method returns.
    CallRemoteNoResult(*this, M::kDeleteAllRecords, [&](I_PacketSnd& request) { PutSet(request, records); });
}

void ZC_Gen_Table::UpdateAllRecords(smart_ptr<Set> records)
{
    CallRemoteNoResult(*this, M::kUpdateAllRecords, [&](I_PacketSnd& request) { PutSet(request, records); });
}

void ZC_Gen_Table::Flush()
{
    CallRemoteNoResult(*this, M::kFlush);
}

// The four moves send no position and keep none here. After a move, get_RecID, get_EOF and get_BOF
// each issue a call of their own to learn where the cursor stands.
bool ZC_Gen_Table::FirstRecord()
{
    return CallRemote<bool>(*this, M::kFirstRecord, NoParameters, ReadBool);
}

bool ZC_Gen_Table::LastRecord()
{
    return CallRemote<bool>(*this, M::kLastRecord, NoParameters, ReadBool);
}

bool ZC_Gen_Table::NextRecord()
{
    return CallRemote<bool>(*this, M::kNextRecord, NoParameters, ReadBool);
}

bool ZC_Gen_Table::PrevRecord()
{
    return CallRemote<bool>(*this, M::kPrevRecord, NoParameters, ReadBool);
}

void ZC_Gen_Table::put_RecordBufferSize(uint32_t size)
{
    CallRemoteNoResult(*this, M::kPutRecordBufferSize, U32Parameter(size));
}

uint32_t ZC_Gen_Table::get_RecordBufferSize() const
{
    return CallRemote<uint32_t>(*this, M::kGetRecordBufferSize, NoParameters, ReadU32);
}

smart_ptr<BitSet> ZC_Gen_Table::SelectAllRecords() const
{
    return CallRemote<smart_ptr<BitSet>>(*this, M::kSelectAllRecords, NoParameters, ReadBitSet);
}

// Even the empty selection is fetched from the remote side, so this can throw just as
// SelectAllRecords can.
smart_ptr<BitSet> ZC_Gen_Table::SelectNoneRecords() const
{
    return CallRemote<smart_ptr<BitSet>>(*this, M::kSelectNoneRecords, NoParameters, ReadBitSet);
}

// The inverse is a set read from the answer; callers must use the returned pointer and not expect
// the one they passed in to hold the result.
smart_ptr<BitSet> ZC_Gen_Table::InvertSelection(smart_ptr<BitSet> selection) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kInvertSelection, [&](I_PacketSnd& request) { PutBitSet(request, selection); }, ReadBitSet);
}

smart_ptr<ArraySet> ZC_Gen_Table::Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending)
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kSortByField,
        [&](I_PacketSnd& request)
        {
            // Set, field ID and direction form the layout of this command; swapping these lines
            // would make the receiver read the wrong values.
            PutSet(request, records);
            // IDParameter serves as a complete writer for a single parameter. Here the ID is one
            // of three, so it is written by hand.
            request.put_ULongParam(ObjectArgumentID(field.get()));
            request.put_BoolParam(ascending);
        },
        ReadArraySet);
}

smart_ptr<ArraySet> ZC_Gen_Table::Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order)
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kSortByOrder,
        [&](I_PacketSnd& request)
        {
            PutSet(request, records);
            // No direction flag follows, unlike in the overload by field: after the set, the sort
            // order is the last thing sent.
            PutSortOrder(request, order.get());
        },
        ReadArraySet);
}

uint16_t ZC_Gen_Table::get_LinkCount() const
{
    return CallRemote<uint16_t>(*this, M::kGetLinkCount, NoParameters, ReadU16);
}

// Null can also mean that the call failed, because the row is kNoThrow.
smart_ptr<I_Link> ZC_Gen_Table::get_Link(uint16_t position) const
{
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kGetLinkByPosition, U16Parameter(position),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, LinkResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Link> ZC_Gen_Table::get_Link(const String& name) const
{
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kGetLinkByName, StringParameter(name),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, LinkResult(), RefreshFailure::kKeepProxy); });
}

void ZC_Gen_Table::Defragment()
{
    CallRemoteNoResult(*this, M::kDefragment);
}

// The false is fixed: it says nothing about the table's condition, and the report stream is left
// unwritten.
bool ZC_Gen_Table::Diagnose(smart_ptr<I_OStream>, EVerboseLevel)
{
    return false;
}

bool ZC_Gen_Table::Diagnose(smart_ptr<I_Location>, EVerboseLevel)
{
    return false;
}

void ZC_Gen_Table::Compact()
{
    CallRemoteNoResult(*this, M::kCompact);
}

void ZC_Gen_Table::Reindex()
{
    CallRemoteNoResult(*this, M::kReindex);
}

void ZC_Gen_Table::Repair()
{
    CallRemoteNoResult(*this, M::kRepair);
}

// Passes the notice on to the remote side and throws if that fails, so code that tears down a
// database must be ready for an exception here.
void ZC_Gen_Table::OnDatabaseDestroy()
{
    CallRemoteNoResult(*this, M::kOnDatabaseDestroy);
}

// Writes nothing to the target and sends nothing; a normal return does not mean that a dump
// exists.
void ZC_Gen_Table::Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) {}

void ZC_Gen_Table::LoadDump(smart_ptr<I_Location>, uint8_t, const char*) {}

uint32_t ZC_Gen_Table::Export(uint32_t kind, smart_ptr<I_Location> target,
                              smart_ptr<const I_PropertyContainer> properties)
{
    // Checked first, since otherwise the remote side could do the whole export before the missing
    // path came to light.
    CheckFileLocation(target);
    return CallRemote<uint32_t>(
        *this, M::kExport,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(kind);
            PutProperties(request, properties.get());
        },
        [&target](I_PacketRcv& answer)
        {
            // The file precedes the count in the answer. GetFile has to consume it first, or
            // ReadU32 would take bytes of the file part for the count.
            GetFile(answer, target);
            return ReadU32(answer);
        });
}

// Mirrors Export with the file travelling the other way: it goes out within the request, and the
// answer holds just the count.
uint32_t ZC_Gen_Table::Import(uint32_t kind, smart_ptr<I_Location> source,
                              smart_ptr<const I_PropertyContainer> properties, uint32_t limit)
{
    CheckFileLocation(source);
    return CallRemote<uint32_t>(
        *this, M::kImport,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(kind);
            // The file sits between the kind and the properties, and the limit comes last; the
            // receiver depends on this order.
            PutFile(request, source);
            PutProperties(request, properties.get());
            request.put_ULongParam(limit);
        },
        ReadU32);
}

} // namespace qmx
