// Triggers from SQL text on a database on disk: row and statement triggers of
// tables fired by INSERT, UPDATE and DELETE with their NEW and OLD rows, INSTEAD OF
// triggers of views, the stored form read back and compiled on first firing, DROP
// and ALTER TRIGGER, and the refusals of CREATE TRIGGER.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/routines/Node_Trigger.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

using test::Utf8;

// What a refusal carried.
struct Refusal
{
    // Stays 0 when the statement runs without an xException, so an expected code other than 0 also
    // shows that the statement was refused.
    uint32_t code = 0;
    // The parameters of the error in their own order, at most three of them; see RefusalOf for
    // where the list ends.
    std::vector<std::string> params;
};

// Gives each test a new disk database with a table t to fire on and a table log to write to. The
// trigger bodies insert a tag and a number into log, so reading log back shows which triggers
// fired, in what order and with which row values.
class TriggerTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
        Execute("CREATE TABLE t (a LONG, b VARCHAR(20))");
        // k is wide enough for the literals of nearly 500 characters that the test of stored texts
        // logs through its triggers.
        Execute("CREATE TABLE log (k VARCHAR(600), v LONG)");
    }
    // Goes the way of SetUp backwards: the database is closed and let go before the base fixture
    // clears up.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // Makes a new database object on the same path each time, so Open(false) finds the file that
    // an earlier Open(true) created. The location has to be set before Create or Open, which work
    // on it.
    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("triggers").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    // Drops the old object and its memory state, so what a test sees afterwards was read from the
    // file. A trigger pointer fetched before this call belongs to the old database; fetch it again
    // by name.
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    // The text may hold several statements separated by semicolons, which run in order with an
    // empty list of values. An exception goes through to the caller and fails the test unless
    // RefusalOf catches it.
    void Execute(const std::string& text)
    {
        mDatabase->SqlExecute(String(text.c_str(), -1, "UTF-8"), smart_ptr<zsql::ValueList>());
    }
    // Runs the text and turns an xException into data that a test can compare. Any other exception
    // passes through. Statements of a batch that ran before the failing one are not undone here.
    Refusal RefusalOf(const std::string& text)
    {
        Refusal refusal;
        try
        {
            Execute(text);
        }
        catch (const xException& e)
        {
            refusal.code = e.get_ErrorCode();
            // Parameters count from 1. Reading stops at the first empty one, so {"tx", "AFTER"}
            // comes from two filled parameters followed by an empty third.
            for (uint32_t i = 1; i <= 3 && e.get_Param(i).length() > 0; ++i)
                refusal.params.push_back(Utf8(e.get_Param(i)));
        }
        return refusal;
    }
    uint32_t Code(const std::string& text) { return RefusalOf(text).code; }

    // The rows of log as "k v", in record order.
    std::vector<std::string> Log()
    {
        // The query has no ORDER BY on purpose of the expectations: they compare the order in
        // which the triggers wrote, not just the set of rows.
        std::vector<std::string> rows;
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String("SELECT k, v FROM log"), zsql::kCursorLocation_Server,
                                 zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
        // A null cursor gives an empty list instead of a crash, and FirstRecord must succeed
        // before the fields are read.
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            // Fields count from 1, so 2 is v. The null check comes before get_Long so that a NULL
            // shows up as a word and cannot be mistaken for a number.
            const smart_ptr<I_Value> v = cursor->get_Field(2)->get_Value();
            rows.push_back(Utf8(cursor->get_Field(1)->get_Value()->get_String(-1)) + " " +
                           (v->get_IsNull() ? std::string("NULL") : std::to_string(v->get_Long())));
        }
        return rows;
    }
    // The rows of a query, each as its values joined by spaces (NULL for a null).
    std::vector<std::string> Rows(const std::string& query)
    {
        std::vector<std::string> rows;
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(query.c_str(), -1, "UTF-8"), zsql::kCursorLocation_Server,
                                 zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                row += (i > 1 ? " " : "") + (value->get_IsNull() ? std::string("NULL") : Utf8(value->get_String(-1)));
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Gives null when there is no such trigger, which the tests use to show that a refused or
    // dropped trigger is gone. The name is found in either case, as "S" for s.
    smart_ptr<I_Trigger> Trigger(const char* name) const { return mDatabase->get_Trigger(String(name)); }
    // Reads counter 0 of the trigger, which counts runs of its body. The trigger must exist, as
    // the result of the lookup is used unchecked.
    uint64_t Runs(const char* name) const { return *Trigger(name)->get_Statistics()->get_Statistics(0); }

    // Replaced by each Open and null after TearDown.
    smart_ptr<zsql::SqlDatabase> mDatabase;
};

