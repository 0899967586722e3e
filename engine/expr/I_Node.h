// qmx::I_Node: what every tree node of the engine offers (expression nodes, plan
// nodes, SQL statement nodes, EXPLAIN records, name lists): it prints itself.
//
// Slot order after the five operations of I_Unknown: 6 Dump.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"

namespace qmx
{

class I_OStream;

class I_Node : public virtual I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Node;

    // Writes the node's lines at the stream's current indentation; children one
    // step deeper. The indentation is the same afterwards.
    virtual void Dump(I_OStream& stream) = 0;
};

} // namespace qmx
