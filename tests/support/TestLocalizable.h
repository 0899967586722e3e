// Localisation doubles: a locale, a collator and a localisation object, enough for
// code that asks the system localisation object for its converter or collator.
//
// The collator compares UTF-16 units; at primary or secondary strength it ignores
// the case of ASCII letters. The locale maps the case of ASCII letters only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/I_Localizable.h"
#include "tests/support/TestConverter.h"

namespace qmx
{
namespace test
{

// One instance serves one owner: the attribute array is its sole state, so changing an attribute
// affects later comparisons made through this object and not those of another collator.
class TestCollator : public I_Collator
{
public:
    UColAttributeValue getAttribute(UColAttribute attribute, int32_t& status) const override;
    void setAttribute(UColAttribute attribute, UColAttributeValue value, int32_t& status) override;
    int32_t compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, int32_t& status) const override;
    const UChar* strstr(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength,
                        int32_t& status) const override;
    bool get_IsEqual(I_Collator* other) override;
    // The method is const while the interface hands out a plain void*, hence the const_cast. The
    // pointer is converted from TestCollator*, so a caller must cast it back to exactly that type
    // and not to I_Collator*.
    void* get_Imp() const override { return const_cast<TestCollator*>(this); }

private:
    bool IgnoresCase() const;
    bool Equal(UChar a, UChar b) const;

    // Eight values are written out because a shorter list would leave the remaining elements
    // zero-initialised, which need not equal kColVal_Default. If kColAttr_Count grows, add an
    // entry for each new attribute.
    UColAttributeValue mAttributes[kColAttr_Count] = {kColVal_Default, kColVal_Default, kColVal_Default,
                                                      kColVal_Default, kColVal_Default, kColVal_Default,
                                                      kColVal_Default, kColVal_Default};
};

class TestLocale : public I_Locale
{
public:
    explicit TestLocale(const char* name);

    // Points into mName, so the text is good only while this locale lives.
    const char* getName() const override { return mName.c_str(); }
    // Gives the caller a new collator to own. It starts with default attributes and takes nothing
    // from the locale.
    I_Collator* CreateCollator() const override { return new TestCollator(); }
    int32_t strToLower(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;
    int32_t strToUpper(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;

private:
    std::string mName;
};

// A root localisation object: its own locale, collator and I/O converter; no storage
// converter (UTF-16 storage) and no parent.
class TestLocalizable : public I_Localizable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    TestLocalizable();

    // The converter used when ConvertToUnicode / ConvertFromUnicode get none.
    TestConverter& get_TestConverter() { return *mIOConverter; }

    smart_ptr<I_Localizable> get_Parent() const override { return nullptr; }
    // The parent is dropped without an error, so get_Parent stays null whatever is passed.
    void put_Parent(smart_ptr<I_Localizable>, bool) override {}
    const char* get_LocaleName() const override { return mLocale->getName(); }
    void put_LocaleName(const char* name) override;
    void put_LocaleName(const String& name) override;
    UColAttributeValue get_CollationAttribute(UColAttribute attribute) const override;
    void put_CollationAttribute(UColAttribute attribute, UColAttributeValue value) override;
    String get_IOEncoding() const override;
    void put_IOEncoding(const char* encoding) override;
    void put_IOEncoding(const String& encoding) override;
    String get_StorageEncoding() const override;
    // Ignored as well: get_StorageConverter keeps answering null and get_HasOwnStorageConverter
    // false after any name is put.
    void put_StorageEncoding(const char*) override {}
    void put_StorageEncoding(const String&) override {}
    // With no parent there is nothing to inherit, so these answers are fixed and hold even before
    // any setting is put.
    bool get_HasOwnSettings() const override { return true; }
    bool get_HasOwnLocale() const override { return true; }
    bool get_HasOwnCollationAttributes() const override { return true; }
    bool get_HasOwnCollationAttribute(UColAttribute) const override { return true; }
    bool get_HasOwnStorageConverter() const override { return false; }
    bool get_HasOwnIOConverter() const override { return true; }
    bool get_NeedSwap() const override { return false; }
    // The getters here lend bare pointers that the unique_ptr members keep owning. Callers must
    // not delete them, unlike the result of TestLocale::CreateCollator.
    I_Locale* get_Locale() const override { return mLocale.get(); }
    I_Collator* get_Collator() const override { return mCollator.get(); }
    I_Converter* get_StorageConverter() const override { return nullptr; }
    I_Converter* get_IOConverter() const override { return mIOConverter.get(); }
    UChar* ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                            I_Converter* converter) override;
    char* ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                             I_Converter* converter) override;
    // Stores the bare pointer without looking for duplicates, so a child added twice is listed
    // twice.
    void AddLocalizable(I_Localizable* child) override { mChildren.push_back(child); }
    void RemoveLocalizable(I_Localizable* child) override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    std::unique_ptr<TestLocale> mLocale;
    std::unique_ptr<I_Collator> mCollator;
    // Held as the concrete type so that get_TestConverter can return it without a cast. That
    // method dereferences it unchecked, so it must not be null.
    std::unique_ptr<TestConverter> mIOConverter;
    std::vector<I_Localizable*> mChildren;
};

} // namespace test
} // namespace qmx