TEST_F(TriggerTest, RowTriggersSeeTheNewAndOldRowsOfEachChange)
{
    Execute("CREATE TRIGGER ti AFTER INSERT ON t FOR EACH ROW "
            "BEGIN INSERT INTO log (k, v) VALUES ('ins', NEW.a); END");
    // The body writes the aliases as O.a and n.A although they were declared as o and n, so
    // aliases and columns must match without regard to case. Its two inserts give two log rows for
    // one changed record.
    Execute("CREATE TRIGGER tu AFTER UPDATE ON t REFERENCING OLD AS o NEW AS n FOR EACH ROW "
            "BEGIN INSERT INTO log (k, v) VALUES ('old', O.a); INSERT INTO log (k, v) VALUES ('new', n.A); END");
    Execute("CREATE TRIGGER td BEFORE DELETE ON t FOR EACH ROW "
            "BEGIN INSERT INTO log (k, v) VALUES ('del', OLD.a); END");
    Execute("INSERT INTO t (a, b) VALUES (1, 'one'); INSERT INTO t (a, b) VALUES (2, 'two')");
    // WHERE picks the record with a = 2 by its old value; the trigger then logs OLD 2 and NEW 2 *
    // 10 = 20.
    Execute("UPDATE t SET a = a * 10 WHERE a = 2");
    Execute("DELETE FROM t WHERE a = 1");
    EXPECT_EQ((std::vector<std::string>{"ins 1", "ins 2", "old 2", "new 20", "del 1"}), Log());
    // Two single-record inserts give two runs, one for each row.
    EXPECT_EQ(2u, Runs("ti"));
}

// A row trigger of UPDATE sees, for each record, OLD as the record before the change
// and NEW as it is written: a column the UPDATE does not set is the record's own value
// in both. The cases go the table's ways to update many records (constant values for
// every record, values of each record's own below and above 36 records) and one
// record by its key; what the triggers log must be the rows read before and after.
// Every case changes each record it selects: a record whose values stay the same is
// not written and gets no AFTER UPDATE row trigger on the record-by-record way.
TEST_F(TriggerTest, UpdateRowTriggersSeeEveryColumnOfTheirOwnRecord)
{
    Execute("CREATE TABLE u (id INTEGER PRIMARY KEY, a INTEGER, b VARCHAR(10))");
    // w is the firing time, the columns starting with o take the OLD row and those starting with n
    // the NEW row, in the order id, a, b.
    Execute("CREATE TABLE ulog (w VARCHAR(8), oi INTEGER, oa INTEGER, ob VARCHAR(10), "
            "ni INTEGER, na INTEGER, nb VARCHAR(10))");
    for (const char* time : {"BEFORE", "AFTER"})
        Execute(std::string("CREATE TRIGGER u") + time + " " + time + " UPDATE ON u FOR EACH ROW BEGIN " +
                "INSERT INTO ulog (w, oi, oa, ob, ni, na, nb) VALUES ('" + time +
                "', OLD.id, OLD.a, OLD.b, NEW.id, NEW.a, NEW.b); END");
    // The same where text goes into the UPDATE and into the SELECT that predicts which records it
    // changes, so the two cannot drift apart.
    const struct
    {
        const char* set;
        const char* where;
    } cases[] = {
        {"b = 'z'", ""},
        {"b = 'z'", " WHERE a > 15"},
        {"a = id * 3", ""},
        {"b = UPPER(b)", " WHERE b IS NOT NULL"},
        {"b = UPPER(b)", " WHERE a > 15 AND b IS NOT NULL"},
        {"a = 5, b = 'w'", " WHERE id > 1"},
        {"b = 'q'", " WHERE id = 2"},
        {"a = a + 1", " WHERE id = 1"},
    };
    // 3 and 60 lie on either side of the 36 records at which the table changes its way. With 3
    // records the case "a > 15 AND b IS NOT NULL" selects none: a is 10 in record 1 and NULL in
    // record 2, and b is NULL in record 3. It then expects an empty log.
    for (const uint32_t count : {3u, 60u})
        for (const auto& c : cases)
        {
            const std::string update = std::string("UPDATE u SET ") + c.set + c.where;
            // Both tables start empty for each case. The triggers on u are for UPDATE, so the
            // deletes and the inserts below add nothing to ulog.
            Execute("DELETE FROM u; DELETE FROM ulog");
            // Some a and some b are NULL, so that a stale value cannot pass for the record's own.
            for (uint32_t id = 1; id <= count; ++id)
                Execute("INSERT INTO u (id, a, b) VALUES (" + std::to_string(id) + ", " +
                        (id % 5 == 2 ? std::string("NULL") : std::to_string(id * 10)) + ", " +
                        (id % 7 == 3 ? std::string("NULL") : "'r" + std::to_string(id) + "'") + ")");
            // Read before the UPDATE, so that the condition is applied to the same values that the
            // UPDATE will meet.
            const std::vector<std::string> ids = Rows(std::string("SELECT id FROM u") + c.where + " ORDER BY id");
            const std::vector<std::string> before = Rows("SELECT id, a, b FROM u ORDER BY id");
            Execute(update);
            const std::vector<std::string> after = Rows("SELECT id, a, b FROM u ORDER BY id");
            // The sizes are asserted, not merely expected, because the loop below indexes both
            // lists. The ids run from 1 to count without a gap and the rows are sorted by id, so
            // record id stands at index id - 1.
            ASSERT_EQ(count, before.size()) << update;
            ASSERT_EQ(count, after.size()) << update;
            // Each record gives its BEFORE row and then its AFTER row, ahead of the next record.
            // For "a = a + 1" on record 1 these are "BEFORE 1 10 r1 1 11 r1" and "AFTER 1 10 r1 1
            // 11 r1". ulog is read without ORDER BY, so the firing order is checked too.
            std::vector<std::string> expected;
            for (const std::string& id : ids)
                for (const char* time : {"BEFORE", "AFTER"})
                    expected.push_back(std::string(time) + " " + before[std::stoul(id) - 1] + " " +
                                       after[std::stoul(id) - 1]);
            EXPECT_EQ(expected, Rows("SELECT w, oi, oa, ob, ni, na, nb FROM ulog")) << update << " over " << count;
        }
}

