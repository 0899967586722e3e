// qmx::CreateIndex: the index object of the kind a field asks for (its
// DefineIndexType), over the field's index file:
//   1 byte index           (CreateIndex_Byte)
//   2 unique index         (CreateIndex_Unique)
//   3 non-unique index     (CreateIndex_NotUnique, with the converter)
//   4 string index         (CreateIndex_NotUnique_String, style, not unique, converter)
//   5 unique string index  (CreateIndex_NotUnique_String, style, unique, converter)
// Any other kind makes no index.
#pragma once

#include <cstdint>

#include "base/object/I_IndexStyle.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Converter;
class I_File;
class I_Index;
class I_Value;
class String;

enum EIndexKind : uint32_t
{
    kIndexKind_Byte = 1,
    kIndexKind_Unique = 2,
    kIndexKind_NotUnique = 3,
    kIndexKind_String = 4,
    kIndexKind_UniqueString = 5
};

// A new index of `kind` over `file`, neither created nor opened (the caller calls
// its Create or Open); null for an unknown kind. `value` fixes the type of the stored
// values; the style and the converter reach only the kinds listed above.
smart_ptr<I_Index> CreateIndex(uint32_t kind, const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                               const String& name, const smart_ptr<I_IndexStyle>& style, I_Converter* converter);

} // namespace qmx
