/*
 * Maps encoding names to byte-order signatures through a fixed table, writes the matching one to a
 * file, and tells which names mean UTF-16 as it lies in memory. Both functions share one
 * case-folding comparison but keep separate name lists: "UTF-16LE" is accepted as memory UTF-16,
 * yet has no row in the table and gets no signature.
 */
#include "engine/storage/files/UnicodeSignature.h"

#include <initializer_list>

#include "base/text/FileSignatures.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

struct SignatureRow
{
    const char* name;
    const uint8_t* (*signature)(uint32_t* length);
};

const SignatureRow kSignatures[] = {
    {"", Get_FileSignature_UTF_16},           {"UTF-16", Get_FileSignature_UTF_16},
    {"UTF16", Get_FileSignature_UTF_16},      {"UTF-32", Get_FileSignature_UTF_32},
    {"UTF32", Get_FileSignature_UTF_32},      {"UTF-8", Get_FileSignature_UTF_8},
    {"UTF8", Get_FileSignature_UTF_8},        {"UTF-7", Get_FileSignature_UTF_7},
    {"UTF7", Get_FileSignature_UTF_7},        {"SCSU", Get_FileSignature_UTF_SCCU},
    {"BOCU-1", Get_FileSignature_UTF_BOCU_1}, {"UTF-EBCDIC", Get_FileSignature_UTF_EBCDIC},
};

// The names are ASCII, so folding ASCII letters is all the case-blindness needed.
bool EqualsIgnoringCase(const UChar* text, int32_t length, const char* name)
{
    int32_t i = 0;
    for (; i < length && name[i] != '\0'; ++i)
    {
        // Folding touches the caller's text alone, so the names compared against have to be
        // written in upper case.
        UChar unit = text[i];
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<UChar>(unit - u'a' + u'A');
        if (unit != static_cast<UChar>(static_cast<unsigned char>(name[i])))
            return false;
    }
    // Both have to end together: "UTF-1" stops with '6' left in the name and "UTF-160" with one
    // unit left in the text, so neither passes for "UTF-16".
    return i == length && name[i] == '\0';
}

} // namespace

uint32_t WriteUnicodeSignature(const String& encoding, const smart_ptr<I_FileIterator>& iterator)
{
    // An empty encoding becomes length 0 with a null pointer, which the comparison does not read,
    // and so matches the row named "".
    const int32_t length = encoding.isEmpty() ? 0 : encoding.length();
    const UChar* text = length != 0 ? encoding.begin() : nullptr;
    for (const SignatureRow& row : kSignatures)
    {
        if (!EqualsIgnoringCase(text, length, row.name))
            continue;
        uint32_t size = 0;
        const uint8_t* bytes = row.signature(&size);
        iterator->Write(reinterpret_cast<const char*>(bytes), size);
        iterator->Flush();
        return size;
    }
    return 0;
}

bool IsMemoryUTF16(const String& encoding)
{
    for (const char* name : {"UTF16", "UTF-16", "UTF-16LE", "UTF16LE"})
        if (EqualsIgnoringCase(encoding.c_str(), encoding.length(), name))
            return true;
    return encoding.isEmpty();
}

} // namespace qmx
