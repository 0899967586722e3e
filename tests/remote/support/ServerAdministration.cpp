/*
 * Decodes administration requests and answers them from two in-memory tables. Answer picks the
 * case by command and reads the parameters in wire order through a RequestReader, whose failure
 * flag sticks, so the cases that change users read everything first and check once. Changes to the
 * user table stay for later requests on the same object. Passwords in either form end up as digest
 * text, so users added under different versions can be compared.
 */
#include "tests/remote/support/ServerAdministration.h"

#include <algorithm>

#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/TestServer.h"

namespace qmx
{
namespace test
{

namespace
{

// Reads a request's parameters; any shortfall or a form that does not fit makes it
// fail.
class RequestReader
{
public:
    explicit RequestReader(const Bytes& bytes) : mBytes(bytes) {}

    bool Take(size_t size, Bytes* out = nullptr)
    {
        // The position never passes the end, so the subtraction cannot wrap, whereas adding a
        // large size to the position could. The comma expression sets the flag and returns false;
        // from then on each further read fails as well.
        if (mFailed || mBytes.size() - mPosition < size)
            return mFailed = true, false;
        if (out)
            out->assign(mBytes.begin() + mPosition, mBytes.begin() + mPosition + size);
        mPosition += size;
        return true;
    }
    uint32_t U32()
    {
        Bytes bytes;
        if (!Take(4, &bytes))
            return 0;
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    }
    bool Bool()
    {
        Bytes byte;
        return Take(1, &byte) && byte[0] != 0;
    }
    // Either string form; UTF-16 units are kept by their low byte (the tests' texts
    // are ASCII).
    std::string Text()
    {
        // An empty string is its 4-byte count alone, with no flag byte or body after it.
        const uint32_t count = U32();
        if (count == 0)
            return {};
        Bytes flag, body;
        // The count is in characters: a count of 3 takes 3 bytes with flag 1 and 6 with flag 0.
        // Widening to size_t before doubling keeps a huge count from wrapping to a small one.
        if (!Take(1, &flag) || flag[0] > 1 || !Take(flag[0] == 1 ? count : 2 * size_t{count}, &body))
            return mFailed = true, std::string();
        if (flag[0] == 1)
            return std::string(body.begin(), body.end());
        std::string text;
        // The low byte of each unit comes first, unlike the big-endian numbers around it.
        for (size_t i = 0; i < body.size(); i += 2)
            text += static_cast<char>(body[i]);
        return text;
    }
    // Leftover bytes count as an error too, so a request with extra parameters does not pass as a
    // valid one.
    bool get_Ok() const { return !mFailed && mPosition == mBytes.size(); }

private:
    // Held by reference, so the request must outlive the reader.
    const Bytes& mBytes;
    size_t mPosition = 0;
    bool mFailed = false;
};

// The password as the table keeps it: the digest form as sent, the plain form
// digested.
std::string ReadPassword(RequestReader& reader, uint16_t version)
{
    // The version alone decides the form, not the command, so both commands of a pair share this
    // code.
    if (version == 0x300)
        return Md5Hex(reader.Text());
    Bytes digest;
    reader.Take(32, &digest);
    return std::string(digest.begin(), digest.end());
}

// A missing name is sent as the false flag alone, with no empty string after it.
Bytes Found(const std::string* name)
{
    ReplyWriter reply;
    reply.Bool(name != nullptr);
    if (name)
        reply.Text8(*name);
    return reply.Packet();
}

} // namespace

ServerUser* ServerAdministration::FindUser(const std::string& name)
{
    auto user = std::find_if(users.begin(), users.end(), [&](const ServerUser& u) { return u.name == name; });
    // The pointer leads into the vector and is good only until users grows or shrinks.
    return user == users.end() ? nullptr : &*user;
}

ServerAdministration::Outcome ServerAdministration::Answer(const ServerRequest& request, uint32_t connections,
                                                           Bytes& answer)
{
    RequestReader reader(request.parameters);
    switch (request.command)
    {
    case 0x342C265F:
    case 0x73E9BE07:
        return Outcome::Silent;
    case 0x680991C5:
        answer = ReplyWriter().U32(connections).Packet();
        break;
    case 0x46FCA8F4:
    {
        const uint32_t index = reader.U32();
        ReplyWriter reply;
        // Indexes start at 1: with two users, 1 and 2 are found, while 0 and 3 are not. Testing
        // for 0 first also keeps index - 1 from wrapping.
        const bool found = index >= 1 && index <= users.size();
        reply.Bool(found);
        if (found)
            reply.Text8(users[index - 1].name).Bool(users[index - 1].administrator);
        answer = reply.Packet();
        break;
    }
    case 0x6B21595A:
    {
        const uint32_t index = reader.U32();
        answer = Found(index >= 1 && index <= databases.size() ? &databases[index - 1].name : nullptr);
        break;
    }
    case 0x11CF1A97:
    case 0xEBF318CF:
    {
        const std::string name = reader.Text();
        auto database = std::find_if(databases.begin(), databases.end(),
                                     [&](const ServerDatabase& d) { return d.name == name; });
        const bool found = database != databases.end();
        // Both commands look up by name but report a miss differently: this one as a normal reply
        // with a false flag, the path request as an error.
        if (request.command == 0x11CF1A97)
            answer = Found(found ? &database->name : nullptr);
        else
            answer = found ? ReplyWriter().Text8(database->path).Packet()
                           : ErrorReply(kUnknownDatabase, "unknown database");
        break;
    }
    case 0xC1BC438D:
    case 0x51D95FF8:
    {
        ServerUser user;
        // The reads must follow the order of the fields on the wire, since each starts where the
        // one before ended.
        user.name = reader.Text();
        user.digest = ReadPassword(reader, request.version);
        user.administrator = reader.Bool();
        // Checked before the table is touched, so a malformed request adds nobody. A name already
        // present is refused, which keeps names unique among the users added here.
        if (!reader.get_Ok())
            answer = ErrorReply(kBadRequest, "bad request");
        else if (FindUser(user.name))
            answer = ErrorReply(kUserExists, "user exists");
        else
        {
            users.push_back(user);
            answer = ReplyWriter().Packet();
        }
        break;
    }
    case 0x787F9B0C:
    case 0xEA1702AA:
    {
        const std::string name = reader.Text();
        const std::string digest = ReadPassword(reader, request.version);
        ServerUser* user = FindUser(name);
        // The lookup above may have run on an incomplete name; its result is used only once the
        // whole request has read correctly.
        if (!reader.get_Ok())
            answer = ErrorReply(kBadRequest, "bad request");
        else if (!user)
            answer = ErrorReply(kUnknownUser, "unknown user");
        else
        {
            user->digest = digest;
            answer = ReplyWriter().Packet();
        }
        break;
    }
    default:
        // The answer is left as it was, so the caller can offer the request elsewhere.
        return Outcome::NotMine;
    }
    return Outcome::Answered;
}

} // namespace test
} // namespace qmx
