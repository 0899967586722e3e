// zk_engine_reference: the engine's own answers to the tables of EngineAgreement.h,
// from a process that runs the engine (a host of a server compares its answers with
// them; the engine and the client library never share a process). It prints one
// answer a line on its standard output:
//
//   zk_engine_reference --texts    the text conversions
//   zk_engine_reference --errors   the failing statements, on a new database in memory
//
// It ends with status 1, after a line "failed <why>", when it cannot give them.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"
#include "tests/examples/host/EngineAgreement.h"

namespace
{

std::vector<std::string> Answers(const std::string& table)
{
    if (table == "--texts")
        return zk_host_test::TextConversionLines();
    if (table == "--errors")
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
            zk_host::CreateShopDatabase(qmx::kStorage_RAM, "/tmp/zk_engine_reference.db");
        std::vector<std::string> lines = zk_host_test::FailingStatementLines(*database);
        database->get_BaseDatabase()->Close();
        return lines;
    }
    throw std::invalid_argument("usage: zk_engine_reference --texts | --errors");
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        zk_host::StartEngine(ZK_COMPONENTS_DIR);
        for (const std::string& line : Answers(argc == 2 ? argv[1] : ""))
            std::printf("%s\n", line.c_str());
        zk_host::StopEngine();
        return 0;
    }
    catch (const qmx::xException& e)
    {
        std::printf("failed error 0x%X: %s\n", e.get_ErrorCode(), zk_host::Utf8(e.get_ErrorString()).c_str());
    }
    catch (const std::exception& e)
    {
        std::printf("failed %s\n", e.what());
    }
    return 1;
}
