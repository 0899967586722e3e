// The certificates of the TLS tests, made with the openssl command the first time
// a test asks for them, in a fresh folder under /tmp that goes when the process
// ends: a test CA, a server certificate it signed for "localhost" and 127.0.0.1,
// one it signed for another host only, and a self-signed one for "localhost" and
// 127.0.0.1 that nothing trusts.
#pragma once

#include <string>

#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

struct TestCertificates
{
    // False when the openssl command failed; the paths are then empty.
    bool made = false;
    std::string caFile;
    PeerIdentity trusted;
    PeerIdentity otherHost;
    PeerIdentity selfSigned;
};

const TestCertificates& GetTestCertificates();

} // namespace test
} // namespace qmx
