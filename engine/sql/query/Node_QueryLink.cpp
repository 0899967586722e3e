#include "engine/sql/query/Node_QueryLink.h"

namespace qmx
{
namespace zsql
{

void Node_QueryLink::Dump(I_OStream&) {}

} // namespace zsql
} // namespace qmx
