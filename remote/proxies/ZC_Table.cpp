/*
 * Keeps the client's picture of a server table: its field list, its links and a record buffer that
 * follows the current record. ReceiveStructure fills that picture from one packet, reusing field
 * proxies already registered, and must have run before records can be read or changed. Field
 * values travel to the server as position and value pairs of the dirty fields, and results of
 * method fields come back in the answers. Record changes go to the server first and reach the
 * buffer only after the call succeeds. The list holds system fields before visible ones, with the
 * RecID in the first, and much of the position arithmetic rests on that order.
 */
#include "remote/proxies/ZC_Table.h"

#include <algorithm>

#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "remote/buffers/DynamicBuffer.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/fields/FieldFactory.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/FileRequests.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Table_imp::Methods;

// Each entry ties a method name to the command number sent to the server, so a number may change
// only together with the server's. The two end tests and Diagnose are marked kNoThrow, the rest
// kThrows.
const StubMethod M::kAddRecord{"AddRecord", 0x24DE7490, StubMethod::kThrows};
const StubMethod M::kDeleteRecord{"DeleteRecord", 0xD304C803, StubMethod::kThrows};
const StubMethod M::kUpdateRecord{"UpdateRecord", 0xCC24267D, StubMethod::kThrows};
const StubMethod M::kUpdateAllRecords{"UpdateAllRecords", 0x13493B10, StubMethod::kThrows};
const StubMethod M::kCreateField{"CreateField", 0x8FFE176D, StubMethod::kThrows};
const StubMethod M::kConvertField{"ConvertField", 0xFE4244C2, StubMethod::kThrows};
const StubMethod M::kGetEOF{"get_EOF", 0x725B1F11, StubMethod::kNoThrow};
const StubMethod M::kGetBOF{"get_BOF", 0xB6F222C4, StubMethod::kNoThrow};
const StubMethod M::kDiagnoseToLocation{"Diagnose(location)", 0xE9C7E055, StubMethod::kNoThrow};
const StubMethod M::kDump{"Dump", 0x4D852E8A, StubMethod::kThrows};
const StubMethod M::kLoadDump{"LoadDump", 0xB0218492, StubMethod::kThrows};
const StubMethod M::kExport{"Export", 0xCB8C3922, StubMethod::kThrows};
const StubMethod M::kImport{"Import", 0x9F589489, StubMethod::kThrows};

// The link list exists from the start because get_Link uses it without a check. The field list and
// the buffer are set by ReceiveStructure, so their users must allow for null.
ZC_Table_imp::ZC_Table_imp() : mLinks(MakeProxyList<I_Link>()) {}

ZC_Table_imp::~ZC_Table_imp()
{
    // The assignments fix the order of release, whatever order the members are declared in: the
    // buffer lets go after the links and the fields.
    mLinks = nullptr;
    mFields = nullptr;
    mRecordBuffer = nullptr;
}

// Counts the visible fields. A list of 7 with 2 system fields gives 5; a list shorter than the
// system count gives 0, as the subtraction would wrap.
uint16_t ZC_Table_imp::get_FieldCount() const
{
    if (!mFields || mFields->get_Count() < mSystemFieldCount)
        return 0;
    return static_cast<uint16_t>(mFields->get_Count() - mSystemFieldCount);
}

smart_ptr<I_Field> ZC_Table_imp::get_Field(uint16_t position) const
{
    if (position == 0 || position > get_FieldCount())
        return nullptr;
    // Visible positions start at 1 behind the system fields: with 2 of those, position 1 is item 3
    // of the list.
    return smart_ptr<I_Field>(mFields->get_ItemAt(position + mSystemFieldCount).get());
}

smart_ptr<I_Field> ZC_Table_imp::get_Field(const String& name) const
{
    if (!mFields)
        return nullptr;
    // Unlike the lookup by position, this search covers system fields too. Case is ignored and the
    // first match wins.
    for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
    {
        const smart_ptr<I_Buffered_Field>& field = mFields->get_ItemAt(i);
        if (field->get_Name().caseCompare(name, 0) == 0)
            return smart_ptr<I_Field>(field.get());
    }
    return nullptr;
}

