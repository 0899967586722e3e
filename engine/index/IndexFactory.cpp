/*
 * Maps a field's index kind to the matching creation function and passes on only the arguments
 * that kind takes. The result still has to be created or opened by the caller.
 */
#include "engine/index/IndexFactory.h"

#include "engine/index/I_Index.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/Index_String.h"
#include "engine/index/Index_Unique.h"

namespace qmx
{

smart_ptr<I_Index> CreateIndex(uint32_t kind, const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                               const String& name, const smart_ptr<I_IndexStyle>& style, I_Converter* converter)
{
    switch (kind)
    {
    case kIndexKind_Byte:
        return CreateIndex_Byte(value, file, name);
    case kIndexKind_Unique:
        return CreateIndex_Unique(value, file, name);
    case kIndexKind_NotUnique:
        return CreateIndex_NotUnique(value, file, name, converter);
    // Both string kinds share one creation function; the flag after the style makes the index
    // unique or not.
    case kIndexKind_String:
        return CreateIndex_NotUnique_String(value, file, name, style, false, converter);
    case kIndexKind_UniqueString:
        return CreateIndex_NotUnique_String(value, file, name, style, true, converter);
    default:
        // The caller must check for null, as an unknown kind does not throw.
        return nullptr;
    }
}

} // namespace qmx
