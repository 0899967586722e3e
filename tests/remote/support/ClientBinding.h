// Binds the client's own services into libzbase for one test (as the loader does
// through InitBackpointers) and puts the test doubles back afterwards, so the
// other tests of the program find the services they install.
#pragma once

#include <clocale>
#include <string>

#include "remote/stubs/ProxyFactories.h"
#include "tests/support/TestServices.h"

extern "C" void InitBackpointers();

namespace qmx
{
namespace test
{

class BoundClient
{
public:
    BoundClient() { InitBackpointers(); }
    ~BoundClient()
    {
        InstallTestServices();
        get_ProxyFactories() = ProxyFactories();
    }
    BoundClient(const BoundClient&) = delete;
    BoundClient& operator=(const BoundClient&) = delete;
};

// The wide-character classification and case mapping of the C library know
// non-ASCII characters only under a UTF-8 locale; the C locale is restored after.
class Utf8Locale
{
public:
    Utf8Locale() : mOld(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
    ~Utf8Locale() { std::setlocale(LC_CTYPE, mOld.c_str()); }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    std::string mOld;
};

} // namespace test
} // namespace qmx