// What a BEFORE UPDATE row trigger assigns to NEW belongs to its own record: each record's
// NEW starts from its own values with the SET values, whichever record came first and
// whatever the trigger made of NEW there. The trigger below zeroes b of the records whose
// new a is above 25 only, and adds the id to q; the records alternate between a above
// and below 25, so that a value the trigger set on one record cannot pass for the next
// one's. The cases go the constant-values way (q = 5, a = 20) and the way of values read
// from each record, below and above 36 records, and start the selection at a record the
// trigger zeroes and at one it leaves alone; b is indexed, so that its index entries
// must follow each record's own value.
TEST_F(TriggerTest, WhatABeforeUpdateRowTriggerSetsChangesOnlyItsOwnRecord)
{
    Execute("CREATE TABLE w (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER INDEXED, q INTEGER)");
    Execute("CREATE TABLE wlog (w VARCHAR(8), oi INTEGER, oa INTEGER, ob INTEGER, oq INTEGER, "
            "ni INTEGER, na INTEGER, nb INTEGER, nq INTEGER)");
    // Both triggers log the same eight values in the column order of wlog, so a BEFORE row and an
    // AFTER row of one record differ just by what the BEFORE trigger made of NEW.
    const std::string logged = "OLD.id, OLD.a, OLD.b, OLD.q, NEW.id, NEW.a, NEW.b, NEW.q";
    // The log insert stands ahead of the assignments, so the BEFORE row holds NEW as the SET
    // clause left it. The assigned values then show up in the AFTER row and in the table.
    Execute("CREATE TRIGGER wb BEFORE UPDATE ON w FOR EACH ROW BEGIN "
            "INSERT INTO wlog (w, oi, oa, ob, oq, ni, na, nb, nq) VALUES ('BEFORE', " + logged + "); "
            "IF NEW.a > 25 THEN SET NEW.b = 0; END IF SET NEW.q = NEW.q + NEW.id; END");
    Execute("CREATE TRIGGER wa AFTER UPDATE ON w FOR EACH ROW BEGIN "
            "INSERT INTO wlog (w, oi, oa, ob, oq, ni, na, nb, nq) VALUES ('AFTER', " + logged + "); END");
    // A record of w as the test predicts it. The field order is that of the columns, and Text
    // joins the values as Rows does, so the two compare as strings.
    struct Row
    {
        int64_t id, a, b, q;
        std::string Text() const
        {
            return std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(q);
        }
    };
    // Each case is written twice: set and where as SQL, selects and apply as the same rule in C++.
    // Change both sides together, or the prediction describes another statement than the one that
    // runs.
    const struct
    {
        const char* set;
        const char* where;
        bool (*selects)(const Row&);
        void (*apply)(Row&);
    } cases[] = {
        {"q = 5", "", [](const Row&) { return true; }, [](Row& r) { r.q = 5; }},
        {"q = 5", " WHERE id > 1", [](const Row& r) { return r.id > 1; }, [](Row& r) { r.q = 5; }},
        {"a = 20", " WHERE id <> 2", [](const Row& r) { return r.id != 2; }, [](Row& r) { r.a = 20; }},
        {"q = q * 2", "", [](const Row&) { return true; }, [](Row& r) { r.q *= 2; }},
        {"a = a + 1, q = 7", " WHERE id > 1", [](const Row& r) { return r.id > 1; },
         [](Row& r) { r.a += 1; r.q = 7; }},
    };
    // Four records and sixty, below and above the limit of 36.
    for (const int64_t count : {4, 60})
        for (const auto& c : cases)
        {
            const std::string update = std::string("UPDATE w SET ") + c.set + c.where;
            Execute("DELETE FROM w; DELETE FROM wlog");
            std::vector<std::string> expectedRows;
            std::vector<std::string> expectedLog;
            std::vector<std::string> expectedZeroed;
            for (int64_t id = 1; id <= count; ++id)
            {
                // Odd ids get an a of at least 41, even ids one of at most 18, so neighbours fall
                // on different sides of 25. b equals the id and so starts above 0: a 0 found later
                // can come from the trigger alone.
                Row row{id, id % 2 ? 40 + id : id % 20, id, id * 100};
                Execute("INSERT INTO w (id, a, b, q) VALUES (" + std::to_string(row.id) + ", " +
                        std::to_string(row.a) + ", " + std::to_string(row.b) + ", " + std::to_string(row.q) + ")");
                if (c.selects(row))
                {
                    // Two stages are kept apart: set is the record after the SET clause, written
                    // is the record after the BEFORE trigger as well. For "q = q * 2" record 1
                    // goes from "1 41 1 100" to set "1 41 1 200" and written "1 41 0 201".
                    Row set = row;
                    c.apply(set);
                    Row written = set;
                    // Repeats the body of trigger wb and must change with it. It tests the new a:
                    // under "a = 20" even the odd ids fall below 25 and keep their b.
                    if (written.a > 25)
                        written.b = 0;
                    written.q += written.id;
                    expectedLog.push_back("BEFORE " + row.Text() + " " + set.Text());
                    expectedLog.push_back("AFTER " + row.Text() + " " + written.Text());
                    // A record that is not selected skips this and is expected back with the
                    // values it was inserted with.
                    row = written;
                }
                expectedRows.push_back(row.Text());
                if (row.b == 0)
                    expectedZeroed.push_back(std::to_string(row.id));
            }
            // The whole prediction is ready before the UPDATE runs, so nothing in it is read back
            // from the table under test.
            Execute(update);
            EXPECT_EQ(expectedRows, Rows("SELECT id, a, b, q FROM w ORDER BY id")) << update << " over " << count;
            EXPECT_EQ(expectedLog, Rows("SELECT w, oi, oa, ob, oq, ni, na, nb, nq FROM wlog"))
                << update << " over " << count;
            // The index of b, which the search goes by, holds what the records hold.
            EXPECT_EQ(expectedZeroed, Rows("SELECT id FROM w WHERE b = 0 ORDER BY id")) << update << " over " << count;
        }
}

