// Bad input from a host gets a clear error and loses nothing: a syntax error, a
// key that is taken, a table or column that does not exist, a bound value that
// does not convert. After each, the table is what it was and the next statement
// runs.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "base/errors/ErrorCodes.h"
#include "base/errors/ZsqlInterfaces.h"
#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

// The loaded keys run from 1 to this number without gaps, so kRows + 1 (201) is the first free
// key. The tests rely on keys 3, 7, 8 and 9 being taken, so a smaller value must still cover them.
constexpr int32_t kRows = 200;
constexpr uint32_t kErrSqlParser = 0x71000;       // ERR_SQL_PARSER_ERROR
constexpr uint32_t kErrUniqueViolation = 0x23503; // ERR_CONSTRAINT_UNIQUE_VIOLATION
constexpr uint32_t kErrTableNotFound = 0x70503;   // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrIdentifierNotFound = 0x51500; // ERR_DATABASE_IDENTIFIER_NOT_FOUND
constexpr uint32_t kErrDateNotMatchFormat = 0x62501; // ERR_DATE_VALUE_NOT_MATCH_FORMAT

// Each test gets a fresh fixture, hence its own folder, database and model. A test makes
// statements fail on purpose and then compares the stored table with the model, which tells a
// clean refusal from one that left something behind.
class HostErrorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDatabase = CreateShopDatabase(qmx::kStorage_Disk, mFolder.path() + "/shop.db");
        CreateShopTables(*mDatabase);
        LoadCustomers(*mDatabase, 1, kRows);
        // The model must cover the same key range as the load above, since the two are compared
        // row for row.
        mModel = ModelOfRows(1, kRows);
    }

    void TearDown() override { Close(*mDatabase); }

    // The whole table, and each row found again through the key's index.
    void ExpectTableUnchanged()
    {
        // The full read catches a row that was added, lost or changed. Sorting by id lines the
        // result up with the ascending model.
        ExpectCustomers(SelectCustomers(*mDatabase, "ORDER BY id"), Ascending(mModel));
        // Looks up the first, middle and last key (1, 100 and 200) by equality. This would show a
        // key lookup that no longer agrees with the rows, which the full read alone might miss.
        for (int32_t key : {1, kRows / 2, kRows})
            ExpectCustomers(SelectCustomers(*mDatabase, "WHERE id = ?", &Values().Long(key)), {mModel.at(key)});
    }

    // Declared before the database because members are destroyed in reverse order: the database
    // handle is released while the folder object still exists.
    ScratchFolder mFolder;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> mDatabase;
    // The rows the customer table should hold, by key. A test that adds a row on purpose must add
    // it here too before it calls ExpectTableUnchanged.
    Model mModel;
};

TEST_F(HostErrorsTest, ASyntaxErrorNamesThePositionAndTheNextStatementRuns)
{
    // FailureOf hands the thrown error back as a value, so the test can go on with the same open
    // database. A statement that was wrongly accepted would leave the code at 0 and fail the
    // comparison below.
    const Failure failure = FailureOf([&] { Select(*mDatabase, "SELECT id FROM customer WHERE id = = 3"); });
    EXPECT_EQ(kErrSqlParser, failure.code);
    EXPECT_NE(std::string::npos, failure.params[0].find("line 1:")) << failure.params[0];
    EXPECT_NE(std::string::npos, failure.params[0].find("=")) << failure.params[0];

    const Failure typo = FailureOf([&] { Execute(*mDatabase, "UPDTE customer SET balance = 0"); });
    EXPECT_EQ(kErrSqlParser, typo.code);
    EXPECT_NE(std::string::npos, typo.params[0].find("line 1:1")) << typo.params[0];

    // These reads are also the proof that the connection still runs statements after two parser
    // errors.
    ExpectTableUnchanged();
}

