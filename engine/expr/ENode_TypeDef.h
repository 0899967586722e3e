// qmx::ENode_TypeDef: a declared SQL data type (type, its name as written, and the
// length, precision, scale and time zone written with it). The parser's data-type
// rule fills the fields; parameters and variables keep it as their declared type
// and the node factories make a constant of that type from it. It travels in the
// parse tree and dumps itself but is never evaluated: it reads as NULL, and
// Preprocess leaves it in place.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_TypeDef : public ENode
{
public:
    ENode_TypeDef() : ENode(kNode_Other) {}

    // "Date Type:", then one step in: "DateType = <type>" (type not 0); one more
    // step in: the type name, and each of the four numbers that is not 0.
    void Dump(I_OStream& stream) override;

    // Read by the factories as a type code.
    int32_t mType = 0;
    String mTypeName;
    uint32_t mLength = 0;
    uint16_t mPrecision = 0;
    uint16_t mScale = 0;
    int32_t mTimeZone = 0; // the number written with ZONE
};

} // namespace qmx
