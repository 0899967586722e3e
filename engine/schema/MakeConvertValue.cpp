#include "engine/schema/MakeConvertValue.h"

#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"

namespace qmx
{

namespace
{

// Room for 128 units (256 bytes) before the terminator: above the 255 bytes of an
// index form, which CopyFromIndex reads up to the capacity.
constexpr int32_t kIndexFormUnits = 129;

} // namespace

smart_ptr<Value_string> MakeConvertValue(const Value_string& model, I_Converter* converter)
{
    if (!converter)
        return nullptr;
    return smart_ptr<Value_string>(
        new Value_string(kIndexFormUnits, smart_ptr<I_Localizable>(model.get_Localizable())));
}

} // namespace qmx
