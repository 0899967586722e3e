/*
 * Throws unconditionally, which lets value-returning stubs end without a return statement.
 */
#include "tests/support/UnexpectedCall.h"

#include "base/errors/xException.h"

namespace qmx
{
namespace test
{

void UnexpectedCall(const char* operation)
{
    throw xInternalError(0x99514, operation);
}

} // namespace test
} // namespace qmx
