/*
 * Turns each cursor operation but get_Error into one blocking request and answer through
 * CallRemote, which takes the command id and the error convention from the method's row. The
 * method itself supplies only the writer of its parameters and the reader of its result. Nothing
 * is cached here, so each remote getter asks the server again. On a no-throw row a failure looks
 * like an ordinary false, 0 or null.
 */
#include "remote/stubs/ZC_Gen_Cursor.h"

#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{
namespace zsql
{

using M = ZC_Gen_Cursor::Methods;

// The convention in a row decides what callers see: changing kNoThrow to kThrows lets failures out
// of the method without any change to its body.
const StubMethod M::kGetIsReadOnly{"get_IsReadOnly", 0xD37A5247, StubMethod::kNoThrow};
const StubMethod M::kCanInsert{"CanInsert", 0x81662155, StubMethod::kNoThrow};
const StubMethod M::kCanUpdate{"CanUpdate", 0xAFA041B7, StubMethod::kNoThrow};
const StubMethod M::kCanDelete{"CanDelete", 0x29E64FBA, StubMethod::kNoThrow};
const StubMethod M::kGetError{"get_Error", 0, StubMethod::kLocal};
const StubMethod M::kGetTable{"get_Table", 0x6E82A968, StubMethod::kNoThrow};
const StubMethod M::kPutTable{"put_Table", 0x2019DC70, StubMethod::kNoThrow};
const StubMethod M::kFirstRecordODBC{"FirstRecord_ODBC", 0xE84B3B99, StubMethod::kThrows};
const StubMethod M::kLastRecordODBC{"LastRecord_ODBC", 0xD3C4792F, StubMethod::kThrows};
const StubMethod M::kNextRecordODBC{"NextRecord_ODBC", 0x45E009C4, StubMethod::kThrows};
const StubMethod M::kPrevRecordODBC{"PrevRecord_ODBC", 0x1461C567, StubMethod::kThrows};
const StubMethod M::kPrepare{"Prepare", 0x71010293, StubMethod::kThrows};
const StubMethod M::kExecute{"Execute", 0x34AE164E, StubMethod::kThrows};
const StubMethod M::kGetPosition{"get_Position", 0x649A8028, StubMethod::kNoThrow};
const StubMethod M::kPutPosition{"put_Position", 0x81D1A4B5, StubMethod::kThrows};
const StubMethod M::kPutOwnsTable{"put_OwnsTable", 0x063F0905, StubMethod::kNoThrow};
const StubMethod M::kPutOwnsCursor{"put_OwnsCursor", 0xD0A5FC99, StubMethod::kNoThrow};
const StubMethod M::kDropRecord{"DropRecord", 0xEE6CFEB9, StubMethod::kThrows};
const StubMethod M::kReduceSelection{"ReduceSelection", 0x41E59869, StubMethod::kThrows};
const StubMethod M::kToArraySet{"ToArraySet", 0x3030C09C, StubMethod::kThrows};

// False may mean that the cursor is writable or that the call failed.
bool ZC_Gen_Cursor::get_IsReadOnly() const
{
    return CallRemote<bool>(*this, M::kGetIsReadOnly, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::CanInsert() const
{
    return CallRemote<bool>(*this, M::kCanInsert, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::CanUpdate() const
{
    return CallRemote<bool>(*this, M::kCanUpdate, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::CanDelete() const
{
    return CallRemote<bool>(*this, M::kCanDelete, NoParameters, ReadBool);
}

// Sends nothing, so the 0 tells nothing about how an earlier call went.
uint32_t ZC_Gen_Cursor::get_Error() const
{
    return 0;
}

// The factory is fetched and used inside the reader, within CallRemote's catch, so a table factory
// that is not installed gives null here and not an exception.
smart_ptr<I_Table> ZC_Gen_Cursor::get_Table() const
{
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetTable, NoParameters,
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, TableResult(), RefreshFailure::kKeepProxy); });
}

void ZC_Gen_Cursor::put_Table(smart_ptr<I_Table> table)
{
    // A table that is not a client proxy is refused while the request is written; the no-throw row
    // absorbs that refusal, and nothing is sent.
    CallRemoteNoResult(*this, M::kPutTable, IDParameter(table.get()));
}

// False is the server's own answer; a failure throws instead.
bool ZC_Gen_Cursor::FirstRecord_ODBC()
{
    return CallRemote<bool>(*this, M::kFirstRecordODBC, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::LastRecord_ODBC()
{
    return CallRemote<bool>(*this, M::kLastRecordODBC, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::NextRecord_ODBC()
{
    return CallRemote<bool>(*this, M::kNextRecordODBC, NoParameters, ReadBool);
}

bool ZC_Gen_Cursor::PrevRecord_ODBC()
{
    return CallRemote<bool>(*this, M::kPrevRecordODBC, NoParameters, ReadBool);
}

// The writer holds only a reference to the query, which is enough because the request is written
// before this call returns.
int32_t ZC_Gen_Cursor::Prepare(const String& query)
{
    return CallRemote<int32_t>(*this, M::kPrepare, StringParameter(query), ReadI32);
}

int32_t ZC_Gen_Cursor::Execute()
{
    return CallRemote<int32_t>(*this, M::kExecute, NoParameters, ReadI32);
}

uint32_t ZC_Gen_Cursor::get_Position() const
{
    return CallRemote<uint32_t>(*this, M::kGetPosition, NoParameters, ReadU32);
}

// Unlike get_Position this throws on failure, so false comes only from the server.
bool ZC_Gen_Cursor::put_Position(uint32_t position)
{
    return CallRemote<bool>(*this, M::kPutPosition, U32Parameter(position), ReadBool);
}

void ZC_Gen_Cursor::put_OwnsTable(smart_ptr<I_Table> table)
{
    CallRemoteNoResult(*this, M::kPutOwnsTable, IDParameter(table.get()));
}

void ZC_Gen_Cursor::put_OwnsCursor(smart_ptr<I_Cursor> cursor)
{
    CallRemoteNoResult(*this, M::kPutOwnsCursor, IDParameter(cursor.get()));
}

void ZC_Gen_Cursor::DropRecord()
{
    CallRemoteNoResult(*this, M::kDropRecord);
}

void ZC_Gen_Cursor::ReduceSelection(uint32_t first, uint32_t second)
{
    CallRemoteNoResult(*this, M::kReduceSelection,
                       [&](I_PacketSnd& request)
                       {
                           // The order is part of the wire form: both values are u32, so a swap
                           // would not show as a type error.
                           request.put_ULongParam(first);
                           request.put_ULongParam(second);
                       });
}

// Null means that the answer marked the set absent; a failure throws, so the two stay distinct.
smart_ptr<ArraySet> ZC_Gen_Cursor::ToArraySet()
{
    return CallRemote<smart_ptr<ArraySet>>(*this, M::kToArraySet, NoParameters, ReadArraySet);
}

} // namespace zsql
} // namespace qmx
