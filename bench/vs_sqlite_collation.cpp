// The engine's text collation on SQLite's side: an ICU collator made from what the
// engine's column reports (its locale and its collator's attributes), registered
// with sqlite3_create_collation_v2 so that SQLite's indexes, ORDER BY and
// comparisons of the column order text as the engine's do.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include "base/text/I_Localizable.h"
#include "bench/vs_sqlite.h"

namespace vs
{

const char* const kTextCollationName = "engine_icu";

TextCollation CollationOf(const qmx::I_Localizable& settings)
{
    TextCollation collation;
    collation.locale = settings.get_LocaleName();
    for (int32_t attribute = 0; attribute < qmx::kColAttr_Count; ++attribute)
        collation.attributes.push_back(settings.get_CollationAttribute(qmx::UColAttribute(attribute)));
    return collation;
}

std::string Describe(const TextCollation& collation)
{
    const int32_t strength = collation.attributes.size() > size_t(qmx::kColAttr_Strength)
                                 ? collation.attributes[qmx::kColAttr_Strength]
                                 : -1;
    const char* name = strength == UCOL_PRIMARY     ? "primary"
                       : strength == UCOL_SECONDARY ? "secondary"
                       : strength == UCOL_TERTIARY  ? "tertiary"
                       : strength == UCOL_QUATERNARY ? "quaternary"
                       : strength == UCOL_IDENTICAL ? "identical"
                                                    : "unknown";
    return "locale " + (collation.locale.empty() ? std::string("(ICU's default)") : collation.locale) +
           ", strength " + std::to_string(strength) + " (ICU's " + name + ")";
}

namespace
{

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "collation: %s: %s\n", what, detail.c_str());
    std::exit(1);
}

// A collator of the locale whose attributes are the engine's where they differ
// from the locale's own.
UCollator* MakeCollator(const TextCollation& collation)
{
    UErrorCode code = U_ZERO_ERROR;
    UCollator* collator = ucol_open(collation.locale.c_str(), &code);
    if (U_FAILURE(code) || !collator)
        Fail("ucol_open", collation.locale + ": " + u_errorName(code));
    for (size_t attribute = 0; attribute < collation.attributes.size(); ++attribute)
    {
        const auto which = UColAttribute(attribute);
        const int32_t wanted = collation.attributes[attribute];
        if (wanted < 0 || ucol_getAttribute(collator, which, &code) == UColAttributeValue(wanted))
            continue;
        ucol_setAttribute(collator, which, UColAttributeValue(wanted), &code);
        if (U_FAILURE(code))
            Fail("ucol_setAttribute", std::to_string(attribute) + ": " + u_errorName(code));
    }
    return collator;
}

int Compare(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode code = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a),
                                                     lengthA, static_cast<const char*>(b), lengthB, &code);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void Close(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

void RegisterTextCollation(sqlite3* db, const TextCollation& collation)
{
    UCollator* collator = MakeCollator(collation);
    // SQLite closes the collator with the connection (a failure ends the program).
    if (sqlite3_create_collation_v2(db, kTextCollationName, SQLITE_UTF8, collator, Compare, Close) != SQLITE_OK)
        Fail("sqlite3_create_collation_v2", sqlite3_errmsg(db));
}

} // namespace vs