TEST_F(TriggerTest, StatementTriggersRunOncePerStatementAndAfterInsertSeesTheNewRecord)
{
    // These three records go in before the triggers exist and log nothing. They make the later
    // insert the fourth record, hence "rec 4".
    Execute("INSERT INTO t (a) VALUES (1); INSERT INTO t (a) VALUES (2); INSERT INTO t (a) VALUES (3)");
    Execute("CREATE TRIGGER su BEFORE UPDATE ON t FOR EACH STATEMENT "
            "BEGIN INSERT INTO log (k, v) VALUES ('upd', 0); END");
    Execute("CREATE TRIGGER sd AFTER DELETE ON t FOR EACH STATEMENT "
            "BEGIN INSERT INTO log (k, v) VALUES ('del', 0); END");
    // An AFTER trigger can read the RecID of the new record, as the record has been written by
    // then.
    Execute("CREATE TRIGGER ri AFTER INSERT ON t FOR EACH ROW "
            "BEGIN INSERT INTO log (k, v) VALUES ('rec', NEW.RecID); END");
    Execute("INSERT INTO t (a) VALUES (9)");
    // Four records change here, yet su logs one row.
    Execute("UPDATE t SET a = a + 1");
    // After the update a is 2, 3, 4 and 10, so three records are deleted by one statement and sd
    // also logs one row.
    Execute("DELETE FROM t WHERE a > 2");
    EXPECT_EQ((std::vector<std::string>{"rec 4", "upd 0", "del 0"}), Log());
}

// Whether the WHERE is answered by a search on the field or by a scan, and whatever
// the new values are, a statement runs its BEFORE statement trigger once. An UPDATE
// that changes no record runs no AFTER statement trigger; a DELETE runs its AFTER
// one as well, as on an empty table.
TEST_F(TriggerTest, StatementTriggersRunAlikeForASearchAndAScanThatMatchNothing)
{
    Execute("INSERT INTO t (a) VALUES (1); INSERT INTO t (a) VALUES (2); INSERT INTO t (a) VALUES (3)");
    // Makes sbu, sau, sbd and sad, each logging its own two letters: b or a for the time, u or d
    // for the event.
    for (const char* trigger : {"BEFORE UPDATE", "AFTER UPDATE", "BEFORE DELETE", "AFTER DELETE"})
    {
        const std::string time = trigger[0] == 'B' ? "b" : "a";
        const std::string event = std::string(trigger).find("UPDATE") != std::string::npos ? "u" : "d";
        Execute("CREATE TRIGGER s" + time + event + " " + trigger + " ON t FOR EACH STATEMENT BEGIN " +
                "INSERT INTO log (k, v) VALUES ('" + time + event + "', 0); END");
    }
    // The cases run in this order on one table and do not restore it, so moving one can change its
    // result. Comparing a alone and comparing a + 0 form pairs that must log the same. "a = a"
    // writes no new value but does match records, and that is enough for the AFTER row "au 0".
    const struct
    {
        const char* text;
        std::vector<std::string> log;
    } cases[] = {
        {"UPDATE t SET a = 9 WHERE a = 12345", {"bu 0"}},
        {"UPDATE t SET a = a + 1 WHERE a = 12345", {"bu 0"}},
        {"UPDATE t SET a = 9 WHERE a + 0 = 12345", {"bu 0"}},
        {"UPDATE t SET a = a + 1 WHERE a + 0 = 12345", {"bu 0"}},
        {"UPDATE t SET a = a WHERE a > 1", {"bu 0", "au 0"}},
        {"UPDATE t SET a = 2 WHERE a + 0 = 2", {"bu 0", "au 0"}},
        {"DELETE FROM t WHERE a = 12345", {"bd 0", "ad 0"}},
        {"DELETE FROM t WHERE a + 0 = 12345", {"bd 0", "ad 0"}},
        {"DELETE FROM t", {"bd 0", "ad 0"}},
        // t is empty from here on.
        {"UPDATE t SET a = 9", {"bu 0"}},
        {"UPDATE t SET a = a + 1", {"bu 0"}},
        {"DELETE FROM t WHERE a = 1", {"bd 0", "ad 0"}},
    };
    for (const auto& c : cases)
    {
        // The triggers belong to t, so clearing log between cases fires none of them.
        Execute("DELETE FROM log");
        Execute(c.text);
        EXPECT_EQ(c.log, Log()) << c.text;
    }
}

