// What the harnesses of the client library's readers share.
#pragma once

#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"

namespace qmx
{
namespace fuzz
{

// A client connection that is never opened, with the client's proxy factories
// installed: field proxies made on it (a received result's columns) send nothing
// and register nothing, so a reader gets past its fields to the rows.
smart_ptr<I_Connection> UnopenedClientConnection();

} // namespace fuzz
} // namespace qmx
