// The engine-backed loopback test server, driven by requests that the tests put
// together byte by byte and, where the client side exists, by the client library:
// every answer must be the engine's own.
#include "tests/remote/support/EngineServerProcess.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/object/Array.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/ServerWire.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::EngineServerProcess;
using test::ReplyWriter;
using test::ServerRequest;

// These two and the literals 9 and 10 arrive as the command of an answer; the rest are commands
// that the tests send. A structure is answered with 9 and a page of records with 10, where the
// other calls succeed with kOK.
constexpr uint32_t kOK = 79;
constexpr uint32_t kError = 69;
constexpr uint32_t kAttach = 6;
constexpr uint32_t kStructure = 7;
constexpr uint32_t kFetch = 8;
constexpr uint32_t kRelease = 12;
constexpr uint32_t kSqlExecute = 0x2F539B1A;
constexpr uint32_t kSqlExecuteBatch = 0x98671062;
constexpr uint32_t kSqlSelect = 0x6C668FAF;
constexpr uint32_t kSqlQuery = 0xD1DDC296;
constexpr uint32_t kGetPosition = 0x649A8028;
constexpr uint32_t kPutPosition = 0x81D1A4B5;
constexpr uint32_t kGetRecordCount = 0x1043CC09;
constexpr uint32_t kDatabaseGetName = 0xF0A164B7;
constexpr uint32_t kGetTableCount = 0xEA79B07C;
constexpr uint32_t kDatabaseFlush = 0xFAB1E55E;
constexpr uint32_t kGetTableByIndex = 0x0B078C46;
constexpr uint32_t kGetTableByName = 0x6185891F;
constexpr uint32_t kCreateTable = 0x164583E9;
constexpr uint32_t kCreateField = 0x8FFE176D;
constexpr uint32_t kAddRecord = 0x24DE7490;
constexpr uint32_t kDeleteRecord = 0xD304C803;
constexpr uint32_t kUpdateRecord = 0xCC24267D;

constexpr uint32_t kErrInvalidLogin = 0x82503;
constexpr uint32_t kErrAccessDenied = 0x8250F;
constexpr uint32_t kErrInvalidIdentifier = 0x82513;
constexpr uint32_t kErrBrokenPacket = 0x82515;
constexpr uint32_t kErrTableRecordNotFound = 0x70504;

// Reads the parameters of an answer, most significant byte first; a read past the
// end throws std::out_of_range.
class AnswerReader
{
public:
    // The reader keeps a reference and copies nothing, so the answer's bytes must outlive it. A
    // temporary answer works only within one full expression, as in
    // AnswerReader(client.Call(...).parameters).U32().
    explicit AnswerReader(const Bytes& bytes) : mBytes(bytes) {}

    // Each byte shifts the earlier ones up by eight bits: 00 00 01 2C gives 300. Sizes up to 8 fit
    // the result; a larger one would lose the leading bytes.
    uint64_t Number(int size)
    {
        const uint8_t* bytes = Take(static_cast<size_t>(size));
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | bytes[i];
        return value;
    }
    bool Bool() { return Number(1) != 0; }
    uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
    int32_t I32() { return static_cast<int32_t>(Number(4)); }
    // A string parameter (u32 count in characters): ASCII text from either form.
    std::string Text() { return Body(Number(4), false); }
    // A string value (u32 count in bytes).
    std::string TextValue() { return Body(Number(4), true); }
    bool AtEnd() const { return mPosition == mBytes.size(); }
    std::string Raw(uint32_t count)
    {
        const uint8_t* bytes = Take(count);
        return std::string(bytes, bytes + count);
    }

private:
    // After the count comes a form byte, 1 for eight-bit text and 0 for UTF-16. A count of 5
    // characters covers 5 bytes in the first form and 10 in the second, while a count in bytes is
    // the size as it stands.
    std::string Body(uint64_t count, bool countsBytes)
    {
        // An empty text ends with its count. Reading a form byte here would swallow the first byte
        // of the next part.
        if (count == 0)
            return {};
        const bool eightBit = Bool();
        const size_t size = eightBit || countsBytes ? count : 2 * count;
        const uint8_t* body = Take(size);
        std::string text;
        // Of a two-byte unit only the first byte is kept, which holds the character when the text
        // is ASCII and the unit has its low byte first.
        for (size_t i = 0; i < size; i += eightBit ? 1 : 2)
            text += static_cast<char>(body[i]);
        return text;
    }
    const uint8_t* Take(size_t size)
    {
        // mPosition never passes the end, so the subtraction cannot wrap, whereas mPosition + size
        // could for a huge size.
        if (mBytes.size() - mPosition < size)
            throw std::out_of_range("the answer ends early");
        const uint8_t* start = mBytes.data() + mPosition;
        mPosition += size;
        return start;
    }

    const Bytes& mBytes;
    size_t mPosition = 0;
};

// A value's packet form as text, by its type.
std::string ValueText(AnswerReader& reader, uint32_t type)
{
    switch (type)
    {
    case kTypeLong:
        return std::to_string(reader.I32());
    case kTypeLLong:
    case kTypeOID:
        return std::to_string(static_cast<int64_t>(reader.Number(8)));
    case kTypeRecID:
        return std::to_string(reader.U32());
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
        return reader.TextValue();
    default:
        throw std::invalid_argument("a type that these tests do not read: " + std::to_string(type));
    }
}

// A column in the simple value form, or in the BLOB form (bool is-null, u32
// length, the bytes).
std::string ColumnText(AnswerReader& reader, uint32_t type)
{
    // A null BLOB is its flag alone; otherwise the length is read first and then as many bytes.
    if (type == kTypeBLOB)
        return reader.Bool() ? "NULL" : reader.Raw(reader.U32());
    // The first flag says whether the column is there, the second whether it is null: 00 reads as
    // absent, 01 01 as NULL, and 01 00 is followed by the value. A text column that really holds
    // the word NULL would look the same as a null one.
    if (!reader.Bool())
        return "absent";
    if (reader.Bool())
        return "NULL";
    return ValueText(reader, type);
}

// What the tests keep of a field. The type decides how its columns are read, and method marks a
// calculated field, whose value AddRecord's answer carries. remoteID stays 0 for an inline result,
// which gives its fields no ids.
struct FieldDescription
{
    uint32_t remoteID = 0;
    std::string name;
    uint32_t type = 0;
    bool method = false;
};

// Parts that no test needs are still read, because the next field starts right after them.
// withRemoteID tells a structure answer, where an id comes first, from an inline result.
FieldDescription ReadField(AnswerReader& reader, bool withRemoteID)
{
    FieldDescription field;
    if (withRemoteID)
        field.remoteID = reader.U32();
    field.name = reader.Text();
    field.type = reader.U32();
    reader.Bool(); // nullable
    reader.U32();  // maximum length
    field.method = reader.Bool();
    reader.Bool();    // indexed
    reader.Bool();    // unique
    reader.U16();     // field id
    reader.Number(8); // size
    reader.Bool();    // indexed by words
    // When the flag is set, a typed value follows in the layout that LongValue writes, without its
    // value part if the null flag is set. It is read only to reach the next field.
    if (reader.Bool())
    {
        const uint32_t type = reader.U32();
        reader.U32();
        reader.Bool();
        if (!reader.Bool())
            ValueText(reader, type);
    }
    return field;
}

using Rows = std::vector<std::vector<std::string>>;

