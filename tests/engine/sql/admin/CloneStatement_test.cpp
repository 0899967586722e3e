// CLONE DATABASE from SQL text: the nodes the grammar builds and the forms it
// refuses, and on a disk database with two tables joined by a foreign key, an index,
// a view, a trigger, a BLOB column and non-Latin text: the clone opens on its own with
// the same schema and answers every question as the source does, STRUCTURE gives the
// schema without rows, and a path that already holds a database is refused and left
// as it was.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/admin/Node_Clone.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/sql/SqlServicesFixture.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;
using test::Utf8;

// Error codes the tests expect. The location code belongs to a target that names no file, the file
// code to a target in a folder that does not exist.
constexpr uint32_t kParserError = 0x71000;
constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506;
constexpr uint32_t kErrDbLocation = 0x51501;
constexpr uint32_t kErrFileNotFound = 0x59502;
constexpr uint32_t kErrWrongEncryptionKey = 0x61502;
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// The order matters. Table author comes before book, which references it, and the trigger comes
// before the inserts into book, so audit receives three rows. Author 3 has no books and can be
// deleted at the end, which leaves a gap behind the live records. The result is two authors, three
// books and three audit rows.
const char16_t* const kSchema[] = {
    u"CREATE TABLE author (id LONG PRIMARY KEY, name VARCHAR(40) INDEXED)",
    u"CREATE TABLE book (title VARCHAR(60), author_id LONG INDEXED REFERENCES author(id), cover BLOB)",
    u"CREATE TABLE audit (what VARCHAR(60))",
    u"CREATE VIEW titles AS SELECT title FROM book",
    u"CREATE TRIGGER tb AFTER INSERT ON book FOR EACH ROW BEGIN INSERT INTO audit (what) VALUES (NEW.title); END",
    u"INSERT INTO author (id, name) VALUES (1, 'Чехов')",
    u"INSERT INTO author (id, name) VALUES (2, '李白')",
    u"INSERT INTO author (id, name) VALUES (3, 'Ørsted')",
    u"INSERT INTO book (title, author_id, cover) VALUES ('Вишнёвый сад', 1, 'cherry')",
    u"INSERT INTO book (title, author_id, cover) VALUES ('静夜思', 2, 'moon')",
    u"INSERT INTO book (title, author_id) VALUES ('Чайка', 1)",
    u"DELETE FROM author WHERE id = 3",
};

// The questions both databases answer.
const char16_t* const kQuestions[] = {
    u"SELECT id, name FROM author ORDER BY id",
    u"SELECT title, name FROM book, author WHERE book.author_id = author.id ORDER BY title",
    u"SELECT title FROM titles ORDER BY title",
    u"SELECT what FROM audit ORDER BY what",
    u"SELECT COUNT(*) FROM book WHERE author_id = 1",
    u"SELECT name FROM author WHERE name = '李白'",
    u"SELECT title FROM book WHERE cover IS NULL",
};

// Fixture that runs kSchema into shop.zdb on disk before each test. Tests compare a clone with
// this source through plain lists of strings (Schema, Answers, Covers), so two databases match
// when their lists are equal.
class CloneStatementTest : public test::SqlServicesFixture
{
protected:
    void SetUp() override
    {
        SqlServicesFixture::SetUp();
        mDatabase = Sql("shop.zdb", true);
        for (const char16_t* text : kSchema)
            Execute(*mDatabase, text);
    }
    // Closes whatever a test left open, even after a failed assertion, before the base class tears
    // down its services and folder. Databases a test has closed itself are skipped.
    void TearDown() override
    {
        for (const smart_ptr<zsql::SqlDatabase>& database : mOpened)
            if (database->get_IsOpen())
                database->Close();
        mOpened.clear();
        mDatabase = nullptr;
        SqlServicesFixture::TearDown();
    }

    // Opens or creates a database in the test's folder and records it in mOpened, so that TearDown
    // closes it.
    smart_ptr<zsql::SqlDatabase> Sql(const char* name, bool create)
    {
        const smart_ptr<zsql::SqlDatabase> database = DiskSqlDatabase(name, create);
        mOpened.push_back(database);
        return database;
    }

