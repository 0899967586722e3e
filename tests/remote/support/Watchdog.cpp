/*
 * Bounds a scope by time: the constructor's thread waits on mDone and ends the process with code 3
 * unless the destructor sets mCancelled first.
 */
#include "tests/remote/support/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qmx
{
namespace test
{

Watchdog::Watchdog(const char* what, int seconds)
{
    const std::string name(what);
    mThread = std::thread(
        [this, name, seconds]
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return mCancelled; }))
            {
                std::fprintf(stderr, "watchdog: %s ran past %d seconds\n", name.c_str(), seconds);
                std::fflush(stderr);
                // Leaves without destructors or exit handlers, which could themselves block on the
                // stuck test.
                std::_Exit(3);
            }
        });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCancelled = true;
    }
    mDone.notify_one();
    mThread.join();
}

} // namespace test
} // namespace qmx