// The cells come row by row with no separators, so fields must hold the same fields in the same
// order as the answer. A count of 0 gives no rows and reads nothing.
Rows ReadRows(AnswerReader& reader, const std::vector<FieldDescription>& fields, uint32_t count)
{
    Rows rows(count);
    for (auto& row : rows)
        for (const FieldDescription& field : fields)
            row.push_back(ColumnText(reader, field.type));
    return rows;
}

struct InlineResult
{
    std::vector<FieldDescription> fields;
    Rows rows;
};

// Both counts come before the first description, and the descriptions before the rows, whose types
// they supply. With 0 records the fields are still there.
InlineResult ReadInlineResult(AnswerReader& reader)
{
    InlineResult result;
    const uint16_t fields = reader.U16();
    const uint32_t records = reader.U32();
    for (uint16_t f = 0; f < fields; ++f)
        result.fields.push_back(ReadField(reader, false));
    result.rows = ReadRows(reader, result.fields, records);
    return result;
}

// Bound values in the typed value form.
ReplyWriter& LongValue(ReplyWriter& writer, int32_t value)
{
    // For 3 this writes the flag 1, the type, the size 4, a flag 1, the null flag 0 and then the
    // value itself. Returning the writer lets the caller add more values behind it.
    return writer.Bool(true).U32(kTypeLong).U32(4).Bool(true).Bool(false).I32(value);
}

ReplyWriter& TextValue(ReplyWriter& writer, const std::string& text)
{
    // The length goes out twice: once in the header of the value and once as the byte count of its
    // text. For "one" that is 3 in both places, followed by the form byte 1 and three bytes.
    writer.Bool(true).U32(kTypeVarChar).U32(static_cast<uint32_t>(text.size())).Bool(true).Bool(false);
    // The empty text's form is its count of 0 alone.
    writer.U32(static_cast<uint32_t>(text.size()));
    return text.empty() ? writer : writer.U8(1).Raw(Bytes(text.begin(), text.end()));
}

// The statement and its values, as SqlExecute sends them.
ReplyWriter Execution(const std::string& sql, int32_t id, const std::string& name)
{
    ReplyWriter writer;
    // The count of 2 must match the values written below; a request with fewer or more bytes than
    // it announces is refused as a broken packet.
    writer.Text8(sql).U32(2);
    LongValue(writer, id);
    TextValue(writer, name);
    return writer;
}

// A client made of raw bytes: it sends requests put together by the test and reads
// the answers with the server's own reader.
class RawClient
{
public:
    // The server speaks first: after the connect it sends a four-byte connection id, which
    // requests to the connection itself then name. The constructor returns only when that id is
    // there, so a new client is ready for Call.
    explicit RawClient(uint16_t port)
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (mSocket < 0 || ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("no connection to the engine server");
        // The link is optional because it needs a connected socket. It is given mStop, which is
        // declared before it and so outlives it.
        mLink.emplace(mSocket, nullptr, mStop);
        uint8_t id[4];
        if (!mLink->ReadExactly(id, sizeof id))
            throw std::runtime_error("no connection id");
        // Most significant byte first. The cast matters for the top byte: shifted by 24 as an int,
        // a value from 80 hex up would reach the sign bit.
        mID = static_cast<uint32_t>(id[0]) << 24 | id[1] << 16 | id[2] << 8 | id[3];
    }
    ~RawClient() { ::close(mSocket); }

    uint32_t get_ID() const { return mID; }

    // The answer, or nullopt when the server ended the connection instead.
    std::optional<ServerRequest> TryCall(const Bytes& request)
    {
        ServerRequest answer{};
        // One request goes out and one answer is awaited, so requests do not overlap on a
        // connection. A failed write and a failed read both count as an ended connection.
        if (!mLink->Write(request) || !mLink->ReadRequest(answer))
            return std::nullopt;
        return answer;
    }
    // For calls where an answer is due: its absence becomes an exception.
    ServerRequest Call(const Bytes& request)
    {
        std::optional<ServerRequest> answer = TryCall(request);
        if (!answer)
            throw std::runtime_error("the server sent no answer");
        return *answer;
    }
    // Packs the parameters behind a header with the command, the version and the id of the object
    // addressed. The default version 0x300 leaves out parts that newer answers have, such as
    // SqlQuery's format.
    ServerRequest Call(uint32_t remoteID, uint32_t command, const ReplyWriter& parameters = ReplyWriter(),
                       uint16_t version = 0x300)
    {
        return Call(parameters.Packet(command, version, remoteID));
    }
    // The user is fixed to the one in the default options. The password goes as the text of its
    // MD5 digest, written raw with no count before it, in a request of version 0x352.
    ServerRequest Login(const std::string& password)
    {
        ReplyWriter login;
        login.U32(0).I16(1).Text8("anna");
        const std::string digest = test::Md5Hex(password);
        login.Raw(Bytes(digest.begin(), digest.end())).U32(0);
        return Call(mID, 1, login, 0x352);
    }
    // Logs in and attaches a database object; its id.
    uint32_t Attach()
    {
        // An attach before the login is refused, so the login comes first. EXPECT does not stop
        // here: a failed login shows up again as a failed attach.
        EXPECT_EQ(kOK, Login("secret").command);
        ReplyWriter format;
        // The same eight parts, in the same order and sizes, end SqlQuery's answer in version
        // 0x352.
        format.U16('/').U16(':').I16(0).U16(0).U16(20).I32(32).U32(1900).U32(2000);
        const ServerRequest answer = Call(mID, kAttach, format, 0x352);
        EXPECT_EQ(kOK, answer.command);
        // The new object's id comes in the header of the answer, not among its parameters.
        EXPECT_NE(0u, answer.remoteID);
        return answer.remoteID;
    }
    // The answer starts with a count of rows: 0 for CREATE TABLE, 1 for an insert of one row. A
    // refusal becomes an exception with the engine's code and text, so callers need no check of
    // their own.
    uint32_t Execute(uint32_t database, const ReplyWriter& execution)
    {
        const ServerRequest answer = Call(database, kSqlExecute, execution);
        if (answer.command != kOK)
        {
            AnswerReader error(answer.parameters);
            const uint32_t code = error.U32();
            throw std::runtime_error("the engine refused: " + std::to_string(code) + " " + error.Text());
        }
        AnswerReader reader(answer.parameters);
        return reader.U32();
    }
    uint32_t Execute(uint32_t database, const std::string& sql)
    {
        return Execute(database, ReplyWriter().Text8(sql).U32(0));
    }
    // SqlSelect with the given cursor location and no bound values.
    ServerRequest Select(uint32_t database, const std::string& sql, int16_t location)
    {
        // Location 1 brings the rows in the answer itself, and 2 leaves them in a server cursor
        // whose id is returned.
        return Call(database, kSqlSelect, ReplyWriter().Text8(sql).I16(location).I16(1).I16(1).U32(0));
    }

private:
    int mSocket = -1;
    uint32_t mID = 0;
    std::atomic<bool> mStop{false};
    std::optional<test::ServerLink> mLink;
};

InlineResult SelectInline(RawClient& client, uint32_t database, const std::string& sql)
{
    const ServerRequest answer = client.Select(database, sql, 1);
    EXPECT_EQ(kOK, answer.command);
    AnswerReader reader(answer.parameters);
    // The flag read first says that a result follows. Reaching the end afterwards shows that the
    // field and row counts fit the bytes sent.
    EXPECT_TRUE(reader.Bool());
    InlineResult result = ReadInlineResult(reader);
    EXPECT_TRUE(reader.AtEnd());
    return result;
}

