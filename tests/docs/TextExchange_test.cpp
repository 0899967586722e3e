// The ZSQL reference's text export and import: the host code it shows is the block
// between the two "exchange" marks below, and the file it shows is what that code
// writes; the records read back are those written, and the kinds without an exporter
// or importer are refused.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"

namespace zk_host
{
namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the first block of the document opened by `opening`, up to its closing fence.
std::string Block(const std::string& document, const std::string& opening)
{
    const size_t start = document.find(opening + "\n");
    if (start == std::string::npos)
        return "(no block " + opening + ")";
    const size_t body = start + opening.size() + 1;
    return document.substr(body, document.find("\n```\n", body) + 1 - body);
}

// [exchange]
void ExportAndImport(qmx::zsql::I_SqlDatabase& database, const std::string& file)
{
    const qmx::smart_ptr<qmx::PropertyContainer> settings(new qmx::PropertyContainer());
    const auto text = [&settings](const char* name, const char* value) {
        qmx::smart_ptr<qmx::I_Property> property(qmx::CreateProperty(qmx::kPropertyString, qmx::String(name)));
        property->put_String(qmx::String(value));
        settings->Add(property);
    };
    text("FieldDelimiter", ";");
    text("RecordDelimiter", "\n");
    text("Encoding", "UTF-8");
    qmx::smart_ptr<qmx::I_Property> header(qmx::CreateProperty(qmx::kPropertyBoolean, qmx::String("HasColumnHeader")));
    header->put_Boolean(true);
    settings->Add(header);

    const qmx::smart_ptr<qmx::I_Database> base = database.get_BaseDatabase();
    const qmx::smart_ptr<qmx::I_Location> location(qmx::CreateDiskLocation(file.c_str()));
    const int kDelimitedText = 0; // the kind of the text exporter and importer
    base->get_Table(qmx::String("fruit"))->Export(kDelimitedText, location, settings);
    base->get_Table(qmx::String("basket"))->Import(kDelimitedText, location, settings, 0);
}
// [exchange]

class TextExchange : public ::testing::Test
{
protected:
    void SetUp() override { StartEngine(ZK_COMPONENTS_DIR); }
    void TearDown() override { StopEngine(); }
};

TEST_F(TextExchange, TheReferenceShowsTheCodeAndTheFileItWrites)
{
    const std::string reference = ReadFile(std::string(ZK_SOURCE_DIR) + "/docs/ZSQL.md");
    const std::string source = ReadFile(std::string(ZK_SOURCE_DIR) + "/tests/docs/TextExchange_test.cpp");
    const std::string mark = "// [exchange]\n";
    const size_t begin = source.find(mark) + mark.size();
    EXPECT_EQ(source.substr(begin, source.find(mark, begin) - begin), Block(reference, "```cpp"));

    char pattern[] = "/tmp/zk_text_exchange_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_RAM, folder + "/x.db");
        Execute(*database, "CREATE TABLE fruit (name VARCHAR(10), kilos DOUBLE)");
        Execute(*database, "CREATE TABLE basket (name VARCHAR(10), kilos DOUBLE)");
        Execute(*database, "INSERT INTO fruit (name, kilos) VALUES ('apple', 2.5)");
        Execute(*database, "INSERT INTO fruit (name, kilos) VALUES ('pear', 1)");
        try
        {
            ExportAndImport(*database, folder + "/fruit.txt");
        }
        catch (const qmx::xException& error)
        {
            ADD_FAILURE() << "error 0x" << std::hex << error.get_ErrorCode() << ": " << Utf8(error.get_ErrorString());
        }
        // A UTF-8 file begins with its byte-order mark, which the reference tells of.
        EXPECT_EQ("\xEF\xBB\xBF" + Block(reference, "```text fruit.txt"), ReadFile(folder + "/fruit.txt"));
        EXPECT_EQ(FormatRows(Select(*database, "SELECT name, kilos FROM fruit")),
                  FormatRows(Select(*database, "SELECT name, kilos FROM basket")));
        // Fixed-width text and DBF have no exporter or importer.
        for (uint32_t kind : {1u, 2u})
        {
            SCOPED_TRACE("kind " + std::to_string(kind));
            const qmx::smart_ptr<qmx::I_Table> fruit = database->get_BaseDatabase()->get_Table(qmx::String("fruit"));
            // Each export makes its file before it looks at the kind: one file each.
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
        }
        database->get_BaseDatabase()->Close();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zk_host
