// qmx::zsql::ZC_Gen_DatabaseInfo: the stub of I_DatabaseInfo, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_DatabaseInfo : public I_DatabaseInfo, public ZC_Connectable_Imp
{
};

} // namespace zsql
} // namespace qmx
