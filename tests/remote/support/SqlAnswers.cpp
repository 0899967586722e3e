/*
 * Prepares server answers for SQL proxy tests and checks how calls react to an error answer. An
 * answer is queued on the session's server before the client call that consumes it.
 */
#include "tests/remote/support/SqlAnswers.h"

#include <gtest/gtest.h>

#include "base/errors/EngineErrors.h"
#include "remote/connection/ProtocolVersion.h"

namespace qmx
{
namespace test
{

smart_ptr<zsql::ZC_SqlDatabase> AttachedSqlDatabase(StubSession& session, uint32_t id)
{
    // Queued first, as the attach happens during creation. The packet has no parameters; the id
    // travels in its header.
    session.server->QueueReply(ReplyWriter().Packet(79, 0x300, id));
    return smart_ptr<zsql::ZC_SqlDatabase>(
        static_cast<zsql::ZC_SqlDatabase*>(zsql::CreateSqlDatabase(session.connection.get())));
}

Bytes ClientResult(const std::vector<std::string>& names, const Rows& rows)
{
    ReplyWriter writer;
    writer.U16(static_cast<uint16_t>(names.size())).U32(static_cast<uint32_t>(rows.size()));
    uint16_t fieldID = 1;
    // The field order follows StructureReply without the leading remote id; field ids count up
    // from 1.
    for (const std::string& name : names)
        writer.Text8(name).U32(9).Bool(false).U32(0).Bool(false).Bool(false).Bool(false).U16(fieldID++).U64(4)
            .Bool(false).Raw(AbsentForm());
    // A value is present, not null, then the number: 7 becomes 01 00 00 00 00 07.
    for (const std::vector<uint32_t>& row : rows)
        for (uint32_t value : row)
            writer.Bool(true).Bool(false).U32(value);
    return writer.get_Bytes();
}

Bytes ClientCursorAnswer(const std::vector<std::string>& names, const Rows& rows)
{
    // Raw folds the whole result into one parameter, so the packet counts two whatever the rows.
    return ReplyWriter().Bool(true).Raw(ClientResult(names, rows)).Packet();
}

Bytes ServerCursorAnswer(uint32_t id)
{
    return ReplyWriter().Bool(true).U32(id).Packet();
}

void ExpectEachRaisesTheServersError(StubSession& session, const NamedCalls& calls,
                                     const std::function<void()>& unchanged)
{
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        // Clears the code left by the previous call, which would otherwise satisfy the check
        // below.
        SetLastClientError(0);
        session.server->QueueReply(ErrorReply(0x42000, "syntax error"));
        try
        {
            call.second();
            ADD_FAILURE() << "no exception";
        }
        catch (const zsql::xSyntaxOrAccessSQLError& error)
        {
            EXPECT_EQ(0x42000u, error.get_ErrorCode());
            EXPECT_EQ(String("syntax error"), error.get_ErrorString());
        }
        EXPECT_EQ(0x42000u, GetLastClientError());
        unchanged();
    }
}

zsql::ECursorLocation Location(int32_t location)
{
    return static_cast<zsql::ECursorLocation>(location);
}

zsql::ELockType Lock(int32_t lock)
{
    return static_cast<zsql::ELockType>(lock);
}

zsql::ECursorDirection Direction(int32_t direction)
{
    return static_cast<zsql::ECursorDirection>(direction);
}

} // namespace test
} // namespace qmx
