// qmx::ZC_Gen_Field: the stub of I_Field, first base of the field proxies' column
// policies, declared with its two bases so that object arguments and the proxies
// can name it (other stubs send a field as the remote id of this part). Its field
// methods come with its method table; the column-buffer operations of
// I_Buffered_Field stay with the column policies.
#pragma once

#include "remote/fields/I_Buffered_Field.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Field : public I_Buffered_Field, public ZC_Connectable_Imp
{
};

} // namespace qmx
