/*
 * Points the base library's hooks at small functions that build test doubles. InstallTestServices
 * must run before code that goes through those hooks. The system localisation object is one shared
 * static, so a setting changed by one test is still there for the next in the same process.
 */
#include "tests/support/TestServices.h"

#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestString.h"
#include "tests/support/TestTextRoutines.h"

namespace qmx
{
namespace test
{

namespace
{

smart_ptr<I_Localizable> GetLocalizableSysTest()
{
    return smart_ptr<I_Localizable>(&GetTestLocalizableSys());
}

I_Converter* CreateConverterVoidTest()
{
    return new TestConverter();
}

I_Converter* CreateConverterTest(const char* encoding)
{
    return new TestConverter(encoding ? encoding : "ISO-8859-1");
}

I_Locale* CreateLocaleTest(const char* name)
{
    return new TestLocale(name);
}

} // namespace

TestLocalizable& GetTestLocalizableSys()
{
    // Held for the life of the process; its strings are made only once a factory is set.
    static smart_ptr<TestLocalizable> sSystem(new TestLocalizable());
    return *sSystem;
}

void InstallTestServices()
{
    String::sFactory = TestStringFactory::Instance();
    InstallTestTextRoutines();
    // Only addresses are stored here; the localisation object itself is built on the first call to
    // GetTestLocalizableSys.
    internal::pGetLocalizableSys = GetLocalizableSysTest;
    internal::pCreateConverter_void = CreateConverterVoidTest;
    internal::pCreateConverter_a = CreateConverterTest;
    internal::pCreateLocale = CreateLocaleTest;
}

} // namespace test
} // namespace qmx
