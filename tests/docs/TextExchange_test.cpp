// The ZSQL reference's text export and import: the kinds without an exporter or
// importer are refused, the export leaving the empty file it made. The reference's program (examples/exchange/exchange.cpp),
// the file it writes and the records it reads back are checked against an installed
// prefix by DocumentedPrograms_test.sh.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"

namespace zk_host
{
namespace
{

class TextExchange : public ::testing::Test
{
protected:
    void SetUp() override { StartEngine(ZK_COMPONENTS_DIR); }
    void TearDown() override { StopEngine(); }
};

TEST_F(TextExchange, FixedWidthTextAndDbfAreRefused)
{
    char pattern[] = "/tmp/zk_text_exchange_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_RAM, folder + "/x.db");
        Execute(*database, "CREATE TABLE fruit (name VARCHAR(10), kilos DOUBLE)");
        Execute(*database, "INSERT INTO fruit (name, kilos) VALUES ('apple', 2.5)");
        const qmx::smart_ptr<qmx::I_Table> fruit = database->get_BaseDatabase()->get_Table(qmx::String("fruit"));
        for (uint32_t kind : {1u, 2u})
        {
            SCOPED_TRACE("kind " + std::to_string(kind));
            // Each export makes its file before it looks for the exporter, and refuses a
            // file that exists: one file each.
            const std::string name = folder + "/other" + std::to_string(kind) + ".txt";
            const qmx::smart_ptr<qmx::I_Location> other(qmx::CreateDiskLocation(name.c_str()));
            try
            {
                fruit->Export(kind, other, nullptr);
                ADD_FAILURE() << "exported";
            }
            catch (const qmx::xException& error)
            {
                EXPECT_EQ(qmx::ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, error.get_ErrorCode());
            }
            try
            {
                fruit->Import(kind, other, nullptr, 0);
                ADD_FAILURE() << "imported";
            }
            catch (const qmx::xException& error)
            {
                EXPECT_EQ(qmx::ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, error.get_ErrorCode());
            }
            EXPECT_TRUE(std::filesystem::exists(name));
            EXPECT_EQ(0u, std::filesystem::file_size(name));
        }
        database->get_BaseDatabase()->Close();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zk_host
