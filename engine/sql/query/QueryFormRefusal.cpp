/*
 * Keeps the throw and its error code in one place, so callers need only pass the form's name.
 */
#include "engine/sql/query/QueryFormRefusal.h"

#include <cstdint>

#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
}

void RefuseQueryForm(const char* form)
{
    throw xFeatureError(kErrFeatureNotSupported, form);
}

} // namespace zsql
} // namespace qmx
