// What the plug-in libraries of the plug-in host tests agree on with the tests.
#pragma once

#include <cstdint>

namespace qmx
{
namespace test
{

// The type code that the value plug-in registers: none of the system's own.
constexpr uint32_t kPluginTypeCode = 200;

} // namespace test
} // namespace qmx
