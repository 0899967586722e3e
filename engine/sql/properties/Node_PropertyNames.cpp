#include "engine/sql/properties/Node_PropertyNames.h"

#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr PropertyName kLocalizableNames[] = {
    {"LocaleName", kPropLocaleName},
    {"StorageEncoding", kPropStorageEncoding},
    {"IOEncoding", kPropIOEncoding},
    {"FrenchCollation", 7},
    {"AlternateHandling", 8},
    {"CaseFirst", 9},
    {"CaseLevel", 10},
    {"NormalizationMode", 11},
    {"Strength", 12},
    {"HiraganaQuaternaryMode", 13},
    {"NumericCollation", 14},
};

constexpr PropertyName kEncryptableNames[] = {
    {"Encrypted", kPropEncrypted},
    {"StructureEncrypted", kPropStructureEncrypted},
    {"RequiresEncryptionKey", kPropRequiresEncryptionKey},
};

UChar AsciiUpper(UChar c)
{
    return c >= u'a' && c <= u'z' ? static_cast<UChar>(c - u'a' + u'A') : c;
}

} // namespace

int32_t FindPropertyId(const String& name, const PropertyName* names, std::size_t count)
{
    if (name.isEmpty())
        return -1;
    // The first unit chooses the candidates, so that a case folding of the whole
    // name (a long s, a Kelvin sign) never lets another first letter through.
    const UChar first = name.charAt(0);
    for (std::size_t i = 0; i < count; ++i)
    {
        const UChar letter = static_cast<UChar>(static_cast<unsigned char>(names[i].name[0]));
        if (first != letter && AsciiUpper(first) != AsciiUpper(letter))
            continue;
        if (name.caseCompare(names[i].name) == 0)
            return names[i].id;
    }
    return -1;
}

int32_t FindLocalizableId(const String& name)
{
    return FindPropertyId(name, kLocalizableNames);
}

int32_t FindEncryptableId(const String& name)
{
    return FindPropertyId(name, kEncryptableNames);
}

} // namespace zsql
} // namespace qmx
