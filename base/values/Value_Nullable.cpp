/*
 * Emits the nullable boolean, integer and object-pointer values once for the whole program. The
 * list has to stay in step with the extern declarations in the header: a line present only there
 * leaves users of that class with undefined symbols at link time.
 */
#include "base/values/Value_Nullable.h"

namespace qmx
{

template class Value_Numeric_Nullable<kTypeBoolean, kCategoryUnsigned, policyInPlace<type_traits<bool>>>;
template class Value_Numeric_Nullable<kTypeByte, kCategoryUnsigned, policyInPlace<type_traits<uint8_t>>>;
template class Value_Numeric_Nullable<kTypeShort, kCategorySigned, policyInPlace<type_traits<int16_t>>>;
template class Value_Numeric_Nullable<kTypeUShort, kCategoryUnsigned, policyInPlace<type_traits<uint16_t>>>;
template class Value_Numeric_Nullable<kTypeMedium, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
template class Value_Numeric_Nullable<kTypeUMedium, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
// Not a repeat of kTypeMedium: the storage is the same, but another code makes another class.
template class Value_Numeric_Nullable<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
template class Value_Numeric_Nullable<kTypeULong, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
template class Value_Numeric_Nullable<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>;
template class Value_Numeric_Nullable<kTypeULLong, kCategoryUnsigned, policyInPlace<type_traits<uint64_t>>>;
template class Value_Numeric_Nullable<kTypeObjectPtr, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;

} // namespace qmx