    static void Execute(zsql::SqlDatabase& database, const std::u16string& text)
    {
        database.SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>());
    }
    // Widens char by char, which is right for ASCII alone. Statements with other letters must use
    // the UTF-16 overload above.
    void Execute(const std::string& text) { Execute(*mDatabase, std::u16string(text.begin(), text.end())); }

    // Parses one command without running it, so nothing is cloned. The result is null if the node
    // is not a SqlNode.
    smart_ptr<zsql::SqlNode> Parsed(const char* text)
    {
        zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
        const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String(text));
        return smart_ptr<zsql::SqlNode>(dynamic_cast<zsql::SqlNode*>(node.get()));
    }

    static std::u16string Text(const smart_ptr<I_Value>& value)
    {
        // NULL is told apart before the text is read. A value whose text is "NULL" would look the
        // same, but the test data has none.
        if (value->get_IsNull())
            return u"NULL";
        const String text = value->get_String(-1);
        // The string's pointer may be null, and a std::u16string must not be built from a null
        // pointer, hence the fallback literal.
        return std::u16string(text.c_str() ? text.c_str() : u"", text.length());
    }

    // Each question's rows, the values of a row joined by '|'.
    static std::vector<std::u16string> Answers(zsql::SqlDatabase& database)
    {
        std::vector<std::u16string> out;
        for (const char16_t* question : kQuestions)
        {
            // The answer begins with its question, so a mismatch names the query that differs, and
            // a query without rows still leaves an entry.
            std::u16string answer = question;
            const smart_ptr<zsql::I_Cursor> cursor =
                database.SqlSelect(String(question), kLocation, kLock, kDirection, nullptr);
            for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
            {
                answer += u"\n";
                for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                    answer += Text(cursor->get_Field(i)->get_Value()) + u"|";
            }
            out.push_back(answer);
        }
        return out;
    }

    // The covers of book in record order, "NULL" for none.
    static std::vector<std::string> Covers(zsql::SqlDatabase& database)
    {
        const smart_ptr<I_Table> book = database.get_Table(String("book"));
        const smart_ptr<I_Field> cover = book->get_Field(String("cover"));
        // The blob interface is fetched once and follows the current record of the table, so
        // moving the table is enough to read the next cover.
        const I_FldBlob* blob = static_cast<const I_FldBlob*>(cover->QueryInterface(IID_I_FldBlob));
        std::vector<std::string> out;
        for (bool more = book->FirstRecord(); more; more = book->NextRecord())
        {
            // The buffer gets the size of the current value first; a size of 0 skips the read.
            std::string bytes(blob->get_DataSize(), '\0');
            if (!bytes.empty())
                blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
            // An empty buffer alone cannot tell NULL from an empty BLOB, so the field is asked.
            out.push_back(cover->get_IsNull() ? "NULL" : bytes);
        }
        return out;
    }

    // Tables with their fields (type, indexed, unique), primary keys, links, views and
    // triggers.
    static std::vector<std::string> Schema(zsql::SqlDatabase& database)
    {
        std::vector<std::string> out;
        for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
        {
            const smart_ptr<I_Table> table = database.get_Table(i);
            for (uint16_t j = 1; j <= table->get_FieldCount(); ++j)
            {
                const smart_ptr<I_Field> field = table->get_Field(j);
                // A line is table.field, a colon, the type number and then the words that apply,
                // such as " indexed unique" for a field that is both.
                out.push_back(Utf8(table->get_Name()) + "." + Utf8(field->get_Name()) + ":" +
                              std::to_string(field->get_Type()) + (field->get_Indexed() ? " indexed" : "") +
                              (field->get_Unique() ? " unique" : ""));
            }
            // For a constraint just its kind and first field are noted. That is enough here, since
            // the constraints of kSchema cover one column each.
            const I_Constrainable& keys = *static_cast<I_Constrainable*>(table->QueryInterface(IID_I_Constrainable));
            for (uint16_t j = 1; j <= keys.get_ConstraintCount(); ++j)
                out.push_back("constraint " + std::to_string(keys.get_Constraint(j)->get_Kind()) + " " +
                              Utf8(keys.get_Constraint(j)->get_Field(1)->get_Name()));
        }
        // A link is noted by its kind and its two tables in order, so a clone that swapped the two
        // sides would differ.
        for (uint32_t i = 1; i <= database.get_LinkCount(); ++i)
            out.push_back("link " + std::to_string(database.get_Link(i)->get_Kind()) + " " +
                          Utf8(database.get_Link(i)->get_Table(1)->get_Name()) + " " +
                          Utf8(database.get_Link(i)->get_Table(2)->get_Name()));
        for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
            out.push_back("view " + Utf8(database.get_View(i)->get_Name()));
        for (uint32_t i = 1; i <= database.get_TriggerCount(); ++i)
            out.push_back("trigger " + Utf8(database.get_Trigger(i)->get_Name()));
        // Constraints of one kind may come in another order.
        std::sort(out.begin(), out.end());
        return out;
    }

    // One string per file: the name, a colon and the whole content read as raw bytes. Comparing
    // two lists therefore finds files that were added, removed or changed. The sort is needed
    // because directory iteration has no fixed order.
    std::vector<std::string> FilesOfFolder() const
    {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(PathOf("")))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            out.push_back(entry.path().filename().string() + ":" +
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Builds a key from the bytes of the text without its ending zero. Null gives a null pointer,
    // which stands for "no key" in OpenWithKeys.
    static smart_ptr<EncryptionKey> Key(const char* text)
    {
        return text ? smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const uint8_t*>(text),
                                                                 static_cast<uint32_t>(std::strlen(text))))
                    : smart_ptr<EncryptionKey>();
    }

    // The database at `name` opened with the keys given (none for null), or null with
    // the error of its Open.
    smart_ptr<zsql::SqlDatabase> OpenWithKeys(const char* name, const char* dataKey, const char* structureKey,
                                              test::ThrownError& error)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        // Both keys are handed over before Open, because Open is where a wrong or absent key shows
        // up as an error.
        database->UseEncryptionKey(Key(dataKey));
        database->UseStructureEncryptionKey(Key(structureKey));
        error = ErrorOf([&] { database->Open(); });
        // A database that failed to open is returned as null and kept out of mOpened, so TearDown
        // has nothing to close for it.
        if (error.code != 0)
            return nullptr;
        mOpened.push_back(database);
        return database;
    }

    // Whether any file of the folder whose name starts with `prefix` holds `text` as
    // it would be stored in plain (UTF-16, little-endian here).
    bool FilesHoldInPlain(const std::string& prefix, const std::u16string& text) const
    {
        std::string bytes;
        // Low byte first: 'Ч' (U+0427) becomes the bytes 27 04.
        for (const char16_t c : text)
            bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        // The strings from FilesOfFolder begin with the file name, so a match at position 0 tests
        // the name, and the search then covers the content.
        for (const std::string& file : FilesOfFolder())
            if (file.rfind(prefix, 0) == 0 && file.find(bytes) != std::string::npos)
                return true;
        return false;
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
    // Holds the databases that were opened, mDatabase among them, until TearDown has closed them.
    std::vector<smart_ptr<zsql::SqlDatabase>> mOpened;
};