struct ErrorAnswer
{
    uint32_t code;
    std::string text;
};

ErrorAnswer ReadError(const ServerRequest& answer)
{
    // Throwing here keeps a test from reading the parameters of a success as an error code.
    if (answer.command != kError)
        throw std::runtime_error("an answer " + std::to_string(answer.command) + " where an error was due");
    AnswerReader reader(answer.parameters);
    // Braces evaluate their parts from left to right, so the code is read before the text; call
    // arguments in parentheses would have no such order.
    ErrorAnswer error{reader.U32(), reader.Text()};
    EXPECT_TRUE(reader.AtEnd());
    return error;
}

std::string Ascii(const String& text)
{
    std::string ascii;
    for (int32_t i = 0; i < text.length(); ++i)
        ascii += static_cast<char>(text.c_str()[i]);
    return ascii;
}

// The server takes the password over plain TCP: the host's permission lets it go.
smart_ptr<ZC_Connection> MakeConnection(uint16_t port, const char* password = "secret")
{
    smart_ptr<ZC_Connection> connection(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String(password), nullptr, port, 5, nullptr));
    connection->put_PlainPasswordsAllowed(true);
    return connection;
}

// Attaches a database object through the client's own packets and gives a stub of
// the SQL database on it.
smart_ptr<test::SqlDatabaseProxy> AttachProxy(const smart_ptr<ZC_Connection>& connection)
{
    // The connection must be open, since the request goes out on its stream and to its id. No
    // format is sent here, unlike in RawClient::Attach.
    PacketSnd request(*connection->get_OStream(), connection->get_ID(), kAttach, nullptr, connection->get_Compressor(),
                      0x300);
    request.Send();
    PacketRcv answer(*connection->get_IStream(), nullptr, connection->get_Compressor());
    answer.Recieve();
    EXPECT_EQ(kOK, answer.get_Command());
    smart_ptr<test::SqlDatabaseProxy> proxy(new test::SqlDatabaseProxy);
    proxy->put_RemoteID(answer.get_RemoteID());
    proxy->put_Connection(connection);
    return proxy;
}

class EngineServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        // The last error is global, so a code left by an earlier test could otherwise satisfy a
        // check in this one.
        gLastClientError = 0;
    }

    test::Watchdog mWatchdog{"EngineServerTest", 90};
};

TEST_F(EngineServerTest, TheConnectionFrameAnswersProbesLoginPingAndClose)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    EXPECT_NE(0u, client.get_ID());

    // Neither probe needs a login. This one gives the server's version as text, the next one in
    // the header of its answer, as 0x352 for 3.5.2, though the request said 0x300.
    const ServerRequest probe = client.Call(client.get_ID(), 0xA7A66153);
    EXPECT_EQ(kOK, probe.command);
    AnswerReader version(probe.parameters);
    EXPECT_EQ("3.5.2", version.Text());
    EXPECT_EQ(0x352, client.Call(client.get_ID(), 16).version);

    // Attaching is the first request here that needs a login, and its refusal keeps the connection
    // open.
    EXPECT_EQ(kErrAccessDenied, ReadError(client.Call(client.get_ID(), kAttach)).code);
    const ErrorAnswer refused = ReadError(client.Login("wrong"));
    EXPECT_EQ(kErrInvalidLogin, refused.code);
    EXPECT_FALSE(refused.text.empty());
    EXPECT_EQ(kOK, client.Login("secret").command);
    EXPECT_EQ(kOK, client.Call(client.get_ID(), 3).command);
    EXPECT_EQ(kErrInvalidIdentifier, ReadError(client.Call(client.get_ID() + 1000, kSqlExecute)).code);

    // Close gets no answer: the server ends the connection.
    EXPECT_FALSE(client.TryCall(ReplyWriter().Packet(2, 0x300, client.get_ID())));
}

TEST_F(EngineServerTest, TheClientLogsInInEachPasswordFormAndAWrongPasswordIsRefused)
{
    // Each version gets a server of its own, because the version a server reports decides in which
    // form the client sends the password.
    for (const char* versionText : {"3.0", "3.1", "3.5.2"})
    {
        SCOPED_TRACE(versionText);
        EngineServerProcess::Options options;
        options.versionText = versionText;
        EngineServerProcess server(options);

        // The plain form of "3.0" goes with the host's permission.
        smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
        connection->put_PlainPasswordsAllowed(true);
        EXPECT_NE(0u, connection->Open());
        EXPECT_TRUE(connection->get_IsConnected());

        smart_ptr<ZC_Connection> intruder = MakeConnection(server.get_Port(), "guess");
        intruder->put_PlainPasswordsAllowed(true);
        // A plain EXPECT_THROW would not show the code, which must be the same in the exception
        // and in the client's last error.
        try
        {
            intruder->Open();
            ADD_FAILURE() << "a wrong password logged in";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(kErrInvalidLogin, error.get_ErrorCode());
            EXPECT_EQ(kErrInvalidLogin, GetLastClientError());
        }
    }
}

TEST_F(EngineServerTest, CreateInsertWithBoundValuesAndSelectInlineAreTheEnginesOwn)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();

    EXPECT_EQ(0u, client.Execute(database, "CREATE TABLE t (id INTEGER, name VARCHAR(20))"));
    const std::string insert = "INSERT INTO t (id, name) VALUES (?, ?)";
    EXPECT_EQ(1u, client.Execute(database, Execution(insert, 3, "three")));
    EXPECT_EQ(1u, client.Execute(database, Execution(insert, 1, "one")));
    // Flagged not null, the empty text is no NULL, though its form says "no text".
    EXPECT_EQ(1u, client.Execute(database, Execution(insert, 0, "")));

    // Two executions of one statement in the batch form, whose arrays the engine
    // takes as the columns of the rows.
    ReplyWriter batch;
    // After the statement comes the number of parameters, then for each one a count and its
    // values: 2 and 4 for id, two and four for name. Read across, they are the rows (2, two) and
    // (4, four).
    batch.Text8(insert).U32(2).U32(2);
    LongValue(batch, 2);
    LongValue(batch, 4);
    batch.U32(2);
    TextValue(batch, "two");
    TextValue(batch, "four");
    const ServerRequest batched = client.Call(database, kSqlExecuteBatch, batch);
    ASSERT_EQ(kOK, batched.command);
    EXPECT_EQ(2u, AnswerReader(batched.parameters).U32());

    // Five rows are in the table by now; id < 4 leaves out (4, four).
    const InlineResult result = SelectInline(client, database, "SELECT id, name FROM t WHERE id < 4 ORDER BY id");
    ASSERT_EQ(2u, result.fields.size());
    EXPECT_EQ("id", result.fields[0].name);
    EXPECT_EQ(kTypeLong, result.fields[0].type);
    EXPECT_EQ("name", result.fields[1].name);
    EXPECT_EQ(kTypeVarChar, result.fields[1].type);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Rows{{"0", ""}, {"1", "one"}, {"2", "two"}, {"3", "three"}}), result.rows);

    // A select without rows still describes its fields.
    const InlineResult none = SelectInline(client, database, "SELECT name FROM t WHERE id > 10");
    ASSERT_EQ(1u, none.fields.size());
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(EngineServerTest, RequestsThatCannotBeServedAreRefusedBeforeTheEngineRuns)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    const std::string create = "CREATE TABLE tally (id INTEGER)";

    struct Refusal
    {
        const char* name;
        uint32_t remoteID;
        uint32_t command;
        ReplyWriter parameters;
        uint32_t code;
    };
    // The first four are malformed: the cut text, for example, promises 40 characters and ends
    // after its form byte. The others are well formed but name a command or an object that the
    // server does not know.
    const Refusal refusals[] = {
        {"values announced, none sent", database, kSqlExecute, ReplyWriter().Text8(create).U32(1), 0x82515},
        {"a byte after the values", database, kSqlExecute, ReplyWriter().Text8(create).U32(0).U8(0), 0x82515},
        {"a value of no type", database, kSqlExecute,
         ReplyWriter().Text8(create).U32(1).Bool(true).U32(99).U32(0).Bool(true).Bool(false), 0x82515},
        {"a text cut short", database, kSqlExecute, ReplyWriter().U32(40).U8(1), 0x82515},
        {"a command no object has", database, 0x12345678, ReplyWriter(), 0xA000},
        {"a release of nothing", database + 1000, kRelease, ReplyWriter(), kErrInvalidIdentifier},
        {"an attach to another connection", client.get_ID() + 1000, kAttach, ReplyWriter(), kErrInvalidIdentifier},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.name);
        // One client sends them all, so each case also shows that the refusal before it left the
        // connection in step.
        const ErrorAnswer error = ReadError(client.Call(refusal.remoteID, refusal.command, refusal.parameters));
        EXPECT_EQ(refusal.code, error.code);
        EXPECT_FALSE(error.text.empty());
    }
    // None of them created the table, and the connection still serves.
    EXPECT_EQ(0u, client.Execute(database, create));
}

