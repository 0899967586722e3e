#include "engine/schema/fields/Predicate_Field_RegEx.h"

#include "base/values/I_Value.h"

namespace qmx
{

Predicate_Field_RegEx_Value::Predicate_Field_RegEx_Value(const smart_ptr<const I_Value>& pattern)
{
    // A pattern that does not compile leaves no expression, which matches nothing.
    mRegEx.put_Pattern(pattern && !pattern->get_IsNull() ? pattern->get_String(-1) : String(), kRegex_None);
}

bool Predicate_Field_RegEx_Value::operator()(const I_Value& value) const
{
    return mRegEx.Is_Match(value.get_String(-1));
}

} // namespace qmx
