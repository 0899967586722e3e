#include "tests/examples/host/EngineAgreement.h"

#include <cstdio>
#include <cstring>

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "base/text/String.h"

namespace zk_host_test
{
namespace
{

struct UnitsCase
{
    const char* label;
    std::u16string units;
};

struct BytesCase
{
    const char* label;
    std::string bytes;
};

const UnitsCase kUnitTexts[] = {
    {"ASCII", u"Hello, world"},
    {"Latin", u"\u00DCberweisung"},
    {"CJK", u"\u6771\u4EAC"},
    {"beyond 16 bits", u"\U0001F600 \U0001D11E"},
    {"a lone surrogate", std::u16string(u"a\xD800z")},
};

const BytesCase kByteTexts[] = {
    {"ASCII", "Hello, world"},
    {"Latin in UTF-8", "\xC3\x9C"
                       "berweisung"},
    {"Latin in ISO-8859-1", "\xDC"
                            "berweisung"},
    {"CJK in UTF-8", "\xE6\x9D\xB1\xE4\xBA\xAC"},
    {"CJK in Shift_JIS", "\x93\x8C\x8B\x9E"},
    {"beyond 16 bits in UTF-8", "\xF0\x9F\x98\x80"},
    {"invalid bytes", "a\xFF\xFEz"},
    {"a sequence cut short", "a\xC3"},
    {"an overlong form", "\xC0\xAF"},
    {"an encoded surrogate", "\xED\xA0\x80"},
};

// Three spellings of one name; null is the default encoding.
const char* const kEncodings[] = {"UTF-8", "utf8", "UTF8", "ISO-8859-1", "Shift_JIS", nullptr};

std::string Hex(const char* bytes, size_t count)
{
    std::string text;
    char cell[4];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[i]));
        text += cell;
    }
    return text;
}

std::string Hex(const char16_t* units, size_t count)
{
    std::string text;
    char cell[6];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(cell, sizeof cell, "%04X ", unsigned(units[i]));
        text += cell;
    }
    return text;
}

std::string CodeOf(const qmx::xException& error)
{
    char code[24];
    std::snprintf(code, sizeof code, "0x%X", unsigned(error.get_ErrorCode()));
    return code;
}

// The line of one conversion: what `convert` gives, or the code it threw.
template <class Convert> std::string Line(const std::string& what, const char* encoding, const char* label,
                                          Convert convert)
{
    std::string line = what + " " + (encoding ? encoding : "(default)") + " " + label + ": ";
    try
    {
        line += convert();
    }
    catch (const qmx::xException& error)
    {
        line += "error " + CodeOf(error);
    }
    return line;
}

} // namespace

std::vector<std::string> TextConversionLines()
{
    std::vector<std::string> lines;
    for (const char* encoding : kEncodings)
    {
        for (const UnitsCase& text : kUnitTexts)
        {
            lines.push_back(Line("StFromUTF16", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::StFromUTF16 bytes(text.units.data(), int32_t(text.units.size()),
                                                                  encoding);
                                     return Hex(bytes.c_str(), size_t(bytes.length()));
                                 }));
            lines.push_back(Line("getBufferA", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::String string(text.units.data(), int32_t(text.units.size()));
                                     const char* bytes = string.getBufferA(encoding);
                                     return Hex(bytes, bytes ? std::strlen(bytes) : 0);
                                 }));
        }
        for (const BytesCase& text : kByteTexts)
        {
            lines.push_back(Line("StToUTF16", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::StToUTF16 units(text.bytes.data(), int32_t(text.bytes.size()),
                                                                encoding);
                                     return Hex(units.u_str(), size_t(units.length()));
                                 }));
            lines.push_back(Line("String", encoding, text.label,
                                 [&]
                                 {
                                     const qmx::String string(text.bytes.data(), int32_t(text.bytes.size()), encoding);
                                     const std::string made = "length " + std::to_string(string.length()) + ", ";
                                     return made + Hex(string.getBuffer(), size_t(string.length()));
                                 }));
        }
    }
    return lines;
}

} // namespace zk_host_test