TEST_F(TriggerTest, AWhenConditionThatFailsSkipsTheBodyAndIsNotCounted)
{
    // Of the three inserted values 3 fails the condition and 7 meets it. NULL > 5 is neither true
    // nor false, and the body is skipped for it as for a false condition.
    Execute("CREATE TRIGGER big AFTER INSERT ON t FOR EACH ROW WHEN (NEW.a > 5) "
            "BEGIN INSERT INTO log (k, v) VALUES ('big', NEW.a); END");
    Execute("INSERT INTO t (a) VALUES (3); INSERT INTO t (a) VALUES (7); INSERT INTO t (a) VALUES (NULL)");
    EXPECT_EQ(std::vector<std::string>{"big 7"}, Log());
    // The two skipped firings are left out of the counter, so it tells runs of the body and not
    // inserted records.
    EXPECT_EQ(1u, Runs("big"));
}

TEST_F(TriggerTest, ViewsRunTheirInsteadOfTriggerForEachDataChange)
{
    Execute("CREATE VIEW v AS SELECT a FROM t");
    // One trigger serves two events of the view; each statement that fires it adds its own "iu 0".
    Execute("CREATE TRIGGER vi INSTEAD OF INSERT OR UPDATE ON v FOR EACH STATEMENT "
            "BEGIN INSERT INTO log (k, v) VALUES ('iu', 0); END");
    // vi covers INSERT and UPDATE, so a DELETE on the view still finds no trigger to run and is
    // refused.
    EXPECT_EQ(0x88506u, Code("DELETE FROM v")) << "no trigger for DELETE yet";
    Execute("CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH STATEMENT "
            "BEGIN INSERT INTO log (k, v) VALUES ('d', 0); END");
    Execute("INSERT INTO v (a) VALUES (5); UPDATE v SET a = 1; DELETE FROM v");
    EXPECT_EQ((std::vector<std::string>{"iu 0", "iu 0", "d 0"}), Log());
    // The INSERT on v fired its trigger in place of an insert, and the trigger body writes to log,
    // so t stays empty.
    EXPECT_EQ(0u, mDatabase->get_Table(String("t"))->get_RecordCount()) << "the view changes no data itself";
}

TEST_F(TriggerTest, CreationIsRefusedWithTheErrorsOfItsChecks)
{
    Execute("CREATE VIEW v AS SELECT a FROM t");
    // Takes the name and also the slot for BEFORE INSERT at row level on t; the cases below run
    // into one or the other.
    Execute("CREATE TRIGGER taken BEFORE INSERT ON t FOR EACH ROW BEGIN END");
    const std::string body = " FOR EACH ROW BEGIN END";
    // TAKEN collides with taken, so names are compared without case. "UPDATE OR INSERT" is refused
    // as a whole although just its INSERT slot is held. The last case shows that the body is
    // checked at creation: its unknown table is reported like an unknown table after ON.
    const struct
    {
        std::string text;
        uint32_t code;
        std::vector<std::string> params;
    } cases[] = {
        {"CREATE TRIGGER tx AFTER INSERT ON nowhere" + body, 0x70503, {"nowhere"}},
        {"CREATE TRIGGER \"1x\" AFTER INSERT ON t" + body, 0x91503, {"1x"}},
        {"CREATE TRIGGER TAKEN AFTER INSERT ON t" + body, 0x91502, {"TAKEN"}},
        {"CREATE TRIGGER tx BEFORE UPDATE OR INSERT ON t" + body, 0x91506, {"tx", "InsertBefore", "t"}},
        {"CREATE TRIGGER tx INSTEAD OF INSERT ON t" + body, 0x91504, {"tx", "InsteadOf"}},
        {"CREATE TRIGGER tx BEFORE INSERT ON v" + body, 0x91504, {"tx", "Before"}},
        {"CREATE TRIGGER tx AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO nowhere (a) VALUES (1); END",
         0x70503,
         {"nowhere"}},
    };
    for (const auto& c : cases)
    {
        const Refusal refusal = RefusalOf(c.text);
        EXPECT_EQ(c.code, refusal.code) << c.text;
        EXPECT_EQ(c.params, refusal.params) << c.text;
        // A refusal must leave no half-made trigger behind under the name.
        EXPECT_FALSE(Trigger("tx")) << c.text;
    }
    // The same slot at the other level, or at the other time, is free.
    Execute("CREATE TRIGGER tx BEFORE INSERT OR INSERT ON t FOR EACH STATEMENT BEGIN END");
    Execute("CREATE TRIGGER ty AFTER INSERT ON t FOR EACH ROW BEGIN END");
    // These are taken, tx and ty. Naming INSERT twice in tx is accepted and still makes one
    // trigger.
    EXPECT_EQ(3u, mDatabase->get_TriggerCount());
    // The count in memory could hide something left in the file, so it is checked again on a
    // database read from disk.
    Reopen();
    EXPECT_EQ(3u, mDatabase->get_TriggerCount()) << "no refused trigger was stored";
}