// The RecID is the value of the first field in the list. Zero stands for no current record,
// whether fields, value or a readable number are lacking, and callers rely on that.
uint32_t ZC_Table_imp::get_RecID() const
{
    if (!mFields || mFields->get_Count() == 0)
        return 0;
    try
    {
        const smart_ptr<I_Value> value = mFields->get_ItemAt(1)->get_Value();
        return value ? value->get_ULong() : 0;
    }
    catch (...)
    {
        // A RecID that cannot be read names no record.
        return 0;
    }
}

// Moves the buffer to the record with this RecID, or to position 0 for RecID 0. On failure it
// tries to go back to the earlier record and returns false.
bool ZC_Table_imp::put_RecID(uint32_t recID)
{
    if (!mRecordBuffer)
        return false;
    if (recID == 0)
        return mRecordBuffer->put_Position(0);
    const uint32_t before = get_RecID();
    // Without a current record there is none to go back to: the server is asked
    // before the buffer moves.
    if (before == 0 && !ZC_Gen_Table::get_RecordExists(recID))
        return false;
    if (StandOn(recID))
        return true;
    if (before != 0)
        StandOn(before);
    return false;
}

// Searches the buffer for a RecID by position, narrowing the range from low to high with each row
// it reads. It relies on RecIDs that rise with the position and are never smaller than it. Say 10
// is wanted among 8 rows: the probe at 8 finds 11, so the record can be at most one row earlier,
// low and high both become 7, and the next probe finds 10. The buffer is left on the last row
// probed when the search fails.
bool ZC_Table_imp::StandOn(uint32_t recID)
{
    I_RecordBuffer& buffer = *mRecordBuffer;
    for (bool counted = false;; counted = true)
    {
        uint64_t low = 1;
        // A RecID cannot stand at a position above its own number, so the smaller of RecID and row
        // count bounds the search. With no rows counted, high is 0 and the loop is skipped.
        uint64_t high = std::min<uint64_t>(recID, buffer.get_RecordCount());
        // Without deletions before it the record is at the position of its RecID;
        // the record the proxy stands on is at its own position.
        uint64_t probe = get_RecID() == recID ? buffer.get_Position() : high;
        bool guessNext = true;
        while (low <= high)
        {
            // The clamp matters for the first probe, since the current position may lie beyond a
            // bound taken from the row count.
            probe = std::min(std::max(probe, low), high);
            const bool shown = buffer.put_Position(static_cast<uint32_t>(probe));
            const uint32_t found = shown ? get_RecID() : 0;
            if (shown && found == recID)
                return true;
            uint64_t guess;
            if (!shown)
            {
                // No row there: the table holds fewer records than counted.
                high = probe - 1;
                guess = high;
            }
            else if (found > recID)
            {
                high = probe - 1;
                // Distinct RecIDs differ by at least one per row, so the record is at most found -
                // recID rows back. When that distance reaches the probe itself the unsigned
                // subtraction would give 0 or wrap, and low stays as it is.
                if (found - recID < probe)
                    low = std::max<uint64_t>(low, probe - (found - recID));
                guess = low;
            }
            else
            {
                low = probe + 1;
                // The same bound upwards: if position 3 holds RecID 5 and 9 is wanted, the record
                // is at position 7 at the latest.
                high = std::min<uint64_t>(high, probe + (recID - found));
                guess = high;
            }
            // The bound is where the record lies when no record between went; the
            // middle every other probe keeps the search logarithmic.
            probe = guessNext ? guess : low + (high - low) / 2;
            guessNext = !guessNext;
        }
        // A failed search may be due to an outdated row count. The server is asked once; the same
        // count ends the search, a different one is stored and allows exactly one more round.
        if (counted)
            return false;
        const uint32_t count = ZC_Gen_Table::get_RecordCount();
        if (count == buffer.get_RecordCount())
            return false;
        buffer.put_RecordCount(count);
    }
}

bool ZC_Table_imp::FirstRecord()
{
    if (!mRecordBuffer)
        return false;
    // A stored count of zero may be out of date, so the server is asked before the table is taken
    // as empty.
    if (mRecordBuffer->get_RecordCount() == 0)
        mRecordBuffer->put_RecordCount(ZC_Gen_Table::get_RecordCount());
    return mRecordBuffer->First();
}

