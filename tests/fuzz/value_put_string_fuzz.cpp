// put_String of every value type from text bounded by `last`, never terminated by
// a zero, then the value's text forms read back.
//
// Input layout:
//   byte 0   the value's type code, as the value factory knows it (codes without a
//            factory end the run)
//   byte 1   0: the text is 8-bit; 1: it is UTF-16 (pairs of bytes in the machine's
//            order, an odd last byte dropped); other values end the run
//   byte 2   index into kFormats (modulo its size): the date format of date, time
//            and date-time values
//   rest     the text
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using qmx::DTFormat;

DTFormat Format(qmx::EDateFormat order, qmx::UChar dateSep, qmx::UChar timeSep, uint16_t centuryBound)
{
    DTFormat format;
    format.DateFormat = order;
    format.DateSep = dateSep;
    format.TimeSep = timeSep;
    format.CenturyBound = centuryBound;
    return format;
}

// Every field order, the usual separators, a separator that is also a digit, a
// separator outside 8 bits (only its low byte counts) and a century bound of 0.
const DTFormat kFormats[] = {
    Format(qmx::kMDY, u'/', u':', 20), Format(qmx::kDMY, u'.', u':', 20), Format(qmx::kYMD, u'-', u':', 20),
    Format(qmx::kMYD, u'/', u'.', 50), Format(qmx::kDYM, u' ', u' ', 0),  Format(qmx::kYDM, u'1', u'2', 99),
    Format(qmx::kMDY, u'\u2215', u'\u0100', 20),
};

// The size given to fixed and variable binary values, so that they have a buffer.
constexpr uint32_t kBinarySize = 64;

qmx::smart_ptr<qmx::I_Value> Make(uint32_t type, const DTFormat& format)
{
    const void* first = nullptr;
    if (type == qmx::kTypeDate || type == qmx::kTypeTime || type == qmx::kTypeDateTime)
        first = &format;
    else if (type == qmx::kTypeFixedBinary || type == qmx::kTypeVarBinary)
        first = &kBinarySize;
    return qmx::smart_ptr<qmx::I_Value>(qmx::internal::CreateValue(type, 0, first));
}

// The text forms within the room the value claims; a value without a limit is read
// as a String only.
void ReadBack(const qmx::I_Value& value)
{
    (void)value.get_String(-1).length();
    const uint32_t maxChars = value.get_MaxChars();
    if (maxChars > 1u << 16)
        return;
    std::unique_ptr<char[]> narrow(new char[maxChars + 1]);
    (void)value.get_String(narrow.get(), -1);
    std::unique_ptr<qmx::UChar[]> wide(new qmx::UChar[maxChars + 1]);
    (void)value.get_String(wide.get(), -1);
}

void PutString(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 3 || data[1] > 1)
        return;
    const DTFormat& format = kFormats[data[2] % (sizeof kFormats / sizeof kFormats[0])];
    const qmx::smart_ptr<qmx::I_Value> value = Make(data[0], format);
    if (!value)
        return;
    const uint8_t* text = data + 3;
    const size_t length = size - 3;
    try
    {
        // Copies of exactly the text's length, so that a read past `last` leaves the
        // allocation; new[] of 0 still gives a pointer, never "up to the zero".
        if (data[1] == 0)
        {
            std::unique_ptr<char[]> narrow(new char[length]);
            std::copy(text, text + length, narrow.get());
            value->put_String(narrow.get(), narrow.get() + length);
        }
        else
        {
            const size_t units = length / 2;
            std::unique_ptr<qmx::UChar[]> wide(new qmx::UChar[units]);
            std::memcpy(wide.get(), text, units * sizeof(qmx::UChar));
            value->put_String(wide.get(), wide.get() + units);
        }
        ReadBack(*value);
    }
    catch (const qmx::xException&)
    {
    }
}

// Texts that every kind of value reads, for every code the factory knows, 8-bit
// and UTF-16, under the first date format.
std::vector<qmx::fuzz::Bytes> Texts()
{
    static const char* const texts[] = {"1", "-12.5e3", "12/31/1999", "23:59:59.250", "12/31/1999 23:59:59",
                                        "true", "0x1F", "text"};
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint32_t type = 0; type < 256; ++type)
    {
        if (!Make(type, kFormats[0]))
            continue;
        for (const char* text : texts)
        {
            qmx::fuzz::Bytes narrow{static_cast<uint8_t>(type), 0, 0};
            qmx::fuzz::Bytes wide{static_cast<uint8_t>(type), 1, 0};
            for (const char* c = text; *c; ++c)
            {
                const qmx::UChar unit = static_cast<unsigned char>(*c);
                narrow.push_back(static_cast<uint8_t>(*c));
                wide.insert(wide.end(), reinterpret_cast<const uint8_t*>(&unit),
                            reinterpret_cast<const uint8_t*>(&unit) + sizeof unit);
            }
            seeds.push_back(narrow);
            seeds.push_back(wide);
        }
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(value_put_string, PutString, Texts)
