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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"
#include "examples/host/ShopJob.h"

namespace
{

void ListFolder(const char* folder)
{
    std::printf("\nclosed; the folder holds:");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::printf(" %s", entry.path().filename().c_str());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    std::printf("zelkova host example\n");
    bool same = false;
    try
    {
        const zk_host::ShopSize size = zk_host::SizeFromArguments(argc, argv);
        zk_host::StartEngine(ZK_COMPONENTS_DIR);
        char pattern[] = "/tmp/zk_host_example_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
        {
            std::perror("mkdtemp");
            return 1;
        }
        const std::string path = std::string(folder) + "/shop.db";
        std::printf("database: %s\n", path.c_str());
        std::string answers;
        std::string before;
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
                zk_host::CreateShopDatabase(qmx::kStorage_Disk, path);
            zk_host::LoadShop(*database, size);
            answers = zk_host::AskShop(*database, size);
            answers += zk_host::ChangeShop(*database, size);
            before = zk_host::AskShop(*database, size);
            database->get_BaseDatabase()->Close();
        }
        ListFolder(folder);
        std::printf("\nopened again from the files\n");
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::OpenShopDatabase(path);
            const std::string after = zk_host::AskShop(*database, size);
            same = after == before;
            answers += before + after;
            database->get_BaseDatabase()->Close();
        }
        std::filesystem::remove_all(folder);
        zk_host::StopEngine();
        zk_host::WriteAnswers(argc, argv, answers);
    }
    catch (const qmx::xException& error)
    {
        std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), zk_host::Utf8(error.get_ErrorString()).c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::printf("error: %s\n", error.what());
        return 1;
    }
    std::printf("\nanswers after reopening: %s\ndone in %.1f s\n", same ? "the same" : "DIFFERENT",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return same ? 0 : 1;
}
