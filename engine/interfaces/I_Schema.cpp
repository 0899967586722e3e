/*
 * Default reads of long texts, built on the catalogue's own virtual getters: the value first, then
 * the text column.
 */
#include "engine/interfaces/I_Schema.h"

#include "engine/interfaces/I_SchemaStorable.h"

namespace qmx
{

String I_Schema::GetLongProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind)
{
    // An absent property and an empty value look alike here; both lead to the text column.
    const String text = GetProperty(object, kind, nullptr);
    return text.isEmpty() ? GetPropertyText(object, kind, nullptr) : text;
}

String I_Schema::GetLongProperty(uint32_t item, SysItemKind kind)
{
    const String text = GetProperty(item, kind, nullptr);
    return text.isEmpty() ? GetPropertyText(item, kind, nullptr) : text;
}

bool I_Schema::HasAnyProperty(smart_ptr<I_SchemaStorable>, SysItemKind, SysItemKind)
{
    // True is the answer that can't make a caller skip a stored property.
    return true;
}

} // namespace qmx