TEST_F(TriggerTest, OrReplaceAndIfNotExistsDecideAboutAnExistingTrigger)
{
    // k is the tag that the body logs, so log tells which of the definitions was in force at each
    // insert.
    const auto create = [](const char* head, const char* k)
    {
        return std::string(head) + " tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('" + k +
               "', 0); END";
    };
    Execute(create("CREATE TRIGGER", "first"));
    // The existing trigger stays as it was and no error is raised; the tag "kept" must therefore
    // be missing from the log.
    Execute(create("CREATE TRIGGER IF NOT EXISTS", "kept"));
    Execute("INSERT INTO t (a) VALUES (1)");
    Execute(create("CREATE OR REPLACE TRIGGER", "second"));
    Execute("INSERT INTO t (a) VALUES (1)");
    // With both clauses present, OR REPLACE decides: the next insert logs "third".
    Execute(create("CREATE OR REPLACE TRIGGER IF NOT EXISTS", "third"));
    Execute("INSERT INTO t (a) VALUES (1)");
    EXPECT_EQ((std::vector<std::string>{"first 0", "second 0", "third 0"}), Log());
    EXPECT_EQ(1u, mDatabase->get_TriggerCount());
}

TEST_F(TriggerTest, EachTriggerStoresAndCompilesItsOwnStatementOfTheBatch)
{
    Execute("INSERT INTO t (a) VALUES (1); "
            "CREATE TRIGGER tone AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('one', 1); END; "
            "CREATE TRIGGER ttwo AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('two', 2); END");
    // The stored text is the trigger's own statement, without the INSERT and the other trigger
    // ahead of it in the batch. Were the whole batch stored, compiling it later would start at the
    // wrong statement.
    EXPECT_EQ("CREATE TRIGGER ttwo AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('two', 2); END",
              Utf8(Trigger("ttwo")->get_Text()));
    Execute("UPDATE t SET a = 2; DELETE FROM t");
    EXPECT_EQ((std::vector<std::string>{"one 1", "two 2"}), Log());

    // A text whose first statement is not a CREATE TRIGGER compiles to nothing.
    Trigger("tone")->put_Text(String("SELECT 1"));
    // t was emptied above, and an UPDATE without a record fires no row trigger, so a record goes
    // in first. The error shows that put_Text made the trigger compile again, although it had
    // already run once.
    const Refusal refusal = RefusalOf("INSERT INTO t (a) VALUES (3); UPDATE t SET a = 4");
    EXPECT_EQ(0xA000u, refusal.code);
    EXPECT_EQ(std::vector<std::string>{"CREATE TRIGGER inside batch statements"}, refusal.params);
}

TEST_F(TriggerTest, StoredTriggersComeBackUncompiledAndCompileWhenFirstFired)
{
    // Head and tail are the fixed parts of the text; a literal of repeated letters fills the space
    // between them to reach an exact length.
    const std::string head = "CREATE TRIGGER s AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('";
    const std::string tail = "', NEW.a); END";
    // 503 characters are kept in the short column, 504 in the long one.
    Execute(head + std::string(503 - head.size() - tail.size(), 's') + tail);
    // This head differs from the one above in the name l and the event UPDATE, which are as long
    // as s and INSERT. The sizes of head and tail therefore serve for this text as well.
    Execute("CREATE TRIGGER l AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('" +
            std::string(504 - head.size() - tail.size(), 'l') + "', NEW.a); END");
    Execute("CREATE VIEW v AS SELECT a FROM t");
    Execute("CREATE TRIGGER vi INSTEAD OF DELETE ON v FOR EACH STATEMENT "
            "BEGIN INSERT INTO log (k, v) VALUES ('view', 0); END");
    const std::string shortText = Utf8(Trigger("s")->get_Text());
    const std::string longText = Utf8(Trigger("l")->get_Text());
    // Proves that the texts really lie on the two sides of the limit, without which the comparison
    // after reopening would not cover both columns.
    ASSERT_EQ(503u, shortText.size());
    ASSERT_EQ(504u, longText.size());
    Reopen();

    ASSERT_EQ(3u, mDatabase->get_TriggerCount());
    const smart_ptr<I_Trigger> stored = Trigger("S");
    ASSERT_TRUE(stored);
    EXPECT_EQ(shortText, Utf8(stored->get_Text()));
    EXPECT_EQ(longText, Utf8(Trigger("l")->get_Text()));
    EXPECT_TRUE(stored->get_Enabled());
    EXPECT_TRUE(stored->get_ForEachRow());
    EXPECT_EQ(kTriggerTime_After, stored->get_TriggerTime());
    // The type is 1 for a trigger on a table and 2 for one on a view.
    EXPECT_EQ(1u, stored->get_TriggeringObjectType());
    EXPECT_EQ(2u, Trigger("vi")->get_TriggeringObjectType());
    // With three stored triggers, the next id has to lie beyond theirs, or a new trigger could
    // take an id already in use.
    EXPECT_GT(mDatabase->GetNextTriggerID(), 3);

    // Each statement is the first firing of one stored trigger since reopening: s, then l, then
    // vi.
    Execute("INSERT INTO t (a) VALUES (6); UPDATE t SET a = 7; DELETE FROM v");
    EXPECT_EQ((std::vector<std::string>{std::string(503 - head.size() - tail.size(), 's') + " 6",
                                        std::string(504 - head.size() - tail.size(), 'l') + " 7", "view 0"}),
              Log());
}