TEST_F(HostErrorsTest, ATakenKeyIsRefusedWithItsValueAndLeavesTheTableAsItWas)
{
    // Starts as the row for the free key 201 and then takes key 7. The other cells stay valid, so
    // the taken key is the one reason to refuse the row, and the unusual name lets the test search
    // for it afterwards.
    Customer twin = CustomerRow(kRows + 1);
    twin.id = 7;
    twin.name = "twin of seven";
    const Failure insert = FailureOf(
        [&]
        {
            // The values are chained in the order of the statement's parameters: id, name,
            // balance, since, active. The temporary Values object lives until the whole call has
            // ended, so passing its address is fine here.
            Execute(*mDatabase, kInsertCustomer,
                    &Values().Long(twin.id).Text(twin.name).Double(twin.balance).Date(twin.year, twin.month, twin.day)
                         .Boolean(twin.active));
        });
    EXPECT_EQ(kErrUniqueViolation, insert.code);
    EXPECT_EQ("customer", insert.params[0]);
    EXPECT_EQ("7", insert.params[2]) << "the value refused";
    // No partial row: nothing holds the refused row's name.
    EXPECT_EQ(0u, Select(*mDatabase, "SELECT id FROM customer WHERE name = ?", &Values().Text(twin.name)).size());

    // Both 8 and 9 lie within the loaded keys, so the change would make two rows share key 9. The
    // error reports the new value, 9, and not the key of the row being changed.
    const Failure update = FailureOf([&] { Execute(*mDatabase, "UPDATE customer SET id = 9 WHERE id = 8"); });
    EXPECT_EQ(kErrUniqueViolation, update.code);
    EXPECT_EQ("9", update.params[2]);
    // Row 8 must still be found under its old key with its old cells, and row 9 must be untouched.
    ExpectTableUnchanged();

    // The key stays usable: a free value goes in.
    LoadCustomers(*mDatabase, kRows + 1, kRows + 1);
    // Without this entry the comparison would report row 201 as unexpected.
    mModel.emplace(kRows + 1, CustomerRow(kRows + 1));
    ExpectTableUnchanged();
}

TEST_F(HostErrorsTest, AMissingTableOrColumnIsNamed)
{
    // Each statement has a single unknown name. A missing column is tried in the select list, in
    // WHERE and in SET, because the name has to be caught wherever it stands.
    const struct
    {
        const char* sql;
        uint32_t code;
        const char* name;
    } cases[] = {
        {"SELECT id FROM client WHERE id = 1", kErrTableNotFound, "client"},
        {"INSERT INTO client (id) VALUES (1)", kErrTableNotFound, "client"},
        {"SELECT id, phone FROM customer", kErrIdentifierNotFound, "phone"},
        {"SELECT id FROM customer WHERE phone = 1", kErrIdentifierNotFound, "phone"},
        {"UPDATE customer SET phone = 1", kErrIdentifierNotFound, "phone"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sql);
        // Execute runs the SELECT cases too. Their rows do not matter, since each statement is
        // expected to fail.
        const Failure failure = FailureOf([&] { Execute(*mDatabase, c.sql); });
        EXPECT_EQ(c.code, failure.code);
        EXPECT_EQ(c.name, failure.params[0]);
    }
    ExpectTableUnchanged();
}

