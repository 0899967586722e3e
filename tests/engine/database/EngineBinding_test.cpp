/*
 * Checks that InitBackpointers points the base library's function pointers and its string factory
 * at the engine's ICU routines. One table reads the pointers as they stand and another lists the
 * routines expected; both carry the same names in the same order, so a single vector comparison
 * covers them all. The pointers are globals of the whole program, which is why the fixture puts
 * the test doubles back around each test. The tests bind directly, then through the loader, and
 * last call through the bound pointers to see real results.
 */
#include "engine/database/EngineBinding.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "base/loader/Loader.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/database/Locale_ICU.h"
#include "engine/database/Localizable_Sys.h"
#include "engine/database/StringFactory.h"
#include "engine/index/text/IcuStringRoutines.h"
#include "icu/Converter_ICU.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Entry = void (*)();
using Slots = std::vector<std::pair<std::string, Entry>>;

// Gives function pointers of different signatures one type, so that they fit in one vector. C++
// keeps their identity across the cast, but a call through Entry would be undefined, so the result
// serves for comparison only.
template <class F> Entry AsEntry(F function)
{
    return reinterpret_cast<Entry>(function);
}

// Every pointer that InitBackpointers fills, by name.
Slots Installed()
{
    // The values are copied at the moment of the call, so a result kept from before a later
    // binding still shows the old state. A new pointer needs an entry here and one at the same
    // position in Engine().
    return {
        {"pzu_detectUnicodeSignature", AsEntry(pzu_detectUnicodeSignature)},
        {"pzu_isalpha", AsEntry(pzu_isalpha)},
        {"pzu_isdigit", AsEntry(pzu_isdigit)},
        {"pzu_isspace", AsEntry(pzu_isspace)},
        {"pzu_strchr", AsEntry(pzu_strchr)},
        {"pzu_strrchr", AsEntry(pzu_strrchr)},
        {"pzu_strcmp_uu", AsEntry(pzu_strcmp_uu)},
        {"pzu_strcmp_ua", AsEntry(pzu_strcmp_ua)},
        {"pzu_strcmp_au", AsEntry(pzu_strcmp_au)},
        {"pzu_strcoll_uu", AsEntry(pzu_strcoll_uu)},
        {"pzu_strcoll_ss", AsEntry(pzu_strcoll_ss)},
        {"pzu_strcpy_uu", AsEntry(pzu_strcpy_uu)},
        {"pzu_strcpy_ua", AsEntry(pzu_strcpy_ua)},
        {"pzu_stricmp_uu", AsEntry(pzu_stricmp_uu)},
        {"pzu_stricmp_ua", AsEntry(pzu_stricmp_ua)},
        {"pzu_stricmp_au", AsEntry(pzu_stricmp_au)},
        {"pzu_strlen", AsEntry(pzu_strlen)},
        {"pzu_strncat", AsEntry(pzu_strncat)},
        {"pzu_strncmp_uu", AsEntry(pzu_strncmp_uu)},
        {"pzu_strncmp_ua", AsEntry(pzu_strncmp_ua)},
        {"pzu_strncmp_au", AsEntry(pzu_strncmp_au)},
        {"pzu_strncpy", AsEntry(pzu_strncpy)},
        {"pzu_u2a", AsEntry(pzu_u2a)},
        {"pzu_a2u", AsEntry(pzu_a2u)},
        {"pFromUnicodeToDefaultCP", AsEntry(pFromUnicodeToDefaultCP)},
        {"pFromDefaultCPToUnicode", AsEntry(pFromDefaultCPToUnicode)},
        {"pzu_strFromWCS", AsEntry(pzu_strFromWCS)},
        {"pzu_strToWCS", AsEntry(pzu_strToWCS)},
        {"pzu_toupper", AsEntry(pzu_toupper)},
        {"pGetLocalizableSys", AsEntry(internal::pGetLocalizableSys)},
        {"pCreateConverter_void", AsEntry(internal::pCreateConverter_void)},
        {"pCreateConverter_a", AsEntry(internal::pCreateConverter_a)},
        {"pCreateLocale", AsEntry(internal::pCreateLocale)},
    };
}