bool ZC_Table_imp::LastRecord()
{
    // Without a buffer the moves return false, whereas the record changes below throw through
    // RequireBuffer.
    return mRecordBuffer && mRecordBuffer->Last();
}

bool ZC_Table_imp::NextRecord()
{
    return mRecordBuffer && mRecordBuffer->Next();
}

bool ZC_Table_imp::PrevRecord()
{
    return mRecordBuffer && mRecordBuffer->Prev();
}

void ZC_Table_imp::SetBlank(EValueAccess access)
{
    if (!mFields)
        return;
    // Starts behind the system fields, so the RecID survives, and passes over method fields.
    for (uint32_t i = mSystemFieldCount + 1u; i <= mFields->get_Count(); ++i)
    {
        const smart_ptr<I_Buffered_Field>& field = mFields->get_ItemAt(i);
        if (!field->get_IsMethod())
            field->SetBlank(access);
    }
}

bool ZC_Table_imp::get_EOF() const
{
    // The server decides from the current RecID; 0 is sent when there is no current record.
    return CallRemote<bool>(*this, M::kGetEOF, U32Parameter(get_RecID()), ReadBool);
}

bool ZC_Table_imp::get_BOF() const
{
    return CallRemote<bool>(*this, M::kGetBOF, U32Parameter(get_RecID()), ReadBool);
}

// Callers fetch the buffer before they send anything, so a table without one throws while the
// server's data is still unchanged.
I_RecordBuffer& ZC_Table_imp::RequireBuffer() const
{
    if (!mRecordBuffer)
        throw xTableError(kErrTableRecordNotFound, "the table has no record buffer");
    return *mRecordBuffer;
}

uint32_t ZC_Table_imp::RequireCurrentRecID() const
{
    const uint32_t current = get_RecID();
    if (current == 0)
        throw xTableError(kErrTableRecordNotFound, "no current record");
    return current;
}

// Writes the number of dirty fields, then a position and a value for each. System fields are left
// out, even when dirty.
void ZC_Table_imp::SendDirtyFields(I_PacketSnd& request) const
{
    // The count is that of the pairs that follow, so the block always reads as a
    // whole on the server.
    uint16_t dirty = 0;
    const uint32_t count = mFields ? mFields->get_Count() : 0;
    for (uint32_t i = mSystemFieldCount + 1u; i <= count; ++i)
        if (mFields->get_ItemAt(i)->get_IsDirty())
            ++dirty;
    request.put_UShortParam(dirty);
    for (uint32_t i = mSystemFieldCount + 1u; i <= count; ++i)
    {
        const smart_ptr<I_Buffered_Field>& field = mFields->get_ItemAt(i);
        if (!field->get_IsDirty())
            continue;
        // Positions on the wire count from the first visible field: with 2 system fields, item 5
        // is sent as 3.
        request.put_UShortParam(static_cast<uint16_t>(i - mSystemFieldCount));
        field->PutData(request);
    }
}

namespace
{

// Takes one value from the answer for each method field, in list order. The answer carries no
// count or position here, so the list must match the server's fields or later values are read from
// the wrong place.
void ReadMethodResults(BufferedFieldList* fields, uint32_t from, I_PacketRcv& answer)
{
    if (!fields)
        return;
    for (uint32_t i = from; i <= fields->get_Count(); ++i)
    {
        const smart_ptr<I_Buffered_Field>& field = fields->get_ItemAt(i);
        if (!field->get_IsMethod())
            continue;
        // The value read becomes the current one too, so that the buffer, which
        // stores the current values of dirty fields into the record, keeps it.
        field->GetData(answer, false);
        field->LoadValue();
        field->put_IsDirty(true);
    }
}

} // namespace

// Used after adding a record, where the results of system method fields are in the answer as well.
void ZC_Table_imp::ReadMethodExecutionResults(I_PacketRcv& answer)
{
    ReadMethodResults(mFields.get(), 1, answer);
}

