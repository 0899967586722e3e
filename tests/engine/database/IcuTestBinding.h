// Test fixture that binds libzbase to the engine's string factory, ICU text
// routines and ICU converter and locale factories, the way the engine's binding
// will. The system localizable stays the test double of tests/support, whose I/O
// converter (the "default converter" of 8-bit arguments) is ISO-8859-1, so 8-bit
// tests do not depend on the machine's locale.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/text/I_String.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/database/Converter_ICU.h"
#include "engine/database/IcuStringRoutines.h"
#include "engine/database/Locale_ICU.h"
#include "engine/database/StringFactory.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

inline void InstallIcuServices()
{
    String::sFactory = GetStringFactory();
    pzu_detectUnicodeSignature = zu_detectUnicodeSignature_icu;
    pzu_isalpha = zu_isalpha_icu;
    pzu_isdigit = zu_isdigit_icu;
    pzu_isspace = zu_isspace_icu;
    pzu_strchr = zu_strchr_icu;
    pzu_strrchr = zu_strrchr_icu;
    pzu_strcmp_uu = zu_strcmp_uu_icu;
    pzu_strcmp_ua = zu_strcmp_ua_icu;
    pzu_strcmp_au = zu_strcmp_au_icu;
    pzu_strcoll_uu = zu_strcoll_uu_icu;
    pzu_strcoll_ss = zu_strcoll_ss_icu;
    pzu_strcpy_uu = zu_strcpy_uu_icu;
    pzu_strcpy_ua = zu_strcpy_ua_icu;
    pzu_stricmp_uu = zu_stricmp_uu_icu;
    pzu_stricmp_ua = zu_stricmp_ua_icu;
    pzu_stricmp_au = zu_stricmp_au_icu;
    pzu_strlen = zu_strlen_icu;
    pzu_strncat = zu_strncat_icu;
    pzu_strncmp_uu = zu_strncmp_uu_icu;
    pzu_strncmp_ua = zu_strncmp_ua_icu;
    pzu_strncmp_au = zu_strncmp_au_icu;
    pzu_strncpy = zu_strncpy_icu;
    pzu_u2a = zu_u2a_icu;
    pzu_a2u = zu_a2u_icu;
    pFromUnicodeToDefaultCP = zu_FromUnicodeToDefaultCP_icu;
    pFromDefaultCPToUnicode = zu_FromDefaultCPToUnicode_icu;
    pzu_strFromWCS = zu_strFromWCS_icu;
    pzu_strToWCS = zu_strToWCS_icu;
    pzu_toupper = zu_toupper_icu;
    internal::pCreateConverter_void = CreateConverter_void_icu;
    internal::pCreateConverter_a = CreateConverter_a_icu;
    internal::pCreateLocale = CreateLocale_icu;
}

class IcuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestServices();
        InstallIcuServices();
    }
    // Back to the plain test doubles that the other suites of the program expect.
    void TearDown() override { InstallTestServices(); }
};

// The text of an implementation ("" without a buffer).
inline std::u16string TextOf(const I_String& s)
{
    return s.GetBufferU() ? std::u16string(s.GetBufferU(), size_t(s.get_Length())) : std::u16string();
}

inline std::u16string TextOf(const String& s)
{
    return s.c_str() ? std::u16string(s.c_str(), size_t(s.length())) : std::u16string();
}

// Whether the invariant of the class holds: no buffer and all zero, or a zero at
// the length inside the capacity.
inline ::testing::AssertionResult WellFormed(const I_String& s)
{
    if (!s.GetBufferU())
    {
        if (s.get_Length() == 0 && s.get_Capacity() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no buffer, length " << s.get_Length();
    }
    if (s.get_Length() >= s.get_Capacity())
        return ::testing::AssertionFailure() << "length " << s.get_Length() << " capacity " << s.get_Capacity();
    if (s.GetBufferU()[s.get_Length()] != 0)
        return ::testing::AssertionFailure() << "no zero at the length";
    return ::testing::AssertionSuccess();
}

} // namespace test
} // namespace qmx