TEST_F(EngineServerTest, BlobColumnsTravelInTheirOwnForm)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    client.Execute(database, "CREATE TABLE b (id INTEGER, payload BLOB)");
    // Bytes that are not UTF-8 come back as they went, bound as a byte string or as
    // a BLOB value.
    const std::string data("\x00\x01\x7F\xFFzk", 6);
    for (const uint32_t type : {kTypeVarBinary, kTypeBLOB})
    {
        ReplyWriter insert;
        insert.Text8("INSERT INTO b (id, payload) VALUES (?, ?)").U32(2);
        // The VarBinary row gets id 1 and the BLOB row id 3, which leaves 2 for the row without a
        // payload.
        LongValue(insert, type == kTypeBLOB ? 3 : 1);
        insert.Bool(true).U32(type).U32(6).Bool(true).Bool(false);
        // Behind the value's own header comes the form that ColumnText reads for a BLOB: a null
        // flag, the length 6 and the bytes.
        insert.Bool(false).U32(6).Raw(Bytes(data.begin(), data.end()));
        EXPECT_EQ(1u, client.Execute(database, insert));
    }
    client.Execute(database, "INSERT INTO b (id) VALUES (2)");

    const InlineResult result = SelectInline(client, database, "SELECT id, payload FROM b ORDER BY id");
    ASSERT_EQ(2u, result.fields.size());
    EXPECT_EQ(kTypeBLOB, result.fields[1].type);
    EXPECT_EQ((Rows{{"1", data}, {"2", "NULL"}, {"3", data}}), result.rows);
}

TEST_F(EngineServerTest, EngineErrorsReachTheClientWithTheirCodeAndText)
{
    EngineServerProcess server;
    RawClient raw(server.get_Port());
    const uint32_t database = raw.Attach();
    EXPECT_EQ(0u, raw.Execute(database, "CREATE TABLE t (id INTEGER NOT NULL UNIQUE, name VARCHAR(20))"));

    const std::string faulty = "INSERT INTO nowhere (id) VALUES (1)";
    // The raw answer sets what the library must deliver: the exception below is compared with this
    // code and this text, so neither has to be written out in full.
    const ErrorAnswer engine = ReadError(raw.Call(database, kSqlExecute, ReplyWriter().Text8(faulty).U32(0)));
    EXPECT_NE(0u, engine.code);
    EXPECT_NE(std::string::npos, engine.text.find("Table: not found (nowhere)")) << engine.text;

    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    connection->Open();
    smart_ptr<test::SqlDatabaseProxy> proxy = AttachProxy(connection);
    try
    {
        proxy->SqlExecute(String(faulty.c_str()), smart_ptr<zsql::ValueList>());
        ADD_FAILURE() << "the engine's error did not reach the client";
    }
    catch (const xTableError& error)
    {
        EXPECT_EQ(engine.code, error.get_ErrorCode());
        EXPECT_EQ(engine.text, Ascii(error.get_ErrorString()));
        EXPECT_EQ(engine.code, GetLastClientError());
    }

    // The client's own values bind; a duplicate key is the engine's refusal too.
    smart_ptr<zsql::ValueList> values(new zsql::ValueList(2, true));
    values->AddItem(smart_ptr<I_Value>(CreateValueLong(true)));
    // The list counts its items from 1, so this is the id and the next one the name.
    values->get_ItemAt(1)->put_Long(7);
    values->AddItem(smart_ptr<I_Value>(internal::CreateValue_VarChar(1, 20, nullptr, true)));
    values->get_ItemAt(2)->put_String(String("seven"));
    const String insert("INSERT INTO t (id, name) VALUES (?, ?)");
    EXPECT_EQ(1u, proxy->SqlExecute(insert, values));
    // The id 7 is already there and the column is UNIQUE, so the same call fails the second time.
    EXPECT_THROW(proxy->SqlExecute(insert, values), xConstraintError);
    EXPECT_NE(0u, GetLastClientError());
    // Read through the raw client, which shows that both connections work on one database and that
    // the refused insert added nothing.
    EXPECT_EQ((Rows{{"7", "seven"}}), SelectInline(raw, database, "SELECT id, name FROM t").rows);
}

