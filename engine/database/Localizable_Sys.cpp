#include "engine/database/Localizable_Sys.h"

namespace qmx
{

Localizable_Sys::Localizable_Sys() : Localizable_Imp(true, false)
{
    AdoptIOConverter(MakeConverter(nullptr), true);
}

const INTERFACE_ITEM* Localizable_Sys::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {IID_I_Localizable, OffsetOf<I_Localizable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Localizable> GetLocalizableSys_icu()
{
    // A function-local static: built once even when two threads race on the first
    // call, released by the static destructors at exit.
    static const smart_ptr<I_Localizable> sSystem(new Localizable_Sys());
    return sSystem;
}

} // namespace qmx
