// The names of the property statements and their numeric ids. A name is looked up in
// a list by its first UTF-16 unit (the candidates whose first letter is that letter
// in either case) and then compared whole without regard to case.
//
// Ids shared by every owner kind: 0 a custom property (any name that is no built-in
// property of the owner), 1-3 the encryptable properties, 4-14 the localizable ones
// (7-14 the collation attributes 0-7); each owner kind numbers its own above 14.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmx
{

class String;

namespace zsql
{

struct PropertyName
{
    const char* name;
    int32_t id;
};

constexpr int32_t kPropCustom = 0;
constexpr int32_t kPropEncrypted = 1;
constexpr int32_t kPropStructureEncrypted = 2;
constexpr int32_t kPropRequiresEncryptionKey = 3;
constexpr int32_t kPropLocaleName = 4;
constexpr int32_t kPropStorageEncoding = 5;
constexpr int32_t kPropIOEncoding = 6;
constexpr int32_t kPropFirstCollation = 7;
constexpr int32_t kPropLastCollation = 14;
// Ids that several owner kinds share.
constexpr int32_t kPropID = 15;
constexpr int32_t kPropStorageType = 26;
constexpr int32_t kPropSize = 27;
constexpr int32_t kPropIndexCount = 29;
constexpr int32_t kPropLinkCount = 30;
constexpr int32_t kPropTriggerCount = 34;
constexpr int32_t kPropPropertyCount = 36;

// The id of the first entry that `name` names, or -1.
int32_t FindPropertyId(const String& name, const PropertyName* names, std::size_t count);
template <std::size_t N> int32_t FindPropertyId(const String& name, const PropertyName (&names)[N])
{
    return FindPropertyId(name, names, N);
}

// Ids 4-14, or -1.
int32_t FindLocalizableId(const String& name);
// Ids 1-3, or -1.
int32_t FindEncryptableId(const String& name);

} // namespace zsql
} // namespace qmx
