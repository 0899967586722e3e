/*
 * Writes the arguments of a query into a request and turns the start of the checked answer into a
 * QueryResult. The functions keep no state of their own: they work on the packet at its current
 * place, so the order of the puts and gets is the wire format and must match the server's.
 */
#include "remote/proxies/SqlRequests.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

namespace
{

// What the query answer's kind says follows.
enum AnswerKind : int32_t
{
    kAnswerCursor = 1,
    kAnswerBoolean = 2,
    kAnswerULong = 3,
    kAnswerString = 4
};

} // namespace

void PutQuery(I_PacketSnd& request, const String& query, ECursorLocation location, ELockType lock,
              ECursorDirection direction, const ValueList* values)
{
    request.put_StringParam(query);
    request.put_ShortParam(static_cast<int16_t>(location));
    request.put_ShortParam(static_cast<int16_t>(lock));
    request.put_ShortParam(static_cast<int16_t>(direction));
    PutArrayOfValues(request, values);
}

uint16_t QueryRequestVersion(const I_Connection* connection)
{
    // A connection that speaks more than 0x352 is still stamped 0x352, and a null one gets the
    // older version.
    return connection && GetConnectionProtocol(*connection) >= kQueryWithFormatVersion ? kQueryWithFormatVersion
                                                                                         : kStubRequestVersion;
}

smart_ptr<QueryResult> ReadQueryValue(I_PacketRcv& answer, const std::function<smart_ptr<I_Cursor>()>& readCursor)
{
    const int32_t kind = answer.get_LongParam();
    const auto flags = static_cast<EQueryFlags>(answer.get_UShortParam());
    smart_ptr<QueryResult> result(new QueryResult);
    result->SetFlags(flags);
    switch (kind)
    {
    case kAnswerCursor:
        // The cursor's bytes follow the flags directly, so the callback has to run here, before
        // anything else is read.
        result->put_AsCursor(readCursor());
        break;
    case kAnswerBoolean:
        result->put_AsBoolean(answer.get_BoolParam());
        break;
    case kAnswerULong:
        result->put_AsULong(answer.get_ULongParam());
        break;
    case kAnswerString:
    {
        String text;
        answer.get_StringParam(text);
        result->put_AsString(text);
        break;
    }
    // An unlisted kind is no error: the result goes back with its flags and no value.
    default:
        break;
    }
    return result;
}

} // namespace zsql
} // namespace qmx
