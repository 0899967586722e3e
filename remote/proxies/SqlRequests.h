// What the SQL database proxy and the SQL connection proxy send and read alike.
//
// The arguments of SqlSelect and SqlQuery, in order: String text, i16 cursor
// location, i16 lock type, i16 direction, the values (PutArrayOfValues).
//
// The start of a query answer after its check: i32 kind, u16 query flags, then by
// kind 1 a cursor answer (read by the caller), 2 a bool, 3 a u32, 4 a String, any
// other kind nothing. From packet version 0x352 on, a bool follows that says
// whether a date/time format comes next; what the format changes is the caller's.
#pragma once

#include <cstdint>
#include <functional>

#include "base/errors/QueryResult.h"
#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Packet.h"

namespace qmx
{
namespace zsql
{

// The first packet version whose query answers may carry a date/time format.
constexpr uint16_t kQueryWithFormatVersion = 0x352;

void PutQuery(I_PacketSnd& request, const String& query, ECursorLocation location, ELockType lock,
              ECursorDirection direction, const ValueList* values);

// The version a query request is stamped with: 0x352 when the connection speaks
// it, else 0x300.
uint16_t QueryRequestVersion(const I_Connection* connection);

// Reads the kind, the flags and the kind's value into a new result; a cursor
// answer is read by `readCursor`. Read failures pass on (xConnectionError 0x82515).
smart_ptr<QueryResult> ReadQueryValue(I_PacketRcv& answer, const std::function<smart_ptr<I_Cursor>()>& readCursor);

} // namespace zsql
} // namespace qmx
