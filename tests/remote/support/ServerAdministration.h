// The test server's answers to a server proxy's administration requests, over a
// small table of users and databases that the test fills:
//
//   0x680991C5  connection count      79, u32 connections served so far
//   0x46FCA8F4  user entry, u32 index 79, bool found (index from 1), name, bool administrator
//   0x6B21595A  database, u32 index   79, bool found (index from 1), name
//   0x11CF1A97  database, String name 79, bool found, name
//   0xEBF318CF  path, String name     79, the path; 69 kUnknownDatabase
//   0xC1BC438D, 0x51D95FF8  AddUser   name, password, bool administrator: 79, or 69
//                                     kUserExists
//   0x787F9B0C, 0xEA1702AA  ChangeUserPassword   name, password: 79, or 69
//                                     kUnknownUser
//   0x342C265F, 0x73E9BE07  Shutdown, Restart    no answer
//
// A password is read in the form the request's version asks for: a string (8-bit
// or UTF-16) at 0x300, else exactly 32 bytes of hex digits; the table keeps the
// digest either way. A request whose parameters do not read exactly answers 69
// kBadRequest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

struct ServerRequest;

struct ServerUser
{
    std::string name;
    // The 32 upper-case hex digits of the password's MD5 digest.
    std::string digest;
    bool administrator = false;
};

struct ServerDatabase
{
    std::string name;
    std::string path;
};

class ServerAdministration
{
public:
    static constexpr int32_t kUnknownUser = 0x28501;
    static constexpr int32_t kUserExists = 0x28502;
    static constexpr int32_t kUnknownDatabase = 0x3D000;
    static constexpr int32_t kBadRequest = 0x8000;

    enum class Outcome
    {
        // Not an administration request.
        NotMine,
        Answered,
        // Taken, and nothing is to be answered.
        Silent,
    };

    // Answers `request` into `answer`; `connections` is the count the server
    // reports.
    Outcome Answer(const ServerRequest& request, uint32_t connections, Bytes& answer);

    std::vector<ServerUser> users;
    std::vector<ServerDatabase> databases;

private:
    ServerUser* FindUser(const std::string& name);
};

} // namespace test
} // namespace qmx