void ZC_Table_imp::ReadCustomerMethodExecutionResults(I_PacketRcv& answer)
{
    // Used after an update, where the answer holds results for the visible method fields alone.
    ReadMethodResults(mFields.get(), mSystemFieldCount + 1u, answer);
}

// Returns the new RecID. When the server answers 0, nothing more is read and the buffer stays as
// it was.
uint32_t ZC_Table_imp::AddRecord()
{
    I_RecordBuffer& buffer = RequireBuffer();
    return CallRemote<uint32_t>(
        *this, M::kAddRecord, [this](I_PacketSnd& request) { SendDirtyFields(request); },
        [&](I_PacketRcv& answer)
        {
            const uint32_t recID = answer.get_ULongParam();
            if (recID != 0)
            {
                // The order matters: the buffer moves to the new record, the method results go
                // into the fields, and only then does the buffer take the record over with those
                // values.
                buffer.MoveToNewRecord();
                ReadMethodExecutionResults(answer);
                buffer.AddRecord();
            }
            return recID;
        });
}

// RecID 0 means the current record; another RecID first moves the proxy there.
void ZC_Table_imp::DeleteRecord(uint32_t recID)
{
    I_RecordBuffer& buffer = RequireBuffer();
    // The record asked for, and no other, is the one the request names: the proxy
    // stands on it first.
    if (recID != 0 && recID != get_RecID() && (!put_RecID(recID) || get_RecID() != recID))
        throw xTableError(kErrTableRecordNotFound, "the record to delete cannot be reached");
    // Throws before sending when there is no current record. The buffer drops its row only after
    // the server has accepted, so a refused delete leaves it in place.
    CallRemoteNoResult(*this, M::kDeleteRecord, U32Parameter(RequireCurrentRecID()));
    buffer.DeleteRecord();
}

void ZC_Table_imp::UpdateRecord(uint32_t recID)
{
    I_RecordBuffer& buffer = RequireBuffer();
    // RecID 0 stands for the current record, which must then exist.
    const uint32_t target = recID != 0 ? recID : RequireCurrentRecID();
    CallRemote<void>(
        *this, M::kUpdateRecord,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(target);
            SendDirtyFields(request);
        },
        [this](I_PacketRcv& answer) { ReadCustomerMethodExecutionResults(answer); });
    // The request has already gone out with the dirty values when the buffer moves, so the search
    // for the record cannot change what was sent. For RecID 0 no move is needed.
    if (recID != 0 && !StandOn(recID))
    {
        // The changed record is not one the proxy can show: its page is stale.
        buffer.put_InvalidData();
        return;
    }
    buffer.UpdateRecord();
}

void ZC_Table_imp::UpdateAllRecords(smart_ptr<Set> records)
{
    I_RecordBuffer& buffer = RequireBuffer();
    CallRemoteNoResult(*this, M::kUpdateAllRecords,
                       [&](I_PacketSnd& request)
                       {
                           PutSet(request, records);
                           SendDirtyFields(request);
                       });
    // The changed records may lie on any page, so the buffered data as a whole is marked invalid
    // instead of one row.
    buffer.put_InvalidData();
}

// Gives null when the connection, its registry, a proxy under this id or its field interface is
// lacking.
smart_ptr<I_Field> ZC_Table_imp::RegisteredField(uint32_t id) const
{
    const smart_ptr<I_Connection> connection = get_Connection();
    ClientStubRegistry* registry = connection ? GetClientStubRegistry(*connection) : nullptr;
    I_Connectable* proxy = registry ? registry->Find(id) : nullptr;
    return smart_ptr<I_Field>(proxy ? static_cast<I_Field*>(proxy->QueryInterface(IID_I_Field)) : nullptr);
}

// The shared path of CreateField and ConvertField, whose requests differ in the subject written
// first: a name or a field id. Type, flags and properties follow in this order.
smart_ptr<I_Field> ZC_Table_imp::ChangeField(const StubMethod& method,
                                             const std::function<void(I_PacketSnd&)>& writeSubject, uint32_t type,
                                             uint16_t flags, const I_PropertyContainer* properties)
{
    const uint32_t id = CallRemote<uint32_t>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            writeSubject(request);
            request.put_ULongParam(type);
            request.put_UShortParam(flags);
            PutProperties(request, properties);
        },
        ReadU32);
    // The structure must arrive before the lookup, because ReceiveField makes the proxy for an id
    // that has none yet.
    ReceiveStructure();
    return RegisteredField(id);
}

