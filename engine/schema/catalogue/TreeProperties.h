// The two creation properties that carry an expression tree that is already compiled
// from the code that builds a field or a constraint to the factory that makes it.
// Neither is ever stored in the catalogue.
//   Prop_MethodTree  "METHOD_TREE": the method of a new calculated field, built
//                    straight from the tree with no text to compile
//   Prop_Check       "Check": the condition of a new CHECK constraint
#pragma once

#include "base/io/Property.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

class Prop_MethodTree : public PropertyIUnknown
{
public:
    explicit Prop_MethodTree(const smart_ptr<I_ENode>& tree)
        : PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(tree.get())))
    {
    }
};

class Prop_Check : public PropertyIUnknown
{
public:
    explicit Prop_Check(const smart_ptr<I_ENode>& condition)
        : PropertyIUnknown(String(u"Check"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(condition.get())))
    {
    }
};

} // namespace qmx
