/*
 * Implements the cursors through which the result of a query is browsed. Construction addresses
 * both base parts and registers a cursor that has a remote id; Cursor_CreateInstance then has the
 * field list and record buffer filled, from the query's answer or by a structure request. Counts,
 * moves and positions are answered from mRecordBuffer, which may still be null and then counts as
 * empty. The ODBC moves are built on the plain ones and add mODBCPosition. Cursor and database
 * refer to each other by raw pointers, so whichever goes first must take leave of the other.
 */
#include "remote/proxies/ZC_Cursor.h"

#include <algorithm>
#include <typeinfo>

#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "remote/buffers/StaticBuffer.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The fewest bytes of one field description without remote id: name (u32 count),
// u32 type, bool, u32 length, three bools, u16 id, u64 size, bool; the default
// value is not counted.
constexpr uint64_t kMinFieldDescriptionBytes = 4 + 4 + 1 + 4 + 3 + 2 + 8 + 1;

// Whether `bytes` more parameter bytes lie in the packet.
bool Holds(const I_PacketRcv& packet, uint64_t bytes)
{
    // The connection's own packets are PacketRcv itself, which a comparison of the
    // type finds without the walk of a cross cast through both bases.
    const Packet* received = typeid(packet) == typeid(PacketRcv) ? static_cast<const PacketRcv*>(&packet)
                                                                 : dynamic_cast<const Packet*>(&packet);
    // The limit is tested before the cast, since a larger count would be cut to its low 32 bits
    // and could pass as a small one. A packet of neither known type holds nothing.
    return received && bytes <= UINT32_MAX && received->IsReadingSafe(static_cast<uint32_t>(bytes));
}

[[noreturn]] void RefuseChange()
{
    // Being noreturn, this also lets AddRecord, which must give a number, end without a return
    // statement.
    throw xCursorError(kErrCursorReadOnly, "");
}

} // namespace

ZC_Cursor_imp::ZC_Cursor_imp(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database)
    : mDatabase(database),
      // By the interface table, as every proxy answers it: a cross cast walks the
      // database proxy's whole class tree on each cursor.
      mSqlDatabase(database ? static_cast<I_SqlDatabase*>(database->QueryInterface(IID_I_SqlDatabase)) : nullptr)
{
    // Id and connection are set before the registration below, so the stub part is fully addressed
    // when the registry gets it. Called from a constructor, both setters are this class's own, not
    // a derived class's.
    put_RemoteID(id);
    put_Connection(connection);
    if (connection && id != 0)
        if (ClientStubRegistry* registry = GetClientStubRegistry(*connection))
            registry->Register(get_Connectable());
}

ZC_Cursor_imp::~ZC_Cursor_imp()
{
    // Null once OnDatabaseDestroy has run, so a cursor that outlives its database does not call
    // into it here.
    if (mSqlDatabase)
        mSqlDatabase->RemoveCursor(*this);
}

uint32_t ZC_Cursor_imp::get_RecordCount() const
{
    return mRecordBuffer ? mRecordBuffer->get_RecordCount() : 0;
}

uint32_t ZC_Cursor_imp::get_RecID() const
{
    return mRecordBuffer ? mRecordBuffer->get_Position() : 0;
}

bool ZC_Cursor_imp::put_RecID(uint32_t position)
{
    return mRecordBuffer && mRecordBuffer->put_Position(position);
}

bool ZC_Cursor_imp::FirstRecord()
{
    // The count consulted is the cursor's own: a cursor never asks the table's.
    return mRecordBuffer && mRecordBuffer->First();
}

bool ZC_Cursor_imp::LastRecord()
{
    return mRecordBuffer && mRecordBuffer->Last();
}

bool ZC_Cursor_imp::NextRecord()
{
    return mRecordBuffer && mRecordBuffer->Next();
}

bool ZC_Cursor_imp::PrevRecord()
{
    return mRecordBuffer && mRecordBuffer->Prev();
}