smart_ptr<I_Field> ZC_Table_imp::CreateField(const String& name, uint32_t type, uint16_t flags,
                                             smart_ptr<const I_PropertyContainer> properties)
{
    return ChangeField(
        M::kCreateField, [&](I_PacketSnd& request) { request.put_StringParam(name); }, type, flags,
        properties.get());
}

smart_ptr<I_Field> ZC_Table_imp::ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                              smart_ptr<const I_PropertyContainer> properties)
{
    const uint32_t fieldID = ObjectArgumentID(field.get());
    return ChangeField(
        M::kConvertField, [&](I_PacketSnd& request) { request.put_ULongParam(fieldID); }, type, flags,
        properties.get());
}

void ZC_Table_imp::DropField(smart_ptr<I_Field> field)
{
    // The server drops the field first, so an exception from it leaves the local list unchanged.
    ZC_Gen_Table::DropField(field);
    if (!mFields)
        return;
    const smart_ptr<I_Buffered_Field> buffered(dynamic_cast<I_Buffered_Field*>(field.get()));
    // The cast gives null for a field that isn't buffered, and index 0 means the list doesn't hold
    // it. In both cases there is nothing to remove.
    if (const uint32_t position = buffered ? mFields->FindIndex(buffered) : 0)
        mFields->RemoveItemAt(position);
}

smart_ptr<I_Link> ZC_Table_imp::get_Link(uint16_t position) const
{
    // Lookups by position and by name pass through the same list, so they share the link proxies
    // it keeps.
    return KeepProxy(*mLinks, ZC_Gen_Table::get_Link(position));
}

smart_ptr<I_Link> ZC_Table_imp::get_Link(const String& name) const
{
    return KeepProxy(*mLinks, ZC_Gen_Table::get_Link(name));
}

smart_ptr<I_Link> ZC_Table_imp::get_Link(const UChar* name) const
{
    return get_Link(String(name));
}

smart_ptr<I_Link> ZC_Table_imp::get_Link(const char* name) const
{
    return get_Link(String(name));
}

bool ZC_Table_imp::Diagnose(smart_ptr<I_OStream>, EVerboseLevel)
{
    // The stream form sends no request and returns false; the form with a location asks the
    // server.
    return false;
}

bool ZC_Table_imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return CallDiagnose(*this, M::kDiagnoseToLocation, report, level);
}

void ZC_Table_imp::Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted,
                        OS_Type lineEnds, const char* encoding)
{
    CallDump(*this, M::kDump.command, target, kind, data, formatted, lineEnds, encoding);
}

void ZC_Table_imp::LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding)
{
    // The file comes first in this request, followed by kind and encoding. Import places it after
    // the kind, so the callback chooses the moment by calling putFile.
    CallSendingFile(*this, M::kLoadDump.command, dump,
                    [&](I_PacketSnd& request, const std::function<void()>& putFile)
                    {
                        putFile();
                        request.put_UCharParam(kind);
                        request.put_StringParam(encoding, -1);
                    });
}

uint32_t ZC_Table_imp::Export(uint32_t kind, smart_ptr<I_Location> target,
                              smart_ptr<const I_PropertyContainer> properties)
{
    uint32_t exported = 0;
    // The count is read from the answer by the last callback, and 0 is returned if that callback
    // doesn't run.
    CallReceivingFile(
        *this, M::kExport.command, target,
        [&](I_PacketSnd& request)
        {
            request.put_ULongParam(kind);
            PutProperties(request, properties.get());
        },
        [&](I_PacketRcv& answer) { exported = answer.get_ULongParam(); });
    return exported;
}

