/*
 * Answers interface queries for calculated-field methods and replaces a text, dropping what was
 * compiled from the old one.
 */
#include "engine/schema/fields/Method_Imp.h"

#include "base/object/InterfaceIds.h"

namespace qmx
{

const INTERFACE_ITEM* Method_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Method, OffsetOf<I_Method>(this)}, {0, 0}};
    return table;
}

void Method_Imp::put_Text(const UChar* text)
{
    StoreText(text);
    ForgetCompiledCode();
}

} // namespace qmx