// The text a host prints keeps the message of the code and adds what the error is
// about.
TEST_F(HostErrorsTest, EachMistakeIsToldWithWhatItIsAbout)
{
    // The id column has no default, so an INSERT that leaves it out must fail. The table also has
    // to exist for the later cases that drop an unknown index or constraint, or create a table
    // under the same name.
    Execute(*mDatabase, "CREATE TABLE note (id LONG NOT NULL, body VARCHAR(20))");
    Execute(*mDatabase, "CREATE TABLE tag (code VARCHAR(10) UNIQUE)");
    // Takes the value that a case below tries to insert a second time.
    Execute(*mDatabase, "INSERT INTO tag (code) VALUES ('red')");
    // Positions in the parser messages count from 1 and point at the token the parser could not
    // accept, which may come after the mistake. In "SELEC * FROM customer" the misspelt word fills
    // columns 1 to 5, and the error names the * at column 7.
    const struct
    {
        const char* mistake;
        // Stored here and called later in the loop, in table order and on the same database. A
        // case must therefore leave nothing behind that changes the outcome of a later one.
        std::function<void()> action;
        uint32_t code;
        std::vector<std::string> told; // each is in the message
    } cases[] = {
        {"a missing table", [&] { Select(*mDatabase, "SELECT id FROM client"); }, qmx::ERR_TABLE_NOT_FOUND,
         {"Table: not found (client)"}},
        {"a misspelt keyword", [&] { Select(*mDatabase, "SELEC * FROM customer"); }, qmx::ERR_SQL_PARSER_ERROR,
         {"SQL: parser error (line 1:7: unexpected token: *)"}},
        {"a missing table name", [&] { Select(*mDatabase, "SELECT * FROM WHERE id = 1"); }, qmx::ERR_SQL_PARSER_ERROR,
         {"SQL: parser error (line 1:15: unexpected token: WHERE)"}},
        {"a reserved word as a name", [&] { Execute(*mDatabase, "CREATE TABLE spot (x LONG)"); },
         qmx::ERR_SQL_PARSER_ERROR, {"SQL: parser error (line 1:20: unexpected token: x)"}},
        {"a text that is not closed", [&] { Select(*mDatabase, "SELECT id FROM customer WHERE name = 'Ann"); },
         qmx::ERR_SQL_PARSER_ERROR, {"SQL: parser error (a quoted text or name is not closed)"}},
        {"a NULL for a NOT NULL column", [&] { Execute(*mDatabase, "INSERT INTO note (body) VALUES ('b')"); },
         qmx::ERR_CONSTRAINT_NOT_NULL_VIOLATION, {"Constraint: not null violation (field id of table note)"}},
        {"fewer bound values than parameters",
         [&] { Select(*mDatabase, "SELECT id FROM customer WHERE id = ? OR id = ?", &Values().Long(1)); },
         qmx::ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION,
         {"Clause does not match the dynamic parameters (the text has parameter 2, 1 values are bound)"}},
        {"a value a UNIQUE column holds", [&] { Execute(*mDatabase, "INSERT INTO tag (code) VALUES ('red')"); },
         qmx::ERR_CONSTRAINT_UNIQUE_VIOLATION,
         {"Constraint: unique violation (table tag, constraint U_tag_code, value red)"}},
        {"AUTO_INCREMENT on a type that cannot hold it",
         [&] { Execute(*mDatabase, "CREATE TABLE counter (id LONG AUTO_INCREMENT)"); }, qmx::ERR_FIELD_WRONG_TYPE,
         {"Field \"id\" cannot have type LONG (AUTO_INCREMENT takes ULONG only)"}},
        {"a column of a type no field takes", [&] { Execute(*mDatabase, "CREATE TABLE price (amount DECIMAL(8, 2))"); },
         qmx::ERR_FIELD_WRONG_TYPE, {"Field \"amount\" cannot have type 15 (DECIMAL, which no field takes)"}},
        {"a procedure that is not there", [&] { Execute(*mDatabase, "CALL restock(1)"); }, qmx::ERR_SP_NOT_FOUND,
         {"Stored procedure: not found (restock)"}},
        {"dropping a function that is not there", [&] { Execute(*mDatabase, "DROP FUNCTION discount"); },
         qmx::ERR_SP_NOT_FOUND, {"Stored procedure: not found (discount)"}},
        {"dropping a view that is not there", [&] { Execute(*mDatabase, "DROP VIEW best_customers"); },
         qmx::ERR_VIEW_NOT_FOUND, {"View: not found (best_customers)"}},
        {"dropping a trigger that is not there", [&] { Execute(*mDatabase, "DROP TRIGGER audit_note"); },
         qmx::ERR_TRIGGER_NOT_FOUND, {"Trigger: not found (audit_note)"}},
        {"a unit word a date function does not know",
         [&] { Select(*mDatabase, "SELECT dateadd('12/31/2025', 'Day', 1)"); }, qmx::ERR_METHOD_WRONG_PARAM_VALUE,
         {"Method: wrong parameter value (dateadd, 2)"}},
        {"dropping an index that is not there", [&] { Execute(*mDatabase, "DROP INDEX by_body ON note"); },
         qmx::ERR_INDEX_NOT_FOUND, {"Index: not found (by_body)"}},
        {"dropping a constraint that is not there",
         [&] { Execute(*mDatabase, "ALTER TABLE note DROP CONSTRAINT body_unique"); }, qmx::ERR_CONSTRAINT_BAD_NAME,
         {"Constraint: bad name (table note, constraint body_unique)"}},
        {"a table name that is taken", [&] { Execute(*mDatabase, "CREATE TABLE note (id LONG)"); },
         qmx::ERR_TABLE_NAME_NOT_UNIQUE, {"Table: name not unique (note)"}},
        {"a database that is not open", [&] { Execute(*mDatabase, "USE archive"); }, qmx::ERR_DB_NOT_FOUND,
         {"Database: not found (archive)"}},
        {"a statement on a closed database",
         [&]
         {
             // Uses a second file in the folder, so the fixture's own database stays open for the
             // remaining cases.
             const auto closed = CreateShopDatabase(qmx::kStorage_Disk, mFolder.path() + "/closed.db");
             CreateShopTables(*closed);
             Close(*closed);
             // The table was created, yet the code is the one for a missing table. The added words
             // "the database is not open" tell the two situations apart.
             Select(*closed, "SELECT id FROM customer");
         },
         qmx::ERR_TABLE_NOT_FOUND, {"Table: not found (customer; the database is not open)"}},
        {"a database in a folder that is not there",
         [&] { CreateShopDatabase(qmx::kStorage_Disk, mFolder.path() + "/absent/shop.db"); }, ENOENT,
         {"No such file or directory", mFolder.path() + "/absent/shop.db"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mistake);
        const Failure failure = FailureOf(c.action);
        EXPECT_EQ(c.code, failure.code);
        // Looks for fragments instead of the whole message, because some messages contain the
        // folder's path. The missing folder case checks the system's text and the path separately.
        for (const std::string& told : c.told)
            EXPECT_NE(std::string::npos, failure.message.find(told)) << failure.message << " does not say " << told;
    }
    ExpectTableUnchanged();
}

// A batch gives one list per parameter, each with that parameter's value for every
// row; lists of different lengths are refused before any row runs.
TEST_F(HostErrorsTest, ABatchWhoseListsDifferInLengthRunsNothing)
{
    Execute(*mDatabase, "CREATE TABLE note (id LONG, body VARCHAR(20))");
    // Three ids against two bodies: the first two rows would be complete, and the third would lack
    // its body.
    Values ids;
    ids.Long(1).Long(2).Long(3);
    Values bodies;
    bodies.Text("one").Text("two");
    const qmx::smart_ptr<qmx::zsql::ValueLists> columns(new qmx::zsql::ValueLists(2, true));
    // The order of the lists is the order of the question marks: ids for the first, bodies for the
    // second.
    columns->AddItem(ids.get());
    columns->AddItem(bodies.get());
    const auto run = [&] { mDatabase->SqlExecute(Text("INSERT INTO note (id, body) VALUES (?, ?)"), columns); };

    const Failure failure = FailureOf(run);
    EXPECT_EQ(qmx::ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION, failure.code);
    EXPECT_NE(std::string::npos, failure.message.find("list 2 of the batch holds 2 values, list 1 holds 3"))
        << failure.message;
    // Rows 1 and 2 had all their values, so an empty table shows that the lengths are compared
    // before the first insert and not when a value runs out.
    EXPECT_EQ(0u, Select(*mDatabase, "SELECT id FROM note").size());

    // Appends to the list already added to the batch. The second run sees the third body without
    // the batch being built again.
    bodies.Text("three");
    // The return value is the number of rows inserted, one for each position in the lists.
    EXPECT_EQ(3u, mDatabase->SqlExecute(Text("INSERT INTO note (id, body) VALUES (?, ?)"), columns));
    const Rows rows = Select(*mDatabase, "SELECT id, body FROM note ORDER BY id");
    // An ASSERT, because the cell reads below need these rows to exist.
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("1", rows.text(0, 0));
    EXPECT_EQ("one", rows.text(0, 1));
    EXPECT_EQ("3", rows.text(2, 0));
    EXPECT_EQ("three", rows.text(2, 1));
}

TEST_F(HostErrorsTest, ABoundValueThatDoesNotConvertIsRefusedAndAddsNothing)
{
    // Key 201 is free and the other values suit their columns, so the text bound to the date
    // column is the only cause of failure.
    const Failure failure = FailureOf(
        [&]
        {
            Execute(*mDatabase, kInsertCustomer,
                    &Values().Long(kRows + 1).Text("late").Double(1).Text("not a date").Boolean(false));
        });
    EXPECT_EQ(kErrDateNotMatchFormat, failure.code);
    EXPECT_EQ("not a date", failure.params[0]);
    EXPECT_EQ("Date value does not match the date format: 'not a date' differs at character 1 from the form "
              "YYYY-MM-DD (column customer.since)",
              failure.message);
    ExpectTableUnchanged();

    // Row 3 exists, so the value really has to be converted. The first four characters fit the
    // form, and the slash at character 5 stands where a hyphen belongs.
    const Failure update = FailureOf(
        [&] { Execute(*mDatabase, "UPDATE customer SET since = ? WHERE id = 3", &Values().Text("2026/12/31")); });
    EXPECT_EQ(kErrDateNotMatchFormat, update.code);
    EXPECT_EQ("Date value does not match the date format: '2026/12/31' differs at character 5 from the form "
              "YYYY-MM-DD (column customer.since)",
              update.message);
    ExpectTableUnchanged();

    // This text fits the form YYYY-MM-DD, so it gets past the check of its shape. Month 13 and day
    // 45 are then refused with a different code.
    const Failure numbers = FailureOf(
        [&] { Execute(*mDatabase, "UPDATE customer SET since = ? WHERE id = 3", &Values().Text("2026-13-45")); });
    EXPECT_EQ(qmx::ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, numbers.code);
    EXPECT_EQ("Date value have wrong numbers: 2026-13-45 (column customer.since)", numbers.message);
    ExpectTableUnchanged();
}

} // namespace
} // namespace test
} // namespace zk_host
