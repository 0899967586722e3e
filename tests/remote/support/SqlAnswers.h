// Scripted answers of an SQL database's server for the SQL-database, SQL-connection
// and cursor proxy tests: the attach of a proxy, cursor answers with a client-side
// result of u32 columns, and error answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"

namespace qmx
{
namespace test
{

using Rows = std::vector<std::vector<uint32_t>>;

// A proxy made by CreateSqlDatabase on the session's connection, whose attach the
// server answers with remote id `id`.
smart_ptr<zsql::ZC_SqlDatabase> AttachedSqlDatabase(StubSession& session, uint32_t id = 0x55);

// The result of a client-side cursor: u16 field count, u32 record count, one
// description without remote id per name (type 9, u32), then the rows, each value
// in the simple form.
Bytes ClientResult(const std::vector<std::string>& names, const Rows& rows);
// The answer to SqlSelect at location 1: true, then the result.
Bytes ClientCursorAnswer(const std::vector<std::string>& names, const Rows& rows);
// The answer to SqlSelect at another location: true and the cursor's id.
Bytes ServerCursorAnswer(uint32_t id);

using NamedCalls = std::vector<std::pair<const char*, std::function<void()>>>;
// Runs each call against an error answer (69, 0x42000, "syntax error"): each must
// throw the engine's class of that code (zsql::xSyntaxOrAccessSQLError) with that
// code and text and leave the code as the last
// client error; `unchanged` then checks what the failed call must not have touched.
void ExpectEachRaisesTheServersError(StubSession& session, const NamedCalls& calls,
                                     const std::function<void()>& unchanged);

// The cursor location, lock type and direction as the proxies take them.
zsql::ECursorLocation Location(int32_t location);
zsql::ELockType Lock(int32_t lock);
zsql::ECursorDirection Direction(int32_t direction);

} // namespace test
} // namespace qmx
