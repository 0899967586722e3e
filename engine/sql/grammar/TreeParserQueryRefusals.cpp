// The table references that the tree parser recognises but cannot build yet.
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

void ZSQL_TreeParser::RefuseNaturalJoin()
{
    RefuseQueryForm("Natural join");
}

} // namespace zsql
} // namespace qmx