TEST_F(EngineServerTest, AServerCursorServesItsStructurePagesPositionAndRelease)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    client.Execute(database, "CREATE TABLE t (id INTEGER, name VARCHAR(20))");
    const std::string insert = "INSERT INTO t (id, name) VALUES (?, ?)";
    client.Execute(database, Execution(insert, 1, "one"));
    client.Execute(database, Execution(insert, 2, "two"));
    client.Execute(database, Execution(insert, 3, "three"));

    const ServerRequest selected = client.Select(database, "SELECT id, name FROM t ORDER BY id", 2);
    ASSERT_EQ(kOK, selected.command);
    AnswerReader cursorAnswer(selected.parameters);
    ASSERT_TRUE(cursorAnswer.Bool());
    const uint32_t cursor = cursorAnswer.U32();
    EXPECT_TRUE(cursorAnswer.AtEnd());
    ASSERT_NE(0u, cursor);

    const ServerRequest structure = client.Call(cursor, kStructure);
    ASSERT_EQ(9u, structure.command);
    AnswerReader reader(structure.parameters);
    // Two visible fields, no system fields and three records. The first count is asserted because
    // the lines below read exactly two descriptions.
    ASSERT_EQ(2u, reader.U16());
    EXPECT_EQ(0u, reader.U16());
    EXPECT_EQ(3u, reader.U32());
    std::vector<FieldDescription> fields{ReadField(reader, true), ReadField(reader, true)};
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ("name", fields[1].name);
    EXPECT_NE(0u, fields[0].remoteID);
    EXPECT_NE(fields[0].remoteID, fields[1].remoteID);
    // A second structure request names the same fields.
    const ServerRequest second = client.Call(cursor, kStructure);
    AnswerReader again(second.parameters);
    again.U16(), again.U16(), again.U32();
    EXPECT_EQ(fields[0].remoteID, ReadField(again, true).remoteID);

    struct FetchCase
    {
        char direction;
        uint32_t argument;
        uint32_t pageSize;
        Rows rows;
    };
    // The letter picks the start: f the first row, l the last, n the rows after the record in the
    // argument, p those before it, d a row counted from 0. So d 1 gives row 2, and n 3 has nothing
    // left to give.
    const FetchCase fetches[] = {
        {'f', 0, 2, {{"1", "one"}, {"2", "two"}}},
        {'n', 2, 2, {{"3", "three"}}},
        {'d', 1, 1, {{"2", "two"}}},
        {'l', 1, 1, {{"3", "three"}}},
        {'p', 2, 1, {{"1", "one"}}},
        {'n', 3, 1, {}},
    };
    for (const FetchCase& fetch : fetches)
    {
        SCOPED_TRACE(std::string(1, fetch.direction) + " " + std::to_string(fetch.argument));
        const ServerRequest page = client.Call(
            cursor, kFetch,
            ReplyWriter().U8(static_cast<uint8_t>(fetch.direction)).U32(fetch.argument).U32(fetch.pageSize));
        ASSERT_EQ(10u, page.command);
        AnswerReader rows(page.parameters);
        const bool follow = rows.Bool();
        // An empty page is this flag alone, without a count.
        EXPECT_EQ(!fetch.rows.empty(), follow);
        if (follow)
        {
            const uint32_t count = rows.U32();
            // A page describes no fields, so the structure read before supplies the types.
            EXPECT_EQ(fetch.rows, ReadRows(rows, fields, count));
        }
        EXPECT_TRUE(rows.AtEnd());
    }

    const ServerRequest moved = client.Call(cursor, kPutPosition, ReplyWriter().U32(2));
    ASSERT_EQ(kOK, moved.command);
    EXPECT_TRUE(AnswerReader(moved.parameters).Bool());
    // A fetch leaves the position where the client put it.
    client.Call(cursor, kFetch, ReplyWriter().U8('f').U32(0).U32(3));
    EXPECT_EQ(2u, AnswerReader(client.Call(cursor, kGetPosition).parameters).U32());
    EXPECT_EQ(3u, AnswerReader(client.Call(cursor, kGetRecordCount).parameters).U32());

    EXPECT_EQ(kOK, client.Call(cursor, kRelease).command);
    // After the release the id names nothing, and a further call on it gets the same refusal as an
    // unknown id.
    EXPECT_EQ(kErrInvalidIdentifier, ReadError(client.Call(cursor, kStructure)).code);
}

TEST_F(EngineServerTest, SqlQueryAnswersTheKindFlagsAndFrom352TheFormat)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    client.Execute(database, "CREATE TABLE t (id INTEGER, name VARCHAR(20))");
    client.Execute(database, Execution("INSERT INTO t (id, name) VALUES (?, ?)", 5, "five"));

    // The answer takes the version of the request, so one server can be asked for both layouts.
    for (const uint16_t version : {uint16_t(0x300), uint16_t(0x352)})
    {
        SCOPED_TRACE(version);
        const ServerRequest answer = client.Call(
            database, kSqlQuery, ReplyWriter().Text8("SELECT name FROM t").I16(1).I16(1).I16(1).U32(0), version);
        ASSERT_EQ(kOK, answer.command);
        EXPECT_EQ(version, answer.version);
        AnswerReader reader(answer.parameters);
        // The kind comes first, then the flags, which are read only to step over them, and then
        // the mark that a result follows.
        EXPECT_EQ(1, reader.I32());
        reader.U16();
        ASSERT_TRUE(reader.Bool());
        EXPECT_EQ((Rows{{"five"}}), ReadInlineResult(reader).rows);
        // Without this part the 0x300 answer must end right after the rows, which AtEnd checks
        // below.
        if (version == 0x352)
        {
            ASSERT_TRUE(reader.Bool());
            EXPECT_NE(0u, reader.U16()); // date separator
            EXPECT_NE(0u, reader.U16()); // time separator
            // These reads cover the other six parts of the format, which must be consumed for the
            // end check to hold.
            reader.Number(2), reader.U16(), reader.U16(), reader.U32(), reader.U32(), reader.U32();
        }
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST_F(EngineServerTest, TwoClientsAtOnceWorkOnOneDatabase)
{
    EngineServerProcess server;
    RawClient first(server.get_Port());
    RawClient second(server.get_Port());
    EXPECT_NE(first.get_ID(), second.get_ID());
    const uint32_t firstDatabase = first.Attach();
    const uint32_t secondDatabase = second.Attach();
    EXPECT_NE(firstDatabase, secondDatabase);
    first.Execute(firstDatabase, "CREATE TABLE t (id INTEGER, name VARCHAR(20))");

    constexpr int kRows = 40;
    std::atomic<int> failures{0};
    const auto load = [&failures](RawClient& client, uint32_t database, int offset)
    {
        // With offsets of 0 and 1000 the ids run from 0 to 39 and from 1000 to 1039, so no two
        // rows share one.
        for (int i = 0; i < kRows; ++i)
            if (client.Execute(database, Execution("INSERT INTO t (id, name) VALUES (?, ?)", offset + i, "x")) != 1)
                ++failures;
    };
    // Each thread keeps to its own client, since a client sends a request and then waits for the
    // answer on one socket; sharing it, the two could take each other's answers.
    std::thread one([&] { load(first, firstDatabase, 0); });
    std::thread two([&] { load(second, secondDatabase, 1000); });
    one.join();
    two.join();
    EXPECT_EQ(0, failures.load());

    // Both joins come first, so the count sees all rows: 2 times 40 is 80.
    EXPECT_EQ((Rows{{std::to_string(2 * kRows)}}), SelectInline(second, secondDatabase, "SELECT COUNT(*) FROM t").rows);
    // An object of one connection is not another's.
    EXPECT_EQ(kErrInvalidIdentifier, ReadError(second.Call(firstDatabase, kSqlExecute)).code);
}

// A connection decodes a statement text once and gives it again while the same
// bytes come: each call still runs with its own bound values on the data as it
// stands, a bound text never takes the statement's place, and a text of the same
// length or in the UTF-16 form is a statement of its own.
TEST_F(EngineServerTest, ARepeatedStatementTextRunsWithEachCallsValuesOnTheCurrentData)
{
    EngineServerProcess server;
    RawClient reader(server.get_Port());
    RawClient writer(server.get_Port());
    const uint32_t readerDatabase = reader.Attach();
    const uint32_t writerDatabase = writer.Attach();
    writer.Execute(writerDatabase, "CREATE TABLE t (id INTEGER, name VARCHAR(20))");
    const std::string insert = "INSERT INTO t (id, name) VALUES (?, ?)";
    EXPECT_EQ(1u, writer.Execute(writerDatabase, Execution(insert, 1, "b")));
    EXPECT_EQ(1u, writer.Execute(writerDatabase, Execution(insert, 2, "c")));

    const auto select = [&](ReplyWriter request, const std::string& name)
    {
        // One bound value follows, so the last count is 1. The request is taken by value because
        // it is extended here for this call alone.
        request.I16(1).I16(1).I16(1).U32(1);
        TextValue(request, name);
        const ServerRequest answer = reader.Call(readerDatabase, kSqlSelect, request);
        EXPECT_EQ(kOK, answer.command);
        AnswerReader result(answer.parameters);
        EXPECT_TRUE(result.Bool());
        return ReadInlineResult(result).rows;
    };
    const std::string equal = "SELECT id FROM t WHERE name = ? ORDER BY id";
    const std::string below = "SELECT id FROM t WHERE name < ? ORDER BY id";
    EXPECT_EQ((Rows{{"1"}}), select(ReplyWriter().Text8(equal), "b"));
    // If the second call kept the first one's value, it would give row 1 again instead of row 2.
    EXPECT_EQ((Rows{{"2"}}), select(ReplyWriter().Text8(equal), "c"));
    // This text differs from the one before in a single character and has the same length; b and c
    // both sort below d, so two rows must come.
    EXPECT_EQ((Rows{{"1"}, {"2"}}), select(ReplyWriter().Text8(below), "d"));
    EXPECT_EQ((Rows{{"2"}}), select(ReplyWriter().Text8(equal), "c"));
    // The other connection's statements leave this one's text as it was.
    EXPECT_EQ(1u, writer.Execute(writerDatabase, Execution(insert, 3, "c")));
    // The row added through the other connection must show up, so it is only the text that may be
    // reused, not the result.
    EXPECT_EQ((Rows{{"2"}, {"3"}}), select(ReplyWriter().Text8(equal), "c"));
    // Nothing sorts above c. Taken for the equal statement, this one would give rows 2 and 3.
    EXPECT_EQ((Rows{}), select(ReplyWriter().Text16(u"SELECT id FROM t WHERE name > ? ORDER BY id"), "c"));
    EXPECT_EQ((Rows{{"1"}}), select(ReplyWriter().Text8(equal), "b"));
}

TEST_F(EngineServerTest, LargeRequestsAndAnswersTravelInTheEnvelope)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    client.Execute(database, "CREATE TABLE t (id INTEGER, note VARCHAR(2000))");
    const std::string note(1500, 'n');
    // The finished packet is wrapped as a whole, header included.
    const ServerRequest inserted = client.Call(test::Envelope(
        Execution("INSERT INTO t (id, note) VALUES (?, ?)", 1, note).Packet(kSqlExecute, 0x300, database)));
    ASSERT_EQ(kOK, inserted.command);
    EXPECT_EQ(1u, AnswerReader(inserted.parameters).U32());

    const ServerRequest selected = client.Select(database, "SELECT note FROM t", 1);
    EXPECT_TRUE(selected.enveloped);
    AnswerReader reader(selected.parameters);
    ASSERT_TRUE(reader.Bool());
    const Rows rows = ReadInlineResult(reader).rows;
    ASSERT_EQ(1u, rows.size());
    // EXPECT_EQ would print both 1500-character texts on a failure; the length says enough.
    EXPECT_TRUE(rows[0][0] == note) << rows[0][0].size() << " characters came back";
}