TEST_F(CloneStatementTest, TheGrammarTakesThePathAndWhetherTheRecordsGoToo)
{
    // The dump prints the WithData line just when records are copied, so the STRUCTURE case ends
    // after the path. The lower-case text shows that keywords ignore case, and DATA means the same
    // as leaving it out.
    const struct
    {
        const char* text;
        const char* path;
        bool withData;
        const char* dump;
    } cases[] = {
        {"CLONE DATABASE TO '/tmp/c'", "/tmp/c", true, "Clone\n  /tmp/c\n  WithData = 1\n"},
        {"clone database data to '/tmp/c'", "/tmp/c", true, "Clone\n  /tmp/c\n  WithData = 1\n"},
        {"CLONE DATABASE STRUCTURE TO '/tmp/s'", "/tmp/s", false, "Clone\n  /tmp/s\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<zsql::SqlNode> node = Parsed(c.text);
        const zsql::Node_Clone* clone = dynamic_cast<const zsql::Node_Clone*>(node.get());
        ASSERT_TRUE(clone);
        EXPECT_EQ(Utf8(clone->get_TargetPath()), c.path);
        EXPECT_EQ(clone->get_WithData(), c.withData);
        test::RecordingTextStream stream;
        node->Dump(stream);
        EXPECT_EQ(stream.get_Text(), c.dump);
    }
    // The refused forms: DATABASE left out, no TO with a path, a path without quotes, DATA and
    // STRUCTURE together, and DATA after the path.
    for (const char* text : {"CLONE TO '/tmp/c'", "CLONE DATABASE STRUCTURE", "CLONE DATABASE TO c",
                             "CLONE DATABASE DATA STRUCTURE TO '/tmp/c'", "CLONE DATABASE TO '/tmp/c' DATA"})
        EXPECT_EQ(ErrorOf([&] { Execute(text); }).code, kParserError) << text;
    // The accepted texts were parsed and not run, and the refused ones must stop at the parser, so
    // no file may appear at this path.
    EXPECT_FALSE(fs::exists("/tmp/c"));
}

TEST_F(CloneStatementTest, ACloneOpensOnItsOwnWithTheSameSchemaAndAnswers)
{
    // The questions first: a sort indexes the field it sorts on, in the source too.
    const std::vector<std::u16string> answers = Answers(*mDatabase);
    const std::vector<std::string> schema = Schema(*mDatabase);
    const std::vector<std::string> covers = Covers(*mDatabase);
    // Pins the source values first; otherwise two equally wrong lists would pass the comparison
    // with the copy.
    ASSERT_EQ(covers, (std::vector<std::string>{"cherry", "moon", "NULL"}));
    Execute("CLONE DATABASE TO '" + PathOf("copy.zdb") + "'");
    // The source is closed before the copy opens, so the copy has to answer from its own files.
    mDatabase->Close();

    const smart_ptr<zsql::SqlDatabase> copy = Sql("copy.zdb", false);
    EXPECT_EQ(Schema(*copy), schema);
    EXPECT_EQ(Answers(*copy), answers);
    EXPECT_EQ(Covers(*copy), covers);
    // The foreign key holds in the copy, and its trigger runs.
    EXPECT_NE(ErrorOf([&] { Execute(*copy, u"INSERT INTO book (title, author_id) VALUES ('x', 9)"); }).code, 0u);
    Execute(*copy, u"INSERT INTO book (title, author_id) VALUES ('Дядя Ваня', 1)");
    // Three audit rows came with the clone and the trigger adds one for the new book: 3 + 1 = 4.
    // The refused insert must leave no row, or the count would be higher.
    EXPECT_EQ(copy->get_Table(String("audit"))->get_RecordCount(), 4u);
}

TEST_F(CloneStatementTest, StructureGivesTheSchemaWithoutRows)
{
    // No question is asked before this, so no index made by a sort can enter the schema on either
    // side.
    const std::vector<std::string> schema = Schema(*mDatabase);
    Execute("CLONE DATABASE STRUCTURE TO '" + PathOf("empty.zdb") + "'");
    // The source stays open here while the copy is opened beside it.
    const smart_ptr<zsql::SqlDatabase> copy = Sql("empty.zdb", false);
    EXPECT_EQ(Schema(*copy), schema);
    for (const char* table : {"author", "book", "audit"})
        EXPECT_EQ(copy->get_Table(String(table))->get_RecordCount(), 0u) << table;
}

TEST_F(CloneStatementTest, APathThatHoldsADatabaseIsRefusedAndLeftAsItWas)
{
    {
        // Builds a small database at the target path and closes it, so its files are at rest when
        // their bytes are recorded below.
        const smart_ptr<zsql::SqlDatabase> other = Sql("other.zdb", true);
        Execute(*other, u"CREATE TABLE mine (v LONG)");
        Execute(*other, u"INSERT INTO mine (v) VALUES (7)");
        other->Close();
    }
    const std::vector<std::string> files = FilesOfFolder();
    const std::vector<std::u16string> answers = Answers(*mDatabase);
    for (const char* form : {"CLONE DATABASE TO '", "CLONE DATABASE STRUCTURE TO '"})
    {
        SCOPED_TRACE(form);
        const test::ThrownError error = ErrorOf([&] { Execute(form + PathOf("other.zdb") + "'"); });
        EXPECT_EQ(error.code, kErrDatabaseAlreadyExists);
        // The error carries the refused path, so the message can name it.
        EXPECT_EQ(error.param, PathOf("other.zdb"));
    }
    // other.zdb's files stay byte for byte (shop.zdb, open, may change as it flushes).
    const auto others = [](std::vector<std::string> all)
    {
        // Drops the entries whose names do not start with "other", which leaves the files of
        // other.zdb for the comparison.
        all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& f) { return f.rfind("other", 0) != 0; }),
                  all.end());
        return all;
    };
    EXPECT_EQ(others(FilesOfFolder()), others(files));
    EXPECT_EQ(Answers(*mDatabase), answers);
    // Equal bytes are backed up by use: the refused target still opens and has its one table with
    // one record.
    const smart_ptr<zsql::SqlDatabase> other = Sql("other.zdb", false);
    EXPECT_EQ(other->get_TableCount(), 1u);
    EXPECT_EQ(other->get_Table(String("mine"))->get_RecordCount(), 1u);
}

