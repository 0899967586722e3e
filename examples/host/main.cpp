// Example host: the main job of an embedded database. It starts the engine, creates
// a disk database in a temporary folder, defines two tables linked by a foreign
// key, loads 100,000 customers through one prepared INSERT with bound values and
// their orders, queries them, changes a subset, closes the database, opens it again
// from its files and asks the same questions, printing every answer as a small
// table. It ends with status 1 when an answer after reopening differs from the one
// before, or on any error.
//
//   zk_host_example [--rows N] [--answers FILE]
//
// --rows loads N customers (at least 3,000) instead; --answers writes every answer
// to FILE, for a comparison with the same job run through a server.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/LocalEngine.h"
#include "examples/host/ShopJob.h"

int main(int argc, char** argv)
{
    std::string folder;
    std::string path;
    zk_host::ShopHost host;
    host.title = "zelkova host example";
    host.again = "reopening";
    host.start = [&]
    {
        zk_host::StartEngine(ZK_COMPONENTS_DIR);
        char pattern[] = "/tmp/zk_host_example_XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        path = folder + "/shop.db";
        std::printf("database: %s\n", path.c_str());
    };
    host.open = [&](bool again)
    {
        return again ? zk_host::OpenShopDatabase(path) : zk_host::CreateShopDatabase(qmx::kStorage_Disk, path);
    };
    host.close = [](qmx::zsql::I_SqlDatabase& database) { database.get_BaseDatabase()->Close(); };
    host.between = [&]
    {
        std::printf("\nclosed; the folder holds:");
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::printf(" %s", entry.path().filename().c_str());
        std::printf("\n\nopened again from the files\n");
    };
    host.stop = [&]
    {
        std::filesystem::remove_all(folder);
        zk_host::StopEngine();
    };
    return zk_host::RunShopJob(argc, argv, host);
}