TEST_F(EngineServerTest, StopEndsTheServerWhileAClientIsStillConnected)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    client.Attach();
    // 0 means that the server ended by itself within the time given; -1 would mean that it was
    // killed. The destructor's own Stop then finds no process and does nothing.
    EXPECT_EQ(0, server.Stop());
    EXPECT_FALSE(client.TryCall(ReplyWriter().Packet(3, 0x300, client.get_ID())));
}

TEST_F(EngineServerTest, TheClientWorksOverTls)
{
    const test::TestCertificates& certificates = test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    // Other tests can run in this process too, so what is added here is cleared at the end.
    internal::AddTrustedCertificates(certificates.caFile.c_str());
    EngineServerProcess::Options options;
    options.identity = &certificates.trusted;
    {
        // The block ends the proxy, the connection and then the server before the trusted
        // certificates go.
        EngineServerProcess server(options);
        smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
        // Over verified TLS the login needs no permission.
        connection->put_PlainPasswordsAllowed(false);
        // This must come before Open: with an identity the server expects the TLS handshake first
        // on the connection.
        connection->UseSSL();
        EXPECT_NE(0u, connection->Open());
        smart_ptr<test::SqlDatabaseProxy> proxy = AttachProxy(connection);
        EXPECT_EQ(0u, proxy->SqlExecute(String("CREATE TABLE t (id INTEGER)"), smart_ptr<zsql::ValueList>()));
        EXPECT_EQ(1u, proxy->SqlExecute(String("INSERT INTO t (id) VALUES (1)"), smart_ptr<zsql::ValueList>()));
    }
    internal::ClearTrustedCertificates();
}

// The u32 of an OK answer that carries nothing else.
uint32_t U32Answer(const ServerRequest& answer)
{
    // The inner test is needed because ReadError throws on an answer that is no error, such as a
    // page.
    EXPECT_EQ(kOK, answer.command) << (answer.command == kError ? ReadError(answer).text : "");
    AnswerReader reader(answer.parameters);
    const uint32_t value = reader.U32();
    EXPECT_TRUE(reader.AtEnd());
    return value;
}

// System fields come first in fields, RecID at index 0, and the visible ones follow from index
// system on. With one system field, fields[1] is the first visible one.
struct TableStructure
{
    uint16_t visible = 0;
    uint16_t system = 0;
    uint32_t records = 0;
    std::vector<FieldDescription> fields;
};

TableStructure ReadTableStructure(RawClient& client, uint32_t table)
{
    const ServerRequest answer = client.Call(table, kStructure);
    EXPECT_EQ(9u, answer.command);
    AnswerReader reader(answer.parameters);
    TableStructure structure;
    structure.visible = reader.U16();
    structure.system = reader.U16();
    structure.records = reader.U32();
    for (int f = 0; f < structure.visible + structure.system; ++f)
        structure.fields.push_back(ReadField(reader, true));
    EXPECT_TRUE(reader.AtEnd());
    return structure;
}

// CreateTable as the database stub sends it: name, i16 kind (permanent), i16 storage
// (the default), u32 storage kind (1: records on their own storage).
ReplyWriter TableCreation(const std::string& name)
{
    return ReplyWriter().Text8(name).I16(1).I16(0).U32(1);
}

uint32_t CreateTable(RawClient& client, uint32_t database, const std::string& name)
{
    return U32Answer(client.Call(database, kCreateTable, TableCreation(name)));
}

// CreateField as the table proxy sends it, with a "maxlen" property (a long) when
// `maxLength` is not 0.
ServerRequest CreateField(RawClient& client, uint32_t table, const std::string& name, uint32_t type,
                          int32_t maxLength = 0)
{
    ReplyWriter request;
    // The last number is the count of properties, 0 or 1; each is a name, a kind and a value, and
    // kind 1 takes an i32. The whole answer is returned so that a test can read either the field's
    // id or the refusal.
    request.Text8(name).U32(type).U16(1).U32(maxLength == 0 ? 0 : 1);
    if (maxLength != 0)
        request.Text8("maxlen").U32(1).I32(maxLength);
    return client.Call(table, kCreateField, request);
}

