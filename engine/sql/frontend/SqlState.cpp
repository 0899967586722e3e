#include "engine/sql/frontend/SqlState.h"

#include <cstdlib>
#include <string>

#include "base/errors/ErrorMap.h"
#include "base/errors/ZsqlErrorMap.h"
#include "base/errors/xException.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSqlStateValueInvalid = 0x62507; // ERR_SQLSTATE_VALUE_INVALID
// The characters of an SQLSTATE.
constexpr size_t kSqlStateLength = 5;

uint32_t CodeOfName(const std::string& name)
{
    if (const ErrorEntry* entry = qmx::FindErrorEntry(name.c_str()))
        return entry->code;
    if (const ErrorEntry* entry = zsql::FindErrorEntry(name.c_str()))
        return entry->code;
    throw xValueError(kErrSqlStateValueInvalid, name.c_str());
}

} // namespace

uint32_t GetSqlState(const char* text, int32_t length)
{
    const std::string written = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    char* end = nullptr;
    // The code is the low 32 bits of what base 16 reads, as the 32-bit strtoul gave.
    const uint32_t number = static_cast<uint32_t>(std::strtoul(written.c_str(), &end, 16));
    uint32_t code = 0;
    if (end != written.c_str() + written.size())
        code = CodeOfName(written);
    else if (written.size() == kSqlStateLength)
        code = number;
    if (code == 0)
        throw xValueError(kErrSqlStateValueInvalid, written.c_str());
    return code;
}

} // namespace zsql
} // namespace qmx
