#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* parent, SysItemKind kind) : mParent(nullptr), mKind(kind)
{
    put_ParentObject(parent);
}

void I_SchemaStorable_Impl::put_ParentObject(I_SchemaStorable* parent)
{
    mParent = parent;
    if (parent)
        mSchema = parent->get_Schema();
}

} // namespace qmx
