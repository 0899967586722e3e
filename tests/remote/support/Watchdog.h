// Ends the test process when a test runs past its bound, so that a socket test
// that waits for bytes that never come fails instead of hanging the suite.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qmx
{
namespace test
{

class Watchdog
{
public:
    // After `seconds` without destruction the process prints `what` and exits 3.
    explicit Watchdog(const char* what, int seconds = 30);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mCancelled = false;
    std::thread mThread;
};

} // namespace test
} // namespace qmx