bool ZC_Cursor_imp::FirstRecord_ODBC()
{
    // The ODBC position follows only a move that succeeded; on an empty or missing buffer it keeps
    // its old value.
    const bool moved = FirstRecord();
    if (moved)
        mODBCPosition = 1;
    return moved;
}

bool ZC_Cursor_imp::LastRecord_ODBC()
{
    const bool moved = LastRecord();
    if (moved)
        mODBCPosition = get_RecordCount();
    return moved;
}

bool ZC_Cursor_imp::NextRecord_ODBC()
{
    // With 3 records, calls from the start give positions 1, 2 and 3, then 4 with false. That last
    // step leaves the buffer on record 3, and further calls return false without raising the
    // position again.
    if (mODBCPosition == 0)
        return FirstRecord_ODBC();
    const uint32_t count = get_RecordCount();
    if (mODBCPosition > count)
        return false;
    // From the last record the cursor goes after it, where no record is.
    if (mODBCPosition++ == count)
        return false;
    return NextRecord();
}

bool ZC_Cursor_imp::PrevRecord_ODBC()
{
    if (mODBCPosition == 0)
        return false;
    // From after the end the step back lands on the last record: with 3 records, position 4
    // becomes 3.
    if (mODBCPosition > get_RecordCount())
        return LastRecord_ODBC();
    // The position is lowered before the buffer is asked, so from record 1 it reaches 0 and
    // get_BOF turns true whatever the buffer's move answers.
    --mODBCPosition;
    return PrevRecord();
}

bool ZC_Cursor_imp::get_EOF() const
{
    // An empty result is at its end from the outset, so at position 0 both get_EOF and get_BOF are
    // true.
    const uint32_t count = get_RecordCount();
    return count == 0 || mODBCPosition > count;
}

bool ZC_Cursor_imp::get_BOF() const
{
    return mODBCPosition == 0;
}

void ZC_Cursor_imp::OnDatabaseDestroy()
{
    // Both members are cleared before the call, so neither a nested call nor the destructor takes
    // this cursor off the list a second time.
    I_SqlDatabase* database = mSqlDatabase;
    mSqlDatabase = nullptr;
    mDatabase = nullptr;
    if (database)
        database->RemoveCursor(*this);
}

void ZC_Cursor_imp::DropRecord()
{
    RequireBuffer().DeleteRecord();
    ZC_Gen_Cursor::DropRecord();
}

void ZC_Cursor_imp::DeleteAllRecords(smart_ptr<Set> records)
{
    ZC_Gen_Table::DeleteAllRecords(records);
    if (!mRecordBuffer)
        return;
    // The count is asked through ZC_Gen_Table by name because the cursor's own get_RecordCount
    // would only return the buffer's count from before the deletion. A null set means all records,
    // so 0 needs no further request.
    mRecordBuffer->put_RecordCount(records ? ZC_Gen_Table::get_RecordCount() : 0);
    mRecordBuffer->put_InvalidData();
}

void ZC_Cursor_imp::put_RemoteID(uint32_t id)
{
    // The two parts each keep their own id, while get_RemoteID reads only the cursor part; setting
    // just one would leave table and cursor requests with different addresses.
    ZC_Gen_Cursor::put_RemoteID(id);
    ZC_Table_imp::put_RemoteID(id);
}

void ZC_Cursor_imp::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_Gen_Cursor::put_Connection(connection);
    ZC_Table_imp::put_Connection(connection);
}

void ZC_Cursor_imp::put_Name(const UChar* name)
{
    // Goes on to the virtual String overload, so a derived class changes all three forms by
    // overriding that one; the client-side cursor ignores names this way. The field overloads
    // below work alike.
    put_Name(String(name));
}

void ZC_Cursor_imp::put_Name(const char* name)
{
    put_Name(String(name));
}

smart_ptr<I_Field> ZC_Cursor_imp::get_Field(const char* name) const
{
    return get_Field(String(name));
}

