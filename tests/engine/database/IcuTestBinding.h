// Test fixture that binds libzbase to the engine's string factory, ICU text
// routines and ICU converter and locale factories through the engine's binding.
// The system localizable stays the test double of tests/support, whose I/O
// converter (the "default converter" of 8-bit arguments) is ISO-8859-1, so 8-bit
// tests do not depend on the machine's locale.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/text/I_String.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/database/EngineBinding.h"
#include "engine/database/StringFactory.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

inline void InstallIcuServices()
{
    String::sFactory = GetStringFactory();
    init_ustdio_pointers();
    // The engine's localisation factories, except that the system localizable
    // stays the test double installed before.
    const auto testSys = internal::pGetLocalizableSys;
    init_locale_factories();
    internal::pGetLocalizableSys = testSys;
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