TEST_F(TriggerTest, ADisabledTriggerWithABadTextFailsWhenFiredNotWhenOpened)
{
    // Made with a valid body, because CREATE TRIGGER checks the body and would refuse the bad one.
    // put_Text then swaps the text without compiling it.
    Execute("CREATE TRIGGER bad AFTER INSERT ON t FOR EACH ROW BEGIN END");
    Execute("ALTER TRIGGER bad DISABLE");
    Trigger("bad")->put_Text(String("CREATE TRIGGER bad AFTER INSERT ON t FOR EACH ROW BEGIN oops END"));
    Reopen();
    ASSERT_TRUE(Trigger("bad"));
    EXPECT_FALSE(Trigger("bad")->get_Enabled());
    // The trigger is disabled, yet the insert fails: compiling on first firing comes ahead of the
    // question whether the trigger is enabled.
    EXPECT_EQ(0x71000u, Code("INSERT INTO t (a) VALUES (1)"));
    EXPECT_EQ(1u, mDatabase->get_Table(String("t"))->get_RecordCount()) << "an AFTER trigger fails after the change";
}

TEST_F(TriggerTest, AlterSwitchesTheStoredFlagAndTheSessionFlagStaysApart)
{
    Execute("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('on', NEW.a); END");
    // Disabling a trigger that is already disabled is accepted without an error.
    Execute("ALTER TRIGGER tr DISABLE; ALTER TRIGGER tr DISABLE");
    Execute("INSERT INTO t (a) VALUES (1)");
    Reopen();
    EXPECT_FALSE(Trigger("tr")->get_Enabled()) << "the flag is stored";
    // Still disabled after reopening, so 2 is missing from the log just as 1 is.
    Execute("INSERT INTO t (a) VALUES (2)");
    Execute("ALTER TRIGGER TR ENABLE");
    Execute("INSERT INTO t (a) VALUES (3)");
    // The session flag hides the stored one: get_Enabled answers false although the trigger was
    // enabled by ALTER. Setting the flag back is enough to make it fire again for 5, with no
    // second ALTER.
    mDatabase->put_CurrentSession_TriggersEnabled(false);
    EXPECT_FALSE(Trigger("tr")->get_Enabled());
    Execute("INSERT INTO t (a) VALUES (4)");
    mDatabase->put_CurrentSession_TriggersEnabled(true);
    Execute("INSERT INTO t (a) VALUES (5)");
    EXPECT_EQ((std::vector<std::string>{"on 3", "on 5"}), Log());

    const Refusal missing = RefusalOf("ALTER TRIGGER nothing ENABLE");
    EXPECT_EQ(0x91501u, missing.code);
    EXPECT_EQ(std::vector<std::string>{"nothing"}, missing.params);
}

TEST_F(TriggerTest, DropTriggerDetachesItAndTakesItOutOfTheFile)
{
    Execute("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('x', 0); END");
    Execute("DROP TRIGGER tr");
    // Fires nothing: the drop took the trigger off its table at once, without reopening.
    Execute("INSERT INTO t (a) VALUES (1)");
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(Trigger("tr"));
    EXPECT_EQ(0x91501u, Code("DROP TRIGGER tr"));
    // IF EXISTS turns the missing trigger into a step that does nothing, and the batch goes on to
    // its next statement.
    Execute("DROP TRIGGER IF EXISTS tr; INSERT INTO log (k, v) VALUES ('next', 1)");
    EXPECT_EQ(std::vector<std::string>{"next 1"}, Log()) << "the statement after it runs";
    // Uses the dropped name again with another time. After reopening, a count of 1 and the time
    // Before show that the file holds the new trigger and not the old AFTER one.
    Execute("CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN END");
    Reopen();
    EXPECT_EQ(1u, mDatabase->get_TriggerCount());
    EXPECT_EQ(kTriggerTime_Before, Trigger("tr")->get_TriggerTime());
}

TEST_F(TriggerTest, TheStatementsSetTheSchemaFlagAndDumpTheirParts)
{
    zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
    // Parses one statement without running it and returns the tree as text. That is why the
    // triggers named in the dumps need not exist.
    const auto dump = [&](const char* text)
    {
        const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String(text));
        test::RecordingTextStream stream;
        smart_ptr<I_Node>(node)->Dump(stream);
        return stream.get_Text();
    };
    // A flag that is not set has no line in the dump, so DISABLE shows the name alone while ENABLE
    // adds IfEnabled = 1.
    EXPECT_EQ("TriggerAlter\n  t\n", dump("ALTER TRIGGER t DISABLE"));
    EXPECT_EQ("TriggerAlter\n  t\n  IfEnabled = 1\n", dump("ALTER TRIGGER t ENABLE"));
    EXPECT_EQ("TriggerDrop\n  t\n  IfExists = 1\n", dump("DROP TRIGGER IF EXISTS t"));
    const std::string create =
        dump("CREATE OR REPLACE TRIGGER tr BEFORE UPDATE OF a, b, DELETE ON t FOR EACH ROW BEGIN END");
    // Looks for the text at position 0, so the dump must begin with it and may go on with the
    // body. The comma ahead of DELETE ends the column list: DELETE appears as a second
    // TriggerEvent and not as a third field beside a and b.
    EXPECT_EQ(0u, create.find("TriggerCreate\n  tr\n  1\n  0\n  1\n  TriggerEvent\n    4\n    FieldName_List\n      a\n"
                              "      b\n  TriggerEvent\n    2\n  t\n  1\n"))
        << create;

    // Runs the node by hand, preprocessing before execution, to read the flags that the
    // environment collects. No trigger t exists, so the schema bit is set even when IF EXISTS
    // leaves nothing to drop.
    const smart_ptr<zsql::I_SqlNode> drop = parser.ParseSingleCommand(*mDatabase, String("DROP TRIGGER IF EXISTS t"));
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr);
    drop->PreprocessSql(environment);
    drop->ExecuteSql(environment, nullptr);
    EXPECT_EQ(1, environment.mQueryFlags & 1);
}