smart_ptr<I_Field> ZC_Cursor_imp::get_Field(const UChar* name) const
{
    return get_Field(String(name));
}

smart_ptr<I_Field> ZC_Cursor_imp::CreateField(const UChar* name, uint32_t type, uint16_t flags,
                                              smart_ptr<const I_PropertyContainer> properties)
{
    return CreateField(String(name), type, flags, properties);
}

smart_ptr<I_Field> ZC_Cursor_imp::CreateField(const char* name, uint32_t type, uint16_t flags,
                                              smart_ptr<const I_PropertyContainer> properties)
{
    return CreateField(String(name), type, flags, properties);
}

ZC_Cursor_Client::ZC_Cursor_Client(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database)
    : ZC_Cursor_imp(id, std::move(connection), database)
{
    // Every field of a result is one of its columns.
    mSystemFieldCount = 0;
}

const INTERFACE_ITEM* ZC_Cursor_Client::GetInterfaceTable() const
{
    // I_Connectable is a base of both the cursor stub and the table part, so the cast has to name
    // the path. The rows are built once, on the first call, and serve every cursor of this class
    // because the offsets are the same in each.
    const auto* stubPart = static_cast<const I_Connectable*>(static_cast<const ZC_Gen_Cursor*>(this));
    const auto* table = static_cast<const I_Table*>(static_cast<const I_Cursor*>(this));
    static const INTERFACE_ITEM rows[] = {
        {IID_I_Connectable, OffsetOfPart(this, stubPart)},
        {IID_I_Table, OffsetOfPart(this, table)},
        {IID_I_Cursor, OffsetOf<I_Cursor>(this)},
        {0, 0}};
    return rows;
}

uint32_t ZC_Cursor_Client::get_Position() const
{
    return get_RecID();
}

bool ZC_Cursor_Client::put_Position(uint32_t position)
{
    return put_RecID(position);
}

uint32_t ZC_Cursor_Client::AddRecord()
{
    RefuseChange();
}

void ZC_Cursor_Client::DeleteRecord(uint32_t)
{
    RefuseChange();
}

void ZC_Cursor_Client::UpdateRecord(uint32_t)
{
    RefuseChange();
}

void ZC_Cursor_Client::DeleteAllRecords(smart_ptr<Set>)
{
    RefuseChange();
}

void ZC_Cursor_Client::UpdateAllRecords(smart_ptr<Set>)
{
    RefuseChange();
}

void ZC_Cursor_Client::DropRecord()
{
    RefuseChange();
}

const String& ZC_Cursor_Client::get_Name() const
{
    // The caller gets a reference, so the string must outlive the call.
    static const String empty;
    return empty;
}

smart_ptr<BitSet> ZC_Cursor_Client::SelectAllRecords() const
{
    const uint32_t count = get_RecordCount();
    if (count == 0)
        return nullptr;
    return smart_ptr<BitSet>(new BitSet_01(true, count));
}

smart_ptr<BitSet> ZC_Cursor_Client::SelectNoneRecords() const
{
    // Unlike SelectAllRecords, an empty result gives a set here too, not null.
    return smart_ptr<BitSet>(new BitSet(get_RecordCount()));
}

const String& ZC_Cursor_Client::get_StorageEncoding() const
{
    static const String empty;
    return empty;
}

