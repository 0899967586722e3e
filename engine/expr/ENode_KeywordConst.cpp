/*
 * Writes the name given at construction as the node's whole dump.
 */
#include "engine/expr/ENode_KeywordConst.h"

#include "engine/expr/NodePrint.h"

namespace qmx
{

void ENode_KeywordConst::DumpSelf(I_OStream& stream)
{
    print(stream, mName);
}

} // namespace qmx
