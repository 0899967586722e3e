// A field's own settings: the storage encoding and collation set through its
// I_Localizable after it was made, and its default value. Every column of a result
// reads and orders as that field, and a record inserted without the field takes the
// same default, also after the database is opened again.
#include <string>

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr auto kNumericCollation = qmx::UColAttribute(7);
constexpr auto kOn = qmx::UColAttributeValue(17);

class FieldOwnSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPath = mFolder.path() + "/settings.db";
        mDatabase = CreateShopDatabase(qmx::kStorage_Disk, mPath);
    }
    void TearDown() override
    {
        if (mDatabase)
            Close(*mDatabase);
    }

    qmx::I_Localizable& Settings(const char* table, const char* field)
    {
        mField = mDatabase->get_BaseDatabase()->get_Table(Text(table))->get_Field(Text(field));
        return *static_cast<qmx::I_Localizable*>(mField->QueryInterface(qmx::IID_I_Localizable));
    }

    void Reopen()
    {
        mField = nullptr;
        Close(*mDatabase);
        mDatabase = nullptr;
        mDatabase = OpenShopDatabase(mPath);
    }

    // The first column of every row, joined by ' '.
    std::string Column(const std::string& sql)
    {
        const Rows rows = Select(*mDatabase, sql);
        std::string line;
        for (const auto& row : rows.rows)
            line += (line.empty() ? "" : " ") + Utf8(row[0]->get_String(-1));
        return line;
    }

    ScratchFolder mFolder;
    std::string mPath;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> mDatabase;
    qmx::smart_ptr<qmx::I_Field> mField;
};

TEST_F(FieldOwnSettingsTest, AColumnInItsOwnEncodingReadsAsItsTextInEveryResultAndAfterReopening)
{
    for (const char* type : {"VARCHAR(20)", "STRING(20)"})
    {
        SCOPED_TRACE(type);
        Execute(*mDatabase, std::string("CREATE TABLE t (s ") + type + ")");
        Settings("t", "s").put_StorageEncoding("UTF-8");
        Execute(*mDatabase, "INSERT INTO t (s) VALUES ('h\xC3\xA9llo')");
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_EQ("h\xC3\xA9llo", Column("SELECT s FROM t"));
            EXPECT_EQ("h\xC3\xA9llo", Column("SELECT s FROM t WHERE s IS NOT NULL ORDER BY s"));
            EXPECT_EQ("h\xC3\xA9llo!", Column("SELECT s || '!' FROM t"));
            Reopen();
        }
        EXPECT_EQ("UTF-8", Utf8(Settings("t", "s").get_StorageEncoding()));
        Execute(*mDatabase, "DROP TABLE t");
    }
}

TEST_F(FieldOwnSettingsTest, AColumnWithItsOwnCollationSortsAndComparesByIt)
{
    Execute(*mDatabase, "CREATE TABLE t (s VARCHAR(20))");
    Settings("t", "s").put_CollationAttribute(kNumericCollation, kOn);
    for (const char* text : {"a10", "a9", "a100"})
        Execute(*mDatabase, std::string("INSERT INTO t (s) VALUES ('") + text + "')");
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ("a9 a10 a100", Column("SELECT s FROM t ORDER BY s"));
        EXPECT_EQ("a100", Column("SELECT s FROM t WHERE s > 'a20'"));
        Reopen();
    }
}

TEST_F(FieldOwnSettingsTest, DefaultsReadBackExactlyAfterReopening)
{
    // Shortest round-trip texts of numbers the display form (six digits) cannot hold,
    // NULL defaults of types whose stored default is a number, and a text longer than
    // the catalogue's short value column.
    const std::string longText(600, 'x');
    Execute(*mDatabase, "CREATE TABLE t (k INTEGER, d DOUBLE DEFAULT -1.1276155308267944e+251, "
                        "f FLOAT DEFAULT 0.1, n DOUBLE DEFAULT NULL, dt DATETIME DEFAULT NULL, "
                        "da DATE DEFAULT NULL, s VARCHAR(900) DEFAULT '" + longText + "y')");
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Execute(*mDatabase, "INSERT INTO t (k) VALUES (" + std::to_string(round) + ")");
        const std::string where = " FROM t WHERE k = " + std::to_string(round);
        EXPECT_EQ("1", Column("SELECT COUNT(*)" + where + " AND d = -1.1276155308267944e+251"));
        EXPECT_EQ("1", Column("SELECT COUNT(*)" + where + " AND f = CAST(0.1 AS FLOAT)"));
        EXPECT_EQ("1", Column("SELECT COUNT(*)" + where +
                              " AND n IS NULL AND dt IS NULL AND da IS NULL"));
        EXPECT_EQ("1", Column("SELECT COUNT(*)" + where + " AND s = '" + longText + "y'"));
        Reopen();
    }
}

} // namespace
} // namespace test
} // namespace zk_host
