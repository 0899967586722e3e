/*
 * Connects the base library's global pointers to the engine's implementations by assignment.
 * InitBackpointers sets the string factory itself, then has one function fill the text routines
 * and another the localisation factories. No lock guards the assignments here, so they belong
 * before other threads use the pointers.
 */
#include "engine/database/EngineBinding.h"

#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/database/Locale_ICU.h"
#include "engine/database/Localizable_Sys.h"
#include "engine/database/StringFactory.h"
#include "engine/index/text/IcuStringRoutines.h"
#include "icu/Converter_ICU.h"

extern "C" void InitBackpointers()
{
    qmx::String::sFactory = qmx::GetStringFactory();
    qmx::init_ustdio_pointers();
    qmx::init_locale_factories();
}

namespace qmx
{

void init_ustdio_pointers()
{
    // Each pointer takes the routine of its own name with _icu added; the two pFrom... pointers
    // take the zu_From... pair. A pointer without a line here keeps whatever value it had before.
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
}

void init_locale_factories()
{
    // These pointers live in the nested namespace internal, unlike the text-routine pointers
    // above.
    internal::pGetLocalizableSys = GetLocalizableSys_icu;
    internal::pCreateConverter_void = CreateConverter_void_icu;
    internal::pCreateConverter_a = CreateConverter_a_icu;
    internal::pCreateLocale = CreateLocale_icu;
}

} // namespace qmx
