// The differential tester's third side: this engine served by the engine-backed
// test server and reached through the client library. The client library cannot
// share the tester's process with the engine, so the side runs it in a child
// process (zk_sqldiff_remote) that starts the server, and talks to that child over
// a socket pair in ExactAnswer's line form. Every wait is bounded: a child that
// does not answer in time is killed and the call throws std::runtime_error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/sqldiff/ExactAnswer.h"

namespace zk_sqldiff
{

class RemoteSide
{
public:
    // Starts the child, whose server keeps its database in `folder` (made when
    // missing), and waits for it to log in.
    explicit RemoteSide(const std::string& folder);
    // Ends the child's input and waits for it (and so its server) to stop.
    ~RemoteSide();
    RemoteSide(const RemoteSide&) = delete;
    RemoteSide& operator=(const RemoteSide&) = delete;

    // Drops every view and table that this side's statements made, the latest
    // first, for an empty database (the server serves one database for its whole
    // life).
    void Reset();
    // Every other INSERT ... VALUES of literals goes with its values bound (the
    // typed value form), the rest as SQL text alone.
    ExactAnswer Execute(const std::string& sql);
    // Through a client-side cursor, whose result comes whole in one answer.
    ExactAnswer Select(const std::string& sql);
    // Through a server-side cursor, read page by page.
    ExactAnswer SelectOnServer(const std::string& sql);
    // The tables its statements made since the last Reset, in order.
    const std::vector<std::string>& get_Tables() const { return mTables; }

private:
    ExactAnswer Ask(const std::string& request);
    // A line from the child, without its line break, within `limit`.
    std::string ReadLine(std::chrono::seconds limit);
    void Kill();

    pid_t mPid = -1;
    int mSocket = -1;
    std::string mReceived;
    std::vector<std::string> mTables;
    std::vector<std::string> mViews;
    uint32_t mInserts = 0;
};

} // namespace zk_sqldiff