// A dirty-field block of an id (visible field 1) and a name (visible field 2).
ReplyWriter& DirtyFields(ReplyWriter& writer, std::optional<int32_t> id, std::optional<std::string> name)
{
    // The writer may already hold something: an update puts the RecID in front, an add nothing.
    // For 7 and "eve" the block is the count 2, then field 1 with its flags and 7, then field 2
    // with its flags, the count 3, the form byte and the text.
    writer.U16(static_cast<uint16_t>((id ? 1 : 0) + (name ? 1 : 0)));
    if (id)
        writer.U16(1).Bool(true).Bool(false).I32(*id);
    // The name must not be empty, because the form byte is written in any case and an empty text
    // has none.
    if (name)
        writer.U16(2)
            .Bool(true)
            .Bool(false)
            .U32(static_cast<uint32_t>(name->size()))
            .U8(1)
            .Raw(Bytes(name->begin(), name->end()));
    return writer;
}

// The RecID of AddRecord's answer; the calculated fields' values follow it.
uint32_t AddRecord(RawClient& client, uint32_t table, const std::vector<FieldDescription>& fields,
                   const ReplyWriter& dirtyFields)
{
    const ServerRequest answer = client.Call(table, kAddRecord, dirtyFields);
    EXPECT_EQ(kOK, answer.command) << (answer.command == kError ? ReadError(answer).text : "");
    AnswerReader reader(answer.parameters);
    const uint32_t id = reader.U32();
    // The values are dropped, but they must be read for the end check to hold.
    for (const FieldDescription& field : fields)
        if (field.method)
            ColumnText(reader, field.type);
    EXPECT_TRUE(reader.AtEnd());
    return id;
}

Rows Fetch(RawClient& client, uint32_t table, const std::vector<FieldDescription>& fields, char direction,
           uint32_t argument, uint32_t pageSize)
{
    // fields must be the table's whole structure, system fields included, since a page carries
    // their columns too.
    const ServerRequest page =
        client.Call(table, kFetch, ReplyWriter().U8(static_cast<uint8_t>(direction)).U32(argument).U32(pageSize));
    EXPECT_EQ(10u, page.command);
    AnswerReader reader(page.parameters);
    Rows rows;
    if (reader.Bool())
    {
        const uint32_t count = reader.U32();
        rows = ReadRows(reader, fields, count);
    }
    EXPECT_TRUE(reader.AtEnd());
    return rows;
}

// A table "people" (id INTEGER, name VARCHAR(20)) made through CreateTable and
// CreateField, as the database and table proxies make one.
struct PeopleTable
{
    // The database is attached in the initializer because the body needs its id. The order of the
    // two fields counts: DirtyFields writes the id as visible field 1 and the name as 2.
    explicit PeopleTable(RawClient& client) : database(client.Attach())
    {
        table = CreateTable(client, database, "people");
        idField = U32Answer(CreateField(client, table, "id", kTypeLong));
        nameField = U32Answer(CreateField(client, table, "name", kTypeVarChar, 20));
    }

    uint32_t database = 0;
    uint32_t table = 0;
    uint32_t idField = 0;
    uint32_t nameField = 0;
};

TEST_F(EngineServerTest, DatabaseCallsCreateAndFindTheEnginesTables)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const uint32_t database = client.Attach();
    // The count is taken before, so the test does not depend on whether a new database has tables
    // of its own.
    const uint32_t before = U32Answer(client.Call(database, kGetTableCount));
    const ServerRequest name = client.Call(database, kDatabaseGetName);
    ASSERT_EQ(kOK, name.command);
    EXPECT_FALSE(AnswerReader(name.parameters).Text().empty());

    const uint32_t table = CreateTable(client, database, "people");
    ASSERT_NE(0u, table);
    EXPECT_EQ(before + 1, U32Answer(client.Call(database, kGetTableCount)));
    // The name is found in another case, and the answer is the id already given out, not a second
    // one for the same table.
    EXPECT_EQ(table, U32Answer(client.Call(database, kGetTableByName, ReplyWriter().Text8("PEOPLE"))));
    // Indexes start at 1 and the new table is the last, so its index is the new count.
    EXPECT_EQ(table, U32Answer(client.Call(database, kGetTableByIndex, ReplyWriter().U32(before + 1))));
    // A name that is not there is no error: the id is 0.
    EXPECT_EQ(0u, U32Answer(client.Call(database, kGetTableByName, ReplyWriter().Text8("nobody"))));
    // The engine's own refusal of a second table of the same name.
    const ErrorAnswer twice = ReadError(client.Call(database, kCreateTable, TableCreation("people")));
    EXPECT_NE(0u, twice.code);
    EXPECT_EQ(kOK, client.Call(database, kDatabaseFlush).command);

    const uint32_t id = U32Answer(CreateField(client, table, "id", kTypeLong));
    const uint32_t label = U32Answer(CreateField(client, table, "name", kTypeVarChar, 20));
    EXPECT_NE(id, label);
    const TableStructure structure = ReadTableStructure(client, table);
    EXPECT_EQ(2u, structure.visible);
    EXPECT_EQ(0u, structure.records);
    ASSERT_EQ(structure.visible + structure.system, structure.fields.size());
    ASSERT_GE(structure.system, 1u);
    EXPECT_EQ("RecID", structure.fields[0].name);
    EXPECT_EQ(static_cast<uint32_t>(kTypeRecID), structure.fields[0].type);
    // The first visible field stands right behind the system fields.
    EXPECT_EQ(id, structure.fields[structure.system].remoteID);
    EXPECT_EQ(label, structure.fields[structure.system + 1].remoteID);
    EXPECT_EQ(static_cast<uint32_t>(kTypeVarChar), structure.fields[structure.system + 1].type);
    // The same engine fields keep their ids in a second answer.
    EXPECT_EQ(structure.fields[0].remoteID, ReadTableStructure(client, table).fields[0].remoteID);

    // A field the engine refuses reaches the client with the engine's code.
    EXPECT_NE(0u, ReadError(CreateField(client, table, "id", kTypeLong)).code);
    // A property of an unknown kind is refused before the engine runs.
    EXPECT_EQ(kErrBrokenPacket,
              ReadError(client.Call(table, kCreateField,
                                    ReplyWriter().Text8("more").U32(kTypeLong).U16(0).U32(1).Text8("x").U32(99)))
                  .code);
    EXPECT_EQ(2u, ReadTableStructure(client, table).visible);
    EXPECT_EQ(kOK, client.Call(table, kRelease).command);
    EXPECT_EQ(kErrInvalidIdentifier, ReadError(client.Call(table, kStructure)).code);
}

