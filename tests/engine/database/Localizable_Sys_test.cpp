/*
 * Checks the root localizable, whose settings come from the platform and which has no parent. The
 * expected locale and I/O converter are taken from freshly built ICU wrappers, so the tests do not
 * depend on the machine's own defaults. The shared instance is checked through its reference
 * count.
 */
#include "engine/database/Localizable_Sys.h"

#include <gtest/gtest.h>

#include "engine/database/Locale_ICU.h"
#include "icu/Converter_ICU.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using test::TextOf;

class LocalizableSysTest : public test::IcuTest
{
};

TEST_F(LocalizableSysTest, RootWithTheDefaultsOfThePlatform)
{
    smart_ptr<Localizable_Sys> system(new Localizable_Sys());
    EXPECT_EQ(static_cast<I_Localizable*>(system.get()), system->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(static_cast<I_Localizable*>(system.get()), system->QueryInterface(IID_I_Localizable));
    EXPECT_EQ(nullptr, system->QueryInterface(IID_I_SchemaStorable));

    EXPECT_EQ(nullptr, system->get_Parent().get());
    EXPECT_STREQ(Locale_ICU(nullptr).getName(), system->get_LocaleName());
    EXPECT_TRUE(system->get_HasOwnLocale());
    EXPECT_NE(nullptr, system->get_Collator());
    EXPECT_FALSE(system->get_NeedSwap());
    // No swap and no storage converter go together: text is stored as native UTF-16 and needs no
    // conversion.
    EXPECT_EQ(nullptr, system->get_StorageConverter());
    ASSERT_NE(nullptr, system->get_IOConverter());
    EXPECT_TRUE(system->get_HasOwnIOConverter());
    EXPECT_EQ(Converter_ICU().getType(), system->get_IOConverter()->getType());
    EXPECT_EQ(TextOf(Converter_ICU().get_Encoding()), TextOf(system->get_IOEncoding()));

    system->put_IOEncoding("ISO-8859-1");
    EXPECT_EQ(u"ISO-8859-1", TextOf(system->get_IOEncoding()));
}

TEST_F(LocalizableSysTest, OneSharedObjectWithAReferencePerCaller)
{
    smart_ptr<I_Localizable> first = GetLocalizableSys_icu();
    smart_ptr<I_Localizable> second = GetLocalizableSys_icu();
    ASSERT_NE(nullptr, first.get());
    EXPECT_EQ(first.get(), second.get());
    // Each call hands out a reference of its own.
    const int32_t before = first->AddRef();
    first->Release();
    smart_ptr<I_Localizable> third = GetLocalizableSys_icu();
    // The first AddRef gave `before`, and Release took that reference back. The third call adds
    // one that `third` still holds, so this AddRef must give before + 1.
    EXPECT_EQ(before + 1, first->AddRef());
    first->Release();
}

} // namespace
} // namespace qmx