uint32_t ZC_Table_imp::Import(uint32_t kind, smart_ptr<I_Location> source,
                              smart_ptr<const I_PropertyContainer> properties, uint32_t limit)
{
    uint32_t imported = 0;
    CallSendingFile(
        *this, M::kImport.command, source,
        [&](I_PacketSnd& request, const std::function<void()>& putFile)
        {
            request.put_ULongParam(kind);
            putFile();
            PutProperties(request, properties.get());
            request.put_ULongParam(limit);
        },
        [&](I_PacketRcv& answer) { imported = answer.get_ULongParam(); });
    if (mRecordBuffer)
        mRecordBuffer->put_RecordCount(imported);
    return imported;
}

void ZC_Table_imp::RecvStructure()
{
    HandleResultSet();
}

void ZC_Table_imp::HandleResultSet()
{
    ReceiveStructure();
}

bool ZC_Table_imp::MapToBufferPosition(uint32_t recID) const
{
    // Only compares with the current record; the buffer isn't moved.
    return recID == get_RecID();
}

namespace
{

// A remote id, an empty name, type, nullable, maximum length, three flags, field
// id, size, indexed-by-words and an absent default value.
constexpr uint32_t kShortestFieldDescription = 4 + 4 + 4 + 1 + 4 + 3 + 2 + 8 + 1 + 1;

// Compares the proxies by identity and order, not by their descriptions. A missing old list counts
// as different.
bool SameFields(const BufferedFieldList* kept, const BufferedFieldList& received)
{
    if (!kept || kept->get_Count() != received.get_Count())
        return false;
    for (uint32_t i = 1; i <= kept->get_Count(); ++i)
        if (kept->get_ItemAt(i) != received.get_ItemAt(i))
            return false;
    return true;
}

} // namespace

// Asks the server for the table's structure and brings fields, counts and buffer into line with
// it. The answer starts with the visible and system field counts and the record count, followed by
// one description per field; system fields have to come first, as get_Field counts past them.
void ZC_Table_imp::ReceiveStructure()
{
    RemoteCall call(*this, kCommandStructure);
    call.Exchange(true, {}, kAnswerStructure);
    I_PacketRcv& answer = call.get_Response();
    const uint16_t visible = answer.get_UShortParam();
    const uint16_t system = answer.get_UShortParam();
    const uint32_t records = answer.get_ULongParam();
    const uint32_t count = uint32_t(visible) + system;
    // The descriptions lie inside the one received packet: a count that claims more
    // than it can hold fails before the list is allocated.
    const auto* received = dynamic_cast<const Packet*>(&answer);
    // The shortest description takes 32 bytes, so 10 fields need at least 320. The largest count,
    // twice 65535, gives about 4.2 million and cannot overflow 32 bits.
    if (received && !received->IsReadingSafe(count * kShortestFieldDescription))
        throw xConnectionError(kErrBrokenPacket, "more field descriptions than the answer holds");
    smart_ptr<BufferedFieldList> fields(new BufferedFieldList(count, true));
    bool created = false;
    for (uint32_t i = 0; i < count; ++i)
        fields->AddItem(ReceiveField(answer, false, created));

    // Only a whole answer changes the structure: a failure above keeps the old one.
    // The old list also stays when the answer names the same proxies in the same
    // order, so the buffer keeps its columns; any other answer replaces it, also
    // one that only lost fields (dropped through another connection).
    const bool replaced = created || !SameFields(mFields.get(), *fields);
    // Both counts are taken over even when the list stays. A kept list shows new names and flags
    // too, because ReceiveField writes them into the same proxies.
    mSystemFieldCount = system;
    mRecordCount = records;
    if (replaced)
        mFields = fields;
    // An existing buffer gets the new record count, and the field list only if it was replaced. It
    // isn't sent to the first record, unlike a new one.
    if (mRecordBuffer)
    {
        mRecordBuffer->put_RecordCount(records);
        if (replaced)
            mRecordBuffer->put_Fields(mFields);
        return;
    }
    try
    {
        // Reached on the first structure, and again on a later one if making the buffer failed
        // before, since the pointer is still null then.
        mRecordBuffer = smart_ptr<I_RecordBuffer>(
            new DynamicBuffer(records, mPageSize, mFields.get(), get_Connection(), get_RemoteID(), system != 0));
    }
    catch (...)
    {
        // The structure stands without a buffer; every use of the buffer checks.
        return;
    }
    // The first page arrives with the structure: its failure is the failure of the
    // call that received it, or the host would read a row of zeros as the answer.
    mRecordBuffer->First();
}

