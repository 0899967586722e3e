/*
 * Replaces the DNS-SD layer with one that replays prepared replies. Starting an operation logs the
 * call, then either returns the configured error or creates an operation with its own copy of the
 * replies and a single handler. The caller waits on the operation's socket and calls ProcessResult
 * once for each reply. Operations count themselves in the layer's liveOperations by reference, so
 * they must be gone before the layer is.
 */
#include "tests/remote/support/ScriptedDnsSd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <deque>

namespace qmx
{
namespace test
{

namespace
{

class ScriptedOperation : public DnsSdOperation
{
public:
    ScriptedOperation(int& live, std::vector<ScriptedReply> replies) : mLive(live), mReplies(replies.begin(), replies.end())
    {
        ++mLive;
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, mSockets);
        // All the bytes are written up front, so the socket stays readable until as many results
        // have been processed as there are replies.
        for (size_t i = 0; i < mReplies.size(); ++i)
        {
            const char ready = 1;
            (void)::write(mSockets[1], &ready, 1);
        }
    }
    ~ScriptedOperation() override
    {
        ::close(mSockets[0]);
        ::close(mSockets[1]);
        --mLive;
    }

    int get_SocketFD() const override { return mSockets[0]; }

    int32_t ProcessResult() override
    {
        char ready;
        // Call this only when the socket is readable: the operation holds both ends open, so with
        // no byte waiting the read blocks instead of reporting an end.
        if (::read(mSockets[0], &ready, 1) != 1 || mReplies.empty())
            return -65537;
        // Copied and removed before the handler runs, so the strings passed to it stay valid for
        // the whole call and the queue has already moved on.
        const ScriptedReply reply = mReplies.front();
        mReplies.pop_front();
        if (reply.processError != 0)
            return reply.processError;
        // The method that started the operation set just one of the three handlers, so one reply
        // leads to one call.
        if (mBrowse)
            mBrowse(reply.flags, reply.error, reply.name.c_str(), reply.type.c_str(), reply.domain.c_str());
        if (mResolve)
            mResolve(reply.flags, reply.error, "", reply.hostTarget.c_str(), reply.portNetworkOrder);
        if (mQuery)
            mQuery(reply.flags, reply.error, "", kDnsSdTypeA, kDnsSdClassIN, static_cast<uint16_t>(reply.data.size()),
                   reply.data.data());
        return 0;
    }

    DnsSdBrowseReply mBrowse = nullptr;
    DnsSdResolveReply mResolve = nullptr;
    DnsSdQueryReply mQuery = nullptr;

private:
    int& mLive;
    std::deque<ScriptedReply> mReplies;
    int mSockets[2] = {-1, -1};
};

std::string Text(const char* text)
{
    // A std::string must not be built from a null pointer; the marker also lets a test tell a null
    // argument from an empty one.
    return text ? text : "(null)";
}

} // namespace

ScriptedDnsSd::ScriptedDnsSd() : mPrevious(internal::SetDnsSdLayer(this)) {}

ScriptedDnsSd::~ScriptedDnsSd()
{
    internal::SetDnsSdLayer(mPrevious);
}

int32_t ScriptedDnsSd::Browse(DnsSdRef* operation, uint32_t, uint32_t, const char* regType, const char* domain,
                              DnsSdBrowseReply reply)
{
    calls.push_back("browse " + Text(regType) + " " + Text(domain));
    *operation = nullptr;
    if (browseError != 0)
    {
        // Set last, after the log entry was built, so that no allocation in between can change the
        // errno the caller sees.
        errno = failErrno;
        return browseError;
    }
    // The replies are copied, not used up: a second browse gets the same list, and changing the
    // list affects only operations started later. The operation passes to the caller, and deleting
    // it lowers the live count.
    auto* made = new ScriptedOperation(liveOperations, browseReplies);
    made->mBrowse = reply;
    *operation = made;
    return 0;
}

int32_t ScriptedDnsSd::Resolve(DnsSdRef* operation, uint32_t, uint32_t, const char* name, const char* regType,
                               const char* domain, DnsSdResolveReply reply)
{
    calls.push_back("resolve " + Text(name) + " " + Text(regType) + " " + Text(domain));
    *operation = nullptr;
    if (resolveError != 0)
        return resolveError;
    auto* made = new ScriptedOperation(liveOperations, resolveReplies);
    made->mResolve = reply;
    *operation = made;
    return 0;
}

int32_t ScriptedDnsSd::QueryRecord(DnsSdRef* operation, uint32_t, uint32_t, const char* fullName,
                                   uint16_t recordType, uint16_t recordClass, DnsSdQueryReply reply)
{
    calls.push_back("query " + Text(fullName) + " " + std::to_string(recordType) + " " + std::to_string(recordClass));
    *operation = nullptr;
    if (queryError != 0)
        return queryError;
    auto* made = new ScriptedOperation(liveOperations, queryReplies);
    made->mQuery = reply;
    *operation = made;
    return 0;
}

void ScriptedDnsSd::Pause(uint32_t seconds)
{
    calls.push_back("pause " + std::to_string(seconds));
}

} // namespace test
} // namespace qmx