TEST_F(CloneStatementTest, ATargetThatNamesNoDatabaseFileOrLiesInAMissingFolderIsRefusedBeforeAnythingIsWritten)
{
    // Made before the scratch folder is listed, so it appears in both the earlier and the later
    // list.
    fs::create_directory(PathOf("sub"));
    // The names in a folder, those of hidden files only when asked.
    const auto names = [](const fs::path& folder, bool hiddenOnly)
    {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (!hiddenOnly || name.rfind('.', 0) == 0)
                out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // A target without a folder part could leave files in the working folder, so that is watched
    // too. Just names with a leading dot are compared there; in the scratch folder all names are.
    const std::vector<std::string> here = names(fs::current_path(), true);
    const std::vector<std::string> scratch = names(PathOf(""), false);
    // The first three targets have no file name: empty text, the scratch folder itself, and a
    // folder with a slash at its end. The last two have one, but one or two folders above it are
    // missing.
    const struct
    {
        std::string target;
        uint32_t code;
    } cases[] = {
        {"", kErrDbLocation},
        {PathOf(""), kErrDbLocation},
        {PathOf("sub") + "/", kErrDbLocation},
        {PathOf("missing/copy.zdb"), kErrFileNotFound},
        {PathOf("missing/deeper/copy.zdb"), kErrFileNotFound},
    };
    for (const auto& c : cases)
    {
        for (const char* form : {"CLONE DATABASE TO '", "CLONE DATABASE STRUCTURE TO '"})
        {
            SCOPED_TRACE(form + c.target);
            const test::ThrownError error = ErrorOf([&] { Execute(form + c.target + "'"); });
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(error.param, c.target);
            // A refused clone must not close the source or stop it from being used in the next
            // case.
            EXPECT_TRUE(mDatabase->get_IsOpen());
        }
    }
    // Equal lists show that no file was created on the way to the refusal, not even a temporary
    // one that was left behind.
    EXPECT_EQ(names(fs::current_path(), true), here);
    EXPECT_TRUE(names(PathOf("sub"), false).empty());
    EXPECT_EQ(names(PathOf(""), false), scratch);
}

TEST_F(CloneStatementTest, TheCloneOfAnEncryptedDatabaseIsEncryptedWithTheSameKeys)
{
    // Taken once from the unencrypted source: encryption must not change an answer, so this one
    // list serves all four cases.
    const std::vector<std::u16string> answers = Answers(*mDatabase);
    const struct
    {
        const char* copy;
        const char* dataKey;
        const char* structureKey;
    } cases[] = {
        {"plain.zdb", nullptr, nullptr},
        {"data.zdb", "secret", nullptr},
        {"frame.zdb", nullptr, "frame"},
        {"both.zdb", "secret", "frame"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.copy);
        // The source is encrypted just for the time of the clone and decrypted right after it, so
        // each case starts from the same plain database and tests its own keys alone.
        if (c.dataKey)
            mDatabase->Encrypt(Key(c.dataKey));
        if (c.structureKey)
            mDatabase->EncryptStructure(Key(c.structureKey));
        Execute("CLONE DATABASE TO '" + PathOf(c.copy) + "'");
        if (c.dataKey)
            mDatabase->Decrypt(Key(c.dataKey));
        if (c.structureKey)
            mDatabase->DecryptStructure(Key(c.structureKey));

        // "data.zdb" gives the stem "data", and with the dot added back the prefix "data." matches
        // the files of this copy and not those of another.
        const std::string stem = std::string(c.copy).substr(0, std::string(c.copy).find('.'));
        // The title is record data, so just the data key hides it. With "frame", where the
        // structure alone is encrypted, it must still be found; this also shows that the search
        // can find it at all.
        EXPECT_EQ(FilesHoldInPlain(stem + ".", u"Чайка"), c.dataKey == nullptr);
        test::ThrownError error;
        if (c.dataKey)
        {
            // Leaves out one key and keeps the other correct, so in the "both" case the error can
            // come from the missing key alone. The block below does the same for the structure
            // key.
            EXPECT_FALSE(OpenWithKeys(c.copy, nullptr, c.structureKey, error));
            EXPECT_EQ(error.code, kErrWrongEncryptionKey) << "without the data key";
        }
        if (c.structureKey)
        {
            EXPECT_FALSE(OpenWithKeys(c.copy, c.dataKey, nullptr, error));
            EXPECT_EQ(error.code, kErrWrongEncryptionKey) << "without the structure key";
        }
        const smart_ptr<zsql::SqlDatabase> copy = OpenWithKeys(c.copy, c.dataKey, c.structureKey, error);
        ASSERT_TRUE(copy) << std::hex << error.code;
        // The copy must report exactly the kinds of encryption the source had while it was cloned,
        // neither losing one nor adding one.
        EXPECT_EQ(copy->get_IsEncrypted(), c.dataKey != nullptr);
        EXPECT_EQ(copy->get_IsStructureEncrypted(), c.structureKey != nullptr);
        EXPECT_EQ(Answers(*copy), answers);
        copy->Close();
    }
}

} // namespace
} // namespace qmx
