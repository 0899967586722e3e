// Binds libzbase to the test doubles the way a library's InitBackpointers binds it:
// the string factory, the text routines and the localisation factories.
#pragma once

namespace qmx
{
namespace test
{

class TestLocalizable;

// Sets qmx::String::sFactory to the TestStringFactory, stores the test text routines
// into the pzu_ pointers and the localisation factories into the qmx::internal
// pointers. Safe to call any number of times; every call stores the same values.
// Converters made through qmx::CreateConverter are TestConverter objects (of the
// name asked for, ISO-8859-1 for the default); locales are TestLocale objects.
void InstallTestServices();

// The process-wide system localisation object that qmx::GetLocalizableSys answers
// (made by the first InstallTestServices).
TestLocalizable& GetTestLocalizableSys();

} // namespace test
} // namespace qmx