TEST_F(TriggerTest, OnlyABeforeTriggerAssignsAndOnlyToTheNewRow)
{
    Execute("CREATE TRIGGER nb BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.b = 'set'; END");
    // The second statement copies t into log, which shows the stored b: the value the trigger
    // assigned to NEW took the place of 'given'.
    Execute("INSERT INTO t (a, b) VALUES (1, 'given'); INSERT INTO log (k, v) SELECT b, a FROM t");
    EXPECT_EQ(std::vector<std::string>{"set 1"}, Log());

    // Both bodies are refused at creation and not when fired: the first assigns to NEW after the
    // record has been written, the second assigns to OLD.
    const struct
    {
        const char* text;
        uint32_t code;
        std::vector<std::string> params;
    } refusals[] = {
        {"CREATE TRIGGER tx AFTER INSERT ON t FOR EACH ROW BEGIN SET NEW.b = 'x'; END", 0x91504, {"tx", "AFTER"}},
        {"CREATE TRIGGER tx BEFORE UPDATE ON t FOR EACH ROW BEGIN SET OLD.b = 'x'; END",
         0x91507,
         {"tx", "OLD", "assignment"}},
    };
    for (const auto& c : refusals)
    {
        const Refusal refusal = RefusalOf(c.text);
        EXPECT_EQ(c.code, refusal.code) << c.text;
        EXPECT_EQ(c.params, refusal.params) << c.text;
        EXPECT_FALSE(Trigger("tx")) << c.text;
    }
}

TEST_F(TriggerTest, ALaterAliasOfTheSameKindReplacesTheEarlierOne)
{
    const std::string head = "CREATE TRIGGER tr AFTER INSERT ON t REFERENCING NEW AS p NEW AS q FOR EACH ROW BEGIN ";
    // The second alias q replaces p, so p.a names nothing in the body. Any error code will do
    // here; what counts is that the trigger is not made.
    EXPECT_NE(0u, Code(head + "INSERT INTO log (k, v) VALUES ('p', p.a); END"));
    EXPECT_FALSE(Trigger("tr"));
    Execute(head + "INSERT INTO log (k, v) VALUES ('q', Q.a); END");
    Execute("INSERT INTO t (a) VALUES (8)");
    EXPECT_EQ(std::vector<std::string>{"q 8"}, Log());
}

TEST_F(TriggerTest, ReferencingAliasesEndWithTheirTrigger)
{
    // Inserted ahead of the batch so that the SELECT in it has a record to read.
    Execute("INSERT INTO t (a, b) VALUES (4, 'x')");
    // n stands for the NEW row within the trigger and for the table t in the next statement of the
    // same batch. An alias that outlived its trigger would get in the way of n.a there.
    Execute("CREATE TRIGGER tr AFTER UPDATE ON t REFERENCING NEW AS n FOR EACH ROW BEGIN END; "
            "INSERT INTO log (k, v) SELECT b, n.a FROM t n");
    EXPECT_EQ(std::vector<std::string>{"x 4"}, Log()) << "n is the table's alias after the trigger";
}

TEST_F(TriggerTest, ATriggerThatKeepsFiringItselfIsStoppedWithAnError)
{
    // Each run inserts a record with the next value, which fires the trigger again within the run
    // that is still going on.
    Execute("CREATE TRIGGER again AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO t (a) VALUES (NEW.a + 1); END");
    const Refusal refusal = RefusalOf("INSERT INTO t (a) VALUES (1)");
    EXPECT_EQ(0x91505u, refusal.code);
    EXPECT_EQ(std::vector<std::string>{"again"}, refusal.params);
    // An AFTER trigger fires once its record is written. The first insert and 32 nested ones make
    // 33 records; the firing for the last of them is the one refused.
    EXPECT_EQ(33u, mDatabase->get_Table(String("t"))->get_RecordCount()) << "the records made before stay";
}

TEST_F(TriggerTest, DroppingTheTableDropsItsTriggers)
{
    Execute("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log (k, v) VALUES ('x', 0); END");
    // Drops the table through the database object and not by SQL text, so removing the triggers
    // has to be part of DropTable itself.
    mDatabase->DropTable(mDatabase->get_Table(String("t")));
    EXPECT_FALSE(Trigger("tr"));
    Reopen();
    // Checked on the reopened file as well, since a stored trigger left behind would refer to a
    // table that is gone.
    EXPECT_EQ(0u, mDatabase->get_TriggerCount());
}

TEST_F(TriggerTest, DroppingAViewDropsItsInsteadOfTriggers)
{
    Execute("CREATE VIEW v AS SELECT a FROM t");
    Execute("CREATE TRIGGER vi INSTEAD OF INSERT OR DELETE ON v FOR EACH STATEMENT BEGIN END");
    Execute("DROP VIEW v");
    EXPECT_FALSE(Trigger("vi"));
    // A new view of the same name must not inherit the old trigger: INSERT gives the error of a
    // view without one.
    Execute("CREATE VIEW v AS SELECT a FROM t");
    EXPECT_EQ(0x88506u, Code("INSERT INTO v (a) VALUES (1)"));
    Reopen();
    EXPECT_EQ(0u, mDatabase->get_TriggerCount());
}

} // namespace
} // namespace qmx
