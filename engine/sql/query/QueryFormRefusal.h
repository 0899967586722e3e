// The refusal of a query or table form whose preparation the engine does not offer
// yet: the statement fails at preparation instead of running without a result.
#pragma once

namespace qmx
{
namespace zsql
{

// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) with the form's name.
[[noreturn]] void RefuseQueryForm(const char* form);

} // namespace zsql
} // namespace qmx
