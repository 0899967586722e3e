#include "remote/fields/FieldFactory.h"

namespace qmx
{

smart_ptr<I_Buffered_Field> Field_CreateInstance(bool, uint32_t, I_Table*, smart_ptr<I_Connection>, uint32_t)
{
    return nullptr;
}

} // namespace qmx
