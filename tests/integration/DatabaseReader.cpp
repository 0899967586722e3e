// The second process of the integration tests: opens a shop database that another
// process wrote and closed, runs one query and prints each row as its cells joined
// by '|', one row a line. Exit status 0 on success, 1 with the error on stderr.
//
//   zk_integration_reader <components folder> <database file> <query>
#include <cstdio>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"
#include "examples/host/Shop.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <components folder> <database file> <query>\n", argv[0]);
        return 1;
    }
    try
    {
        zk_host::StartEngine(argv[1]);
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::OpenShopDatabase(argv[2]);
            const zk_host::Rows rows = zk_host::Select(*database, argv[3]);
            for (size_t r = 0; r < rows.size(); ++r)
            {
                std::string line;
                for (size_t c = 0; c < rows.columns.size(); ++c)
                    line += (c == 0 ? "" : "|") + rows.text(r, c);
                std::printf("%s\n", line.c_str());
            }
            database->get_BaseDatabase()->Close();
        }
        zk_host::StopEngine();
        return 0;
    }
    catch (const qmx::xException& error)
    {
        std::fprintf(stderr, "error 0x%X: %s\n", unsigned(error.get_ErrorCode()),
                     zk_host::Utf8(error.get_ErrorString()).c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
