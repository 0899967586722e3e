// Localisation objects made by the loaded library: locales, their collators and
// the localisation settings (locale, collation attributes, encodings) that
// databases, tables and string fields inherit from their parents.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/I_Converter.h"
#include "base/text/String.h"
#include "base/text/UChar.h"

namespace qmx
{

// Collation attributes, numbered as ICU numbers them.
enum UColAttribute : int32_t
{
    kColAttr_FrenchCollation = 0,
    kColAttr_AlternateHandling = 1,
    kColAttr_CaseFirst = 2,
    kColAttr_CaseLevel = 3,
    kColAttr_NormalizationMode = 4,
    kColAttr_Strength = 5,
    kColAttr_HiraganaQuaternaryMode = 6,
    kColAttr_NumericCollation = 7,
    kColAttr_Count = 8
};

// Values of the collation attributes, numbered as ICU numbers them.
enum UColAttributeValue : int32_t
{
    kColVal_Default = -1,
    kColVal_Primary = 0,
    kColVal_Secondary = 1,
    kColVal_Tertiary = 2,
    kColVal_Quaternary = 3,
    kColVal_Identical = 15,
    kColVal_Off = 16,
    kColVal_On = 17,
    kColVal_Shifted = 20,
    kColVal_NonIgnorable = 21,
    kColVal_LowerFirst = 24,
    kColVal_UpperFirst = 25
};

// Collation of UTF-16 text under a locale's rules. Deleted by its creator.
class I_Collator
{
public:
    virtual ~I_Collator() {}

    virtual UColAttributeValue getAttribute(UColAttribute attribute, int32_t& status) const = 0;
    virtual void setAttribute(UColAttribute attribute, UColAttributeValue value, int32_t& status) = 0;
    // Negative, 0 or positive.
    virtual int32_t compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB,
                            int32_t& status) const = 0;
    // The first place in `text` that equals `pattern` under this collator, or null.
    virtual const UChar* strstr(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength,
                                int32_t& status) const = 0;
    // True when both collate alike; false for a null collator.
    virtual bool get_IsEqual(I_Collator* other) = 0;
    // The underlying library's collator handle.
    virtual void* get_Imp() const = 0;
    // At most `capacity` leading bytes of a sort key of the text: the bytewise order
    // of two such prefixes, each padded with zero bytes to the capacity, is this
    // collator's order of the texts wherever the padded prefixes differ. The bytes
    // written; 0 when the collator makes no sort keys.
    virtual int32_t getSortKeyPrefix(const UChar*, int32_t, uint8_t*, int32_t) const { return 0; }
    // A cheaper key of the same kind for texts of simple characters: at most
    // `capacity` bytes, one a character, each the rank of the character's primary
    // weight among those of the simple characters (1 the lowest). Two such keys,
    // each padded with zero bytes to the capacity, order two texts as this collator
    // does wherever they differ; they are never compared with getSortKeyPrefix's. The
    // bytes written; -1 when a unit of the text is not simple (here always).
    virtual int32_t getPrimaryRanks(const UChar*, int32_t, uint8_t*, int32_t) const { return -1; }
    // The whole sort key of the text, ending in its one zero byte: the bytewise order
    // of two whole keys is this collator's order of the texts, and the keys are equal
    // where it finds the texts equal. The key's length in bytes; when that is more than
    // `capacity`, the bytes written are not a key. 0 when the collator makes no sort
    // keys.
    virtual int32_t getSortKey(const UChar*, int32_t, uint8_t*, int32_t) const { return 0; }
};

// Deleted by its creator.
class I_Locale
{
public:
    virtual ~I_Locale() {}

    virtual const char* getName() const = 0;
    // A new collator for this locale, owned by the caller.
    virtual I_Collator* CreateCollator() const = 0;
    // Return the mapped length in units.
    virtual int32_t strToLower(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const = 0;
    virtual int32_t strToUpper(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const = 0;
};

class I_Localizable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Localizable;

    virtual smart_ptr<I_Localizable> get_Parent() const = 0;
    virtual void put_Parent(smart_ptr<I_Localizable> parent, bool reset) = 0;
    virtual const char* get_LocaleName() const = 0;
    virtual void put_LocaleName(const char* name) = 0;
    virtual void put_LocaleName(const String& name) = 0;
    virtual UColAttributeValue get_CollationAttribute(UColAttribute attribute) const = 0;
    virtual void put_CollationAttribute(UColAttribute attribute, UColAttributeValue value) = 0;
    virtual String get_IOEncoding() const = 0;
    virtual void put_IOEncoding(const char* encoding) = 0;
    virtual void put_IOEncoding(const String& encoding) = 0;
    virtual String get_StorageEncoding() const = 0;
    virtual void put_StorageEncoding(const char* encoding) = 0;
    virtual void put_StorageEncoding(const String& encoding) = 0;
    virtual bool get_HasOwnSettings() const = 0;
    virtual bool get_HasOwnLocale() const = 0;
    virtual bool get_HasOwnCollationAttributes() const = 0;
    virtual bool get_HasOwnCollationAttribute(UColAttribute attribute) const = 0;
    virtual bool get_HasOwnStorageConverter() const = 0;
    virtual bool get_HasOwnIOConverter() const = 0;
    virtual bool get_NeedSwap() const = 0;
    // Borrowed pointers, possibly null; they live as long as this object.
    virtual I_Locale* get_Locale() const = 0;
    virtual I_Collator* get_Collator() const = 0;
    virtual I_Converter* get_StorageConverter() const = 0;
    virtual I_Converter* get_IOConverter() const = 0;
    // Return the address after the last unit (byte) written; a null converter
    // means this object's I/O converter.
    virtual UChar* ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                                    I_Converter* converter) = 0;
    virtual char* ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                                     I_Converter* converter) = 0;
    virtual void AddLocalizable(I_Localizable* child) = 0;
    virtual void RemoveLocalizable(I_Localizable* child) = 0;
};

} // namespace qmx