TEST_F(EngineServerTest, RecordRequestsAddUpdateDeleteAndPagesReadThemBack)
{
    EngineServerProcess server;
    RawClient client(server.get_Port());
    const PeopleTable people(client);
    const uint32_t table = people.table;

    // The structure is needed before the first add, to tell which calculated values the answer
    // carries.
    const TableStructure empty = ReadTableStructure(client, table);
    std::vector<uint32_t> added;
    for (const auto& [id, name] : {std::pair<int32_t, std::string>{1, "ann"}, {2, "bob"}, {3, "cid"}})
    {
        ReplyWriter request;
        added.push_back(AddRecord(client, table, empty.fields, DirtyFields(request, id, name)));
        EXPECT_NE(0u, added.back());
    }
    // No dirty field: the engine adds a record of blank values.
    ReplyWriter blank;
    added.push_back(AddRecord(client, table, empty.fields, blank.U16(0)));

    const TableStructure structure = ReadTableStructure(client, table);
    EXPECT_EQ(4u, structure.records);
    EXPECT_EQ(4u, U32Answer(client.Call(table, kGetRecordCount)));
    // Builds the expected row: the RecID, an empty text for each further system field, then id and
    // name. With two system fields, record 2 gives "2", "", "2", "bob".
    const auto row = [&structure](uint32_t recID, const std::string& id, const std::string& name)
    {
        std::vector<std::string> cells{std::to_string(recID)};
        for (uint16_t s = 1; s < structure.system; ++s)
            cells.push_back("");
        cells.push_back(id);
        cells.push_back(name);
        return cells;
    };
    // The system columns other than RecID are not compared.
    const auto fetch = [&](char direction, uint32_t argument, uint32_t pageSize)
    {
        Rows rows = Fetch(client, table, structure.fields, direction, argument, pageSize);
        for (auto& cells : rows)
            for (uint16_t s = 1; s < structure.system; ++s)
                cells[s] = "";
        return rows;
    };

    ReplyWriter update;
    // The RecID goes before the block. With no id given, only the name changes and the id stays 2.
    update.U32(added[1]);
    EXPECT_EQ(kOK, client.Call(table, kUpdateRecord, DirtyFields(update, std::nullopt, std::string("bea"))).command);
    EXPECT_EQ(kOK, client.Call(table, kDeleteRecord, ReplyWriter().U32(added[0])).command);

    EXPECT_EQ(3u, U32Answer(client.Call(table, kGetRecordCount)));
    struct FetchCase
    {
        char direction;
        uint32_t argument;
        uint32_t pageSize;
        Rows rows;
    };
    // The first record is gone by now, so the table holds bea, cid and the blank one. n and p take
    // a RecID and d a position counted from 0, so d 3 is past the end. A page size of 5 gives just
    // the three that are there.
    const FetchCase cases[] = {
        {'f', 0, 1, {row(added[1], "2", "bea")}},
        {'f', 0, 5, {row(added[1], "2", "bea"), row(added[2], "3", "cid"), row(added[3], "NULL", "NULL")}},
        {'n', added[1], 1, {row(added[2], "3", "cid")}},
        {'n', added[3], 1, {}},
        {'p', added[2], 1, {row(added[1], "2", "bea")}},
        {'p', added[1], 1, {}},
        {'l', 1, 1, {row(added[3], "NULL", "NULL")}},
        {'d', 1, 1, {row(added[2], "3", "cid")}},
        {'d', 3, 1, {}},
    };
    for (const FetchCase& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.direction) + " " + std::to_string(c.argument));
        EXPECT_EQ(c.rows, fetch(c.direction, c.argument, c.pageSize));
    }

    // The engine's own answers for a record that is not there: an update is refused,
    // a delete does nothing. The server refuses record 0 (whichever record the
    // server's table stands on) and a block that names no visible field. None of
    // them changes a record.
    ReplyWriter missing;
    // added[0] was deleted above, so its RecID names no record.
    missing.U32(added[0]);
    EXPECT_EQ(kErrTableRecordNotFound,
              ReadError(client.Call(table, kUpdateRecord, DirtyFields(missing, 9, std::nullopt))).code);
    EXPECT_EQ(kOK, client.Call(table, kDeleteRecord, ReplyWriter().U32(added[0])).command);
    EXPECT_EQ(kErrTableRecordNotFound, ReadError(client.Call(table, kDeleteRecord, ReplyWriter().U32(0))).code);
    ReplyWriter current;
    current.U32(0);
    EXPECT_EQ(kErrTableRecordNotFound,
              ReadError(client.Call(table, kUpdateRecord, DirtyFields(current, 9, std::nullopt))).code);
    EXPECT_EQ(kErrBrokenPacket,
              ReadError(client.Call(table, kAddRecord, ReplyWriter().U16(1).U16(3).Bool(true).Bool(true))).code);
    EXPECT_EQ(kErrBrokenPacket, ReadError(client.Call(table, kFetch, ReplyWriter().U8('x').U32(0).U32(1))).code);
    // Count and content are both read again, so neither an extra record nor a changed value would
    // pass unnoticed.
    EXPECT_EQ(3u, U32Answer(client.Call(table, kGetRecordCount)));
    EXPECT_EQ((Rows{row(added[1], "2", "bea"), row(added[2], "3", "cid"), row(added[3], "NULL", "NULL")}),
              fetch('f', 0, 5));

    // The records are the engine's: SQL sees them too.
    const InlineResult selected = SelectInline(client, people.database, "SELECT id, name FROM people ORDER BY id");
    // Nulls sort before the numbers here, so the blank record comes first.
    EXPECT_EQ((Rows{{"NULL", "NULL"}, {"2", "bea"}, {"3", "cid"}}), selected.rows);
}

TEST_F(EngineServerTest, TheClientsDatabaseAndTableStubsReachTheEngine)
{
    EngineServerProcess server;
    uint32_t table = 0;
    {
        // The maker's connection ends with this block. The table stays in the server, and only its
        // id is carried out, for the comparison below.
        RawClient maker(server.get_Port());
        const PeopleTable people(maker);
        ReplyWriter request;
        EXPECT_EQ(kOK, maker.Call(people.table, kAddRecord, DirtyFields(request, 7, std::string("eve"))).command);
        table = people.table;
    }
    smart_ptr<ZC_Connection> connection = MakeConnection(server.get_Port());
    ASSERT_NE(0u, connection->Open());
    const smart_ptr<test::SqlDatabaseProxy> attached = AttachProxy(connection);
    smart_ptr<test::DatabaseProxy> database(new test::DatabaseProxy);
    // Both stubs name the same remote object, one for its SQL calls and one for its database
    // calls.
    database->put_RemoteID(attached->get_RemoteID());
    database->put_Connection(connection);
    EXPECT_FALSE(Ascii(database->get_Name()).empty());
    const uint32_t tables = database->get_TableCount();
    EXPECT_GE(tables, 1u);
    EXPECT_NO_THROW(database->Flush());

    // The table's id on this connection, by name, through the client's own packets.
    PacketSnd request(*connection->get_OStream(), attached->get_RemoteID(), kGetTableByName, nullptr,
                      connection->get_Compressor(), 0x300);
    request.put_StringParam(String("people"));
    request.Send();
    PacketRcv answer(*connection->get_IStream(), nullptr, connection->get_Compressor());
    answer.Recieve();
    // An error answer would hold a code where the id is read, so the test stops here on one.
    ASSERT_EQ(kOK, answer.get_Command());
    const uint32_t id = answer.get_ULongParam();
    ASSERT_NE(0u, id);
    EXPECT_NE(table, id) << "each connection names the table with an id of its own";

    smart_ptr<test::TableProxy> proxy(new test::TableProxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(connection);
    EXPECT_EQ("people", Ascii(proxy->get_Name()));
    // The one record is eve, added by the maker through the other connection.
    EXPECT_EQ(1u, proxy->get_RecordCount());
    EXPECT_TRUE(proxy->get_RecordExists(1));
    EXPECT_NO_THROW(proxy->Flush());
    EXPECT_NO_THROW(proxy->RecvStructure());
}

} // namespace
} // namespace qmx
