/*
 * Checks that the free functions creating converters and locales hand out what the installed test
 * services provide, and that the shared UTF-8 converter is built once.
 */
#include "base/text/TextRoutines.h"

#include <memory>

#include <gtest/gtest.h>

#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class TextRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(TextRoutinesTest, FactoriesReachTheInstalledServices)
{
    // The factory functions pass ownership to the caller, so unique_ptr frees the result.
    std::unique_ptr<I_Converter> named(CreateConverter("KOI8-R"));
    EXPECT_TRUE(named->get_Encoding() == "KOI8-R");
    std::unique_ptr<I_Converter> standard(CreateConverter());
    EXPECT_TRUE(standard->get_Encoding() == "ISO-8859-1");
    std::unique_ptr<I_Locale> locale(CreateLocale("de_DE"));
    EXPECT_STREQ(locale->getName(), "de_DE");
    EXPECT_EQ(GetLocalizableSys().get(), &test::GetTestLocalizableSys());
}

TEST_F(TextRoutinesTest, Utf8ConverterIsMadeOnceAndKept)
{
    const int32_t live = test::TestConverter::get_LiveCount();
    I_Converter* first = GetConverter_UTF8();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetConverter_UTF8(), first);
    EXPECT_TRUE(first->get_Encoding() == "UTF8");
    // An earlier test in this process may have made the converter already, so the count rises by
    // one at most.
    EXPECT_LE(test::TestConverter::get_LiveCount(), live + 1);
}

} // namespace
} // namespace qmx
