// The engine's side of the binding with libzbase. The loader of libzbase looks up
// the unmangled InitBackpointers in libzcore and calls it right after opening the
// library; from then on every qmx::String of the process is a qmx::String_ICU, the
// text-routine pointers run the ICU routines and the localisation factories make
// the ICU wrappers and the engine's system localizable.
#pragma once

// Installs the string factory, the text routines and the localisation factories,
// in that order. Every run stores the same values, so it may run any number of times.
extern "C" void InitBackpointers();

namespace qmx
{

// The 29 text-routine pointers of libzbase (pzu_..., pFromUnicodeToDefaultCP,
// pFromDefaultCPToUnicode) get the engine's zu_*_icu routines.
void init_ustdio_pointers();
// The four localisation factories: the system localizable, the two converter
// factories and the locale factory.
void init_locale_factories();

} // namespace qmx