// Reads one field description and returns its proxy, setting created when a new one had to be made
// and leaving it alone otherwise. The reads follow the wire order, so none may be moved or
// skipped.
smart_ptr<I_Buffered_Field> ZC_Table_imp::ReceiveField(I_PacketRcv& packet, bool local, bool& created)
{
    // A local field has no id in the packet, and is neither looked up nor matched with a
    // registered proxy.
    const uint32_t id = local ? 0 : packet.get_ULongParam();
    String name;
    packet.get_StringParam(name);
    const uint32_t type = packet.get_ULongParam();
    const bool nullable = packet.get_BoolParam();
    const uint32_t maxLength = packet.get_ULongParam();
    const bool method = packet.get_BoolParam();
    const bool indexed = packet.get_BoolParam();
    const bool unique = packet.get_BoolParam();
    const uint16_t fieldID = packet.get_UShortParam();
    const uint64_t size = packet.get_ULLongParam();
    const bool byWords = packet.get_BoolParam();
    // The field's value takes the room of its maximum as it is made: a maximum
    // that no field of the type can have is refused before anything is allocated.
    // A field the registry already holds under the id keeps the type it was made
    // with, whatever the description says, and is sized again for the claim: the
    // claim must fit that type as well.
    const auto refuseLongerThan = [maxLength](uint32_t built)
    {
        if (maxLength > LongestClaimedMaxLength(built))
            throw xConnectionError(kErrBrokenPacket,
                                   "a field description claims a longer maximum than its type holds");
    };
    refuseLongerThan(type);

    smart_ptr<I_Buffered_Field> field;
    if (!local)
    {
        const smart_ptr<I_Field> registered = RegisteredField(id);
        // A registered object that isn't a buffered field gives null here, and a new field is made
        // as for an unknown id.
        field = smart_ptr<I_Buffered_Field>(dynamic_cast<I_Buffered_Field*>(registered.get()));
        if (field)
            refuseLongerThan(registered->get_Type());
    }
    if (!field)
    {
        created = true;
        field = Field_CreateShaped(local, id, this, get_Connection(), type, FieldShape{nullable, maxLength});
        if (!field)
            throw xConnectionError(kErrBrokenPacket, "a field of a type without a client field class");
    }
    // The setters run for new and reused proxies alike, so a field changed on the server shows its
    // current description.
    field->PutName(name);
    field->PutIsNullable(nullable);
    field->PutMaxLength(maxLength);
    field->PutIsMethod(method);
    field->PutIsIndexed(indexed);
    field->PutIsUnique(unique);
    field->PutID(fieldID);
    field->PutSize(size);
    field->PutIsIndexByWords(byWords);
    smart_ptr<I_Value> defaultValue;
    // The default value ends the description. It must be read in full, or the next field would
    // start in the middle of it.
    GetValueParam(packet, defaultValue, static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable)));
    field->PutDefaultValue(defaultValue);
    return field;
}

// The three parts each have their own id and send their own requests, so they must agree. The
// qualified names keep the calls from coming back to this override.
void ZC_Table::put_RemoteID(uint32_t id)
{
    ZC_Table_imp::put_RemoteID(id);
    ZC_Localizable_Imp::put_RemoteID(id);
    ZC_Gen_Encryptable::put_RemoteID(id);
}

void ZC_Table::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_Table_imp::put_Connection(connection);
    ZC_Localizable_Imp::put_Connection(connection);
    ZC_Gen_Encryptable::put_Connection(connection);
}

const INTERFACE_ITEM* ZC_Table::GetInterfaceTable() const
{
    // Several parts could supply I_Connectable; the casts choose the one of the table stub. The
    // offsets are worked out once, on the first call, and the zero entry ends the table.
    const auto* stubPart = static_cast<const I_Connectable*>(static_cast<const ZC_Table_imp*>(this));
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOfPart(this, stubPart)},
        {IID_I_Table, OffsetOf<I_Table>(this)},
        {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
        {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
        {0, 0}};
    return table;
}

} // namespace qmx
