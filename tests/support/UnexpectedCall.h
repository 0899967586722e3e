// What the test doubles do in an operation that they do not offer: a test that
// reaches one uses the double for more than it was made for.
#pragma once

namespace qmx
{
namespace test
{

// Throws xInternalError 0x99514 (function must not be called) with `operation`
// ("FakeTable::AddRecord") as its parameter.
[[noreturn]] void UnexpectedCall(const char* operation);

} // namespace test
} // namespace qmx