// What the engine is to install, in the same order.
Slots Engine()
{
    // Vectors compare element by element, name and pointer together, so an entry out of order
    // fails even when the binding itself is right.
    return {
        {"pzu_detectUnicodeSignature", AsEntry(zu_detectUnicodeSignature_icu)},
        {"pzu_isalpha", AsEntry(zu_isalpha_icu)},
        {"pzu_isdigit", AsEntry(zu_isdigit_icu)},
        {"pzu_isspace", AsEntry(zu_isspace_icu)},
        {"pzu_strchr", AsEntry(zu_strchr_icu)},
        {"pzu_strrchr", AsEntry(zu_strrchr_icu)},
        {"pzu_strcmp_uu", AsEntry(zu_strcmp_uu_icu)},
        {"pzu_strcmp_ua", AsEntry(zu_strcmp_ua_icu)},
        {"pzu_strcmp_au", AsEntry(zu_strcmp_au_icu)},
        {"pzu_strcoll_uu", AsEntry(zu_strcoll_uu_icu)},
        {"pzu_strcoll_ss", AsEntry(zu_strcoll_ss_icu)},
        {"pzu_strcpy_uu", AsEntry(zu_strcpy_uu_icu)},
        {"pzu_strcpy_ua", AsEntry(zu_strcpy_ua_icu)},
        {"pzu_stricmp_uu", AsEntry(zu_stricmp_uu_icu)},
        {"pzu_stricmp_ua", AsEntry(zu_stricmp_ua_icu)},
        {"pzu_stricmp_au", AsEntry(zu_stricmp_au_icu)},
        {"pzu_strlen", AsEntry(zu_strlen_icu)},
        {"pzu_strncat", AsEntry(zu_strncat_icu)},
        {"pzu_strncmp_uu", AsEntry(zu_strncmp_uu_icu)},
        {"pzu_strncmp_ua", AsEntry(zu_strncmp_ua_icu)},
        {"pzu_strncmp_au", AsEntry(zu_strncmp_au_icu)},
        {"pzu_strncpy", AsEntry(zu_strncpy_icu)},
        {"pzu_u2a", AsEntry(zu_u2a_icu)},
        {"pzu_a2u", AsEntry(zu_a2u_icu)},
        {"pFromUnicodeToDefaultCP", AsEntry(zu_FromUnicodeToDefaultCP_icu)},
        {"pFromDefaultCPToUnicode", AsEntry(zu_FromDefaultCPToUnicode_icu)},
        {"pzu_strFromWCS", AsEntry(zu_strFromWCS_icu)},
        {"pzu_strToWCS", AsEntry(zu_strToWCS_icu)},
        {"pzu_toupper", AsEntry(zu_toupper_icu)},
        {"pGetLocalizableSys", AsEntry(GetLocalizableSys_icu)},
        {"pCreateConverter_void", AsEntry(CreateConverter_void_icu)},
        {"pCreateConverter_a", AsEntry(CreateConverter_a_icu)},
        {"pCreateLocale", AsEntry(CreateLocale_icu)},
    };
}

// Starts from the test doubles, whose pointers all differ from the engine's, and
// leaves them installed for the other suites of the program.
class EngineBindingTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
    void TearDown() override { test::InstallTestServices(); }
};

TEST_F(EngineBindingTest, InstallsTheEngineAndASecondRunChangesNothing)
{
    // Passes as soon as one slot differs. It stops the test if the engine is already bound, since
    // the checks after InitBackpointers would then prove nothing.
    ASSERT_NE(Engine(), Installed());
    InitBackpointers();
    const Slots first = Installed();
    EXPECT_EQ(Engine(), first);
    I_StringFactory* factory = String::sFactory;
    EXPECT_EQ(GetStringFactory(), factory);

    // The second run is held against the values saved from the first, including the address of the
    // factory, so a factory made anew would show.
    InitBackpointers();
    EXPECT_EQ(first, Installed());
    EXPECT_EQ(factory, String::sFactory);
    EXPECT_EQ(factory, GetStringFactory());
}

TEST_F(EngineBindingTest, TheLoaderBindsTheEngine)
{
    // InitBackpointers is not called here, so engine routines found afterwards were bound by the
    // loader.
    Init_ZelkovaDlls(false);
    EXPECT_EQ(GetStringFactory(), String::sFactory);
    EXPECT_EQ(Engine(), Installed());
}

TEST_F(EngineBindingTest, BaseLibraryPointersServeTheEngineRoutines)
{
    InitBackpointers();

    // Only the case-blind routine may call these equal: 'A' is 0x41 and 'a' is 0x61. The 8-bit
    // argument also takes it through the mixed-width entry.
    EXPECT_EQ(0, pzu_stricmp_ua(u"ABC", "abc"));
    EXPECT_NE(0, pzu_strcmp_ua(u"ABC", "abc"));

    // Without a collator the system localizable's serves: its strength decides
    // whether an accent counts.
    smart_ptr<I_Localizable> system = GetLocalizableSys();
    EXPECT_NE(0, pzu_strcoll_uu(u"e", -1, u"\u00E9", -1, nullptr));
    // At primary strength only base letters count, so the accent of U+00E9 no longer separates it
    // from 'e'.
    system->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    EXPECT_EQ(0, pzu_strcoll_uu(u"e", -1, u"\u00E9", -1, nullptr));
    // The system localizable is one shared object, so the strength has to go back to its default
    // or it would carry over into later tests.
    system->put_CollationAttribute(kColAttr_Strength, kColVal_Default);
    EXPECT_NE(0, pzu_strcoll_uu(u"e", -1, u"\u00E9", -1, nullptr));

    // The '#' filler shows exactly which bytes are written. Without the flag two bytes change and
    // "##" stays; with it a zero lands at index 2 and index 3 is still '#'.
    char bytes[4] = {'#', '#', '#', '#'};
    pzu_u2a(u"ab", bytes, 2, false);
    EXPECT_EQ(std::string("ab##"), std::string(bytes, 4));
    pzu_u2a(u"ab", bytes, 2, true);
    EXPECT_EQ(std::string("ab\0#", 4), std::string(bytes, 4));

    // A null name selects ICU's default locale, so the expected name is asked from ICU and not
    // written down.
    std::unique_ptr<I_Locale> locale(CreateLocale(nullptr));
    EXPECT_STREQ(uloc_getDefault(), locale->getName());
    std::unique_ptr<I_Converter> converter(CreateConverter("UTF-8"));
    EXPECT_EQ(Converter_ICU("UTF-8").getType(), converter->getType());
    EXPECT_EQ(system.get(), GetLocalizableSys_icu().get());
}

} // namespace
} // namespace qmx
