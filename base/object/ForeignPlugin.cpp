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
        mFinalize(this);
}

} // namespace qmx
