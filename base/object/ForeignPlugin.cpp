#include "base/object/ForeignPlugin.h"

namespace qmx
{

ForeignPlugin_imp::~ForeignPlugin_imp()
{
    if (mBackRef)
    {
        *mBackRef = nullptr;
        mBackRef = nullptr;
    }
    if (mFinalize)
    {
        try
        {
            mFinalize(this);
        }
        catch (...)
        {
            // The host's callback failed while the object goes away; there is
            // nobody left to tell, and letting it out of a destructor would end
            // the process.
        }
    }
    mXtra = nullptr;
}

const INTERFACE_ITEM* ForeignPlugin::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