void ZC_Cursor_Client::HandleResultSet(I_PacketRcv* packet)
{
    if (!packet)
        throw xConnectionError(kErrBrokenPacket, "a client-side cursor without its result");
    // Two fields and 100 rows, for example, need at least 2 * 27 + 100 * 2 = 254 more bytes to
    // pass the check below. The products are taken in 64 bits, where the largest counts cannot
    // overflow.
    const uint16_t fieldCount = packet->get_UShortParam();
    const uint32_t recordCount = packet->get_ULongParam();
    // Each description and each value of a row takes bytes of the packet; counts
    // that the bytes left cannot hold size nothing. A row of no field still reads
    // as one byte, so an empty field list cannot make a long loop of nothing.
    if (!Holds(*packet, fieldCount * kMinFieldDescriptionBytes +
                            uint64_t(recordCount) * std::max<uint64_t>(fieldCount, 1)))
        throw xConnectionError(kErrBrokenPacket, "a result larger than its answer");

    smart_ptr<BufferedFieldList> fields(new BufferedFieldList(fieldCount, true));
    bool created = false;
    for (uint32_t i = 0; i < fieldCount; ++i)
        fields->AddItem(ReceiveField(*packet, true, created));
    smart_ptr<I_RecordBuffer> buffer(new StaticBuffer(recordCount, fields.get(), get_Connection(), 0));
    for (uint32_t i = 0; i < recordCount; ++i)
        buffer->ReceiveOne(*packet);
    // The members are set only after every row has been read. If a read throws before this, the
    // cursor has no buffer from this result and none of its half-read fields.
    mFields = fields;
    mRecordCount = recordCount;
    mRecordBuffer = buffer;
    mRecordBuffer->First();
}

ZC_Cursor_Server::ZC_Cursor_Server(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database)
    : ZC_Cursor_imp(id, std::move(connection), database)
{
}

ZC_Cursor_Server::~ZC_Cursor_Server()
{
    // Runs before the base destructor, while the id, the connection and the field list are still
    // there to be used.
    const smart_ptr<I_Connection> connection = get_Connection();
    ClientStubRegistry* registry = connection ? GetClientStubRegistry(*connection) : nullptr;
    if (registry && mFields)
        for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
        {
            // Field positions count from 1. A field without a connectable part or with remote id 0
            // has no entry of its own to erase.
            auto* field = static_cast<I_Connectable*>(mFields->get_ItemAt(i)->QueryInterface(IID_I_Connectable));
            if (field && field->get_RemoteID() != 0)
                registry->Erase(field->get_RemoteID(), field);
        }
    try
    {
        // The cast picks the stub part, whose id names the server's cursor. The catch is needed
        // because an exception that left a destructor would end the program.
        ReleaseServerObject(*static_cast<ZC_Gen_Cursor*>(this));
    }
    catch (...)
    {
        // The server's cursor goes with the connection when the release cannot.
    }
}

const INTERFACE_ITEM* ZC_Cursor_Server::GetInterfaceTable() const
{
    const auto* stubPart = static_cast<const I_Connectable*>(static_cast<const ZC_Gen_Cursor*>(this));
    static const INTERFACE_ITEM rows[] = {
        {IID_I_Connectable, OffsetOfPart(this, stubPart)},
        {IID_I_Cursor, OffsetOf<I_Cursor>(this)},
        {0, 0}};
    return rows;
}

bool ZC_Cursor_Server::put_Position(uint32_t position)
{
    if (!ZC_Gen_Cursor::put_Position(position))
        return false;
    // Reached only when the server has accepted the position; without a buffer the answer is still
    // false.
    return mRecordBuffer && mRecordBuffer->put_Position(position);
}

smart_ptr<I_Cursor> Cursor_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database,
                                          ECursorLocation location, I_PacketRcv* packet)
{
    if (location == kCursorLocation_Client)
    {
        // The smart pointer owns the cursor from the start, so a throw while the result is read
        // destroys it. A null packet is refused by HandleResultSet.
        smart_ptr<ZC_Cursor_Client> cursor(new ZC_Cursor_Client(id, std::move(connection), database));
        cursor->HandleResultSet(packet);
        return smart_ptr<I_Cursor>(cursor.get());
    }
    smart_ptr<ZC_Cursor_Server> cursor(new ZC_Cursor_Server(id, std::move(connection), database));
    // The qualified name selects the table part's version without a packet, which fetches the
    // structure itself; `packet` is not used on this path.
    cursor->ZC_Table_imp::HandleResultSet();
    return smart_ptr<I_Cursor>(cursor.get());
}

} // namespace zsql
} // namespace qmx
