#include "tests/fuzz/FuzzClient.h"

#include "base/text/String.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/proxies/ClientProxyFactories.h"

namespace qmx
{
namespace fuzz
{

smart_ptr<I_Connection> UnopenedClientConnection()
{
    InstallClientProxyFactories();
    return smart_ptr<I_Connection>(
        new ZC_Connection(String("fuzz"), String("fuzz"), String(), nullptr, ZC_Connection::kDefaultPort, 5, nullptr));
}

} // namespace fuzz
} // namespace qmx
