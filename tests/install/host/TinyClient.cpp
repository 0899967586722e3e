// A host of the client library built against an installed Zelkova through
// pkg-config's zelkova-client: it starts the client, makes a connection without
// opening it (no server is needed) and asks the SQL database of no connection. It
// prints
//     connection: localhost:15432 user, not connected
//     no connection: ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION
// and ends with status 1 on any other outcome. The port is the default argument of
// the installed declaration, which the library's own code is compiled with.
#include <cstdio>

#include "base/errors/ErrorCodes.h"
#include "base/text/Converters.h"
#include "remote/core/ZelkovaClient.h"

int main()
{
    if (qmx::ZelkovaInitC(1u << 20) == 0)
        return 1;
    int status = 1;
    try
    {
        const qmx::smart_ptr<qmx::I_Connection> connection =
            qmx::CreateConnection(qmx::String("localhost"), qmx::String("user"), qmx::String("secret"), "UTF-8");
        qmx::StFromUTF16 host(connection->get_HostName(), "UTF-8");
        qmx::StFromUTF16 user(connection->get_UserName(), "UTF-8");
        std::printf("connection: %s:%u %s, %s\n", host.c_str(), unsigned(connection->get_Port()), user.c_str(),
                    connection->get_IsConnected() ? "connected" : "not connected");
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(nullptr);
    }
    catch (const qmx::xException& error)
    {
        if (error.get_ErrorCode() == qmx::ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION)
        {
            std::printf("no connection: ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION\n");
            status = 0;
        }
    }
    qmx::ZelkovaShutDownC();
    return status;
}
