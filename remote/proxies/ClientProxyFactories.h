// The factories of the client core's own proxies, and their installation into the
// stubs' factory table (get_ProxyFactories), which InitBackpointers does when the
// library is bound. A factory makes the proxy, gives it the remote id and the
// connection, registers it under the id and returns it with one reference held by
// the result; a database proxy made here is not attached and not listed in the
// database manager.
#pragma once

#include <cstdint>

#include "base/object/I_Connection.h"
#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

smart_ptr<I_Database> Database_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection);
// The table proxy has received its structure (one command 7) when it is returned;
// a failure of that exchange releases the proxy and passes on.
smart_ptr<I_Table> Table_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection);
// Nothing is sent.
smart_ptr<I_IndexStyle> IndexStyle_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection);

// Fills the factory table's entries for the proxies above and for links
// (Link_CreateInstance).
void InstallClientProxyFactories();

} // namespace qmx
