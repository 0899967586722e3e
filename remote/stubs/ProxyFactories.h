// The proxy factories that the stubs' object results go to, one per kind:
//
//   kind           wanted interface     factory
//   database       I_Database           database (the client core installs it)
//   table          I_Table              table (the client core installs it)
//   link           I_Link               link, after the i16 link kind is read
//   index style    I_IndexStyle         indexStyle (the client core installs it)
//   localizable    I_Localizable        Localyzable_CreateInstance: always null
//   query result   zsql::QueryResult    QueryResult_CreateInstance: always null
//
// A factory makes the proxy, sets its remote id and connection, registers it under
// the id and returns it with one reference. An object result of a kind whose
// factory is not installed fails with xConnectionError 0xA000
// ERR_FEATURE_NOT_SUPPORTED.
#pragma once

#include <cstdint>
#include <functional>

#include "base/errors/QueryResult.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/I_Localizable.h"
#include "remote/stubs/ObjectResults.h"

namespace qmx
{

struct ProxyFactories
{
    std::function<smart_ptr<I_Database>(uint32_t id, smart_ptr<I_Connection> connection)> database;
    std::function<smart_ptr<I_Table>(uint32_t id, smart_ptr<I_Connection> connection)> table;
    std::function<smart_ptr<I_Link>(uint32_t id, smart_ptr<I_Connection> connection, ELinkKind kind)> link;
    std::function<smart_ptr<I_IndexStyle>(uint32_t id, smart_ptr<I_Connection> connection)> indexStyle;
};

// The process's factories; the client core fills them in when it loads.
ProxyFactories& get_ProxyFactories();

smart_ptr<I_Localizable> Localyzable_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection);
smart_ptr<zsql::QueryResult> QueryResult_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection);

// The object-result factories of the kinds, over get_ProxyFactories().
ObjectResultFactory<I_Database> DatabaseResult();
ObjectResultFactory<I_Table> TableResult();
ObjectResultFactory<I_Link> LinkResult();
ObjectResultFactory<I_IndexStyle> IndexStyleResult();
ObjectResultFactory<I_Localizable> LocalizableResult();
ObjectResultFactory<zsql::QueryResult> QueryResultResult();

} // namespace qmx
