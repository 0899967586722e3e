// One row of a stub class's method table: the method, its command id and its error
// convention. The tables are the contract with the server; the stub methods are
// written from them, so later classes only add tables.
#pragma once

#include <cstdint>

namespace qmx
{

struct StubMethod
{
    enum Convention
    {
        // An error answer or failure is thrown to the caller.
        kThrows,
        // Any failure gives the method's default result.
        kNoThrow,
        // Sends nothing and answers a fixed result.
        kLocal
    };

    const char* name;
    // 0 for a local placeholder.
    uint32_t command;
    Convention convention;
    // The request carries a key: every copy of it that the client lets go of is
    // wiped (RemoteCall).
    bool carriesSecret = false;
};

} // namespace qmx
