// The stream forms read back from a binary stream in memory: strings, properties,
// record-id sets and values.
//
// Input layout:
//   byte 0   the reader:
//              0   operator>>(I_IStream&, String&)
//              1   PropertyBoolean::From
//              2   PropertyLong::From
//              3   PropertyString::From
//              4   PropertyIUnknown::From
//              5   ArraySet::From (the form after its kind byte)
//              6   BitSet::From (the form after its kind byte)
//              7   BitSet_01::From (the form after its kind byte)
//              32 + c   From of a nullable value of type code c (codes without a
//                   factory end the run)
//            other values end the run
//   rest     the stream's bytes
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Property.h"
#include "base/io/StringStreamForm.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/text/String.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/MemoryBinaryStream.h"

namespace
{

using qmx::smart_ptr;

constexpr uint8_t kFirstValueReader = 32;

// The object whose From reads the stream; null for a selector outside the table.
smart_ptr<qmx::I_Serializable> Reader(uint8_t selector)
{
    const qmx::String name("p");
    switch (selector)
    {
    case 1:
        return smart_ptr<qmx::I_Serializable>(new qmx::PropertyBoolean(name));
    case 2:
        return smart_ptr<qmx::I_Serializable>(new qmx::PropertyLong(name));
    case 3:
        return smart_ptr<qmx::I_Serializable>(new qmx::PropertyString(name));
    case 4:
        return smart_ptr<qmx::I_Serializable>(new qmx::PropertyIUnknown(name));
    case 5:
        return smart_ptr<qmx::I_Serializable>(new qmx::ArraySet(0));
    case 6:
        return smart_ptr<qmx::I_Serializable>(new qmx::BitSet(0));
    case 7:
        return smart_ptr<qmx::I_Serializable>(new qmx::BitSet_01(false, 0));
    default:
        if (selector < kFirstValueReader)
            return smart_ptr<qmx::I_Serializable>();
        return smart_ptr<qmx::I_Serializable>(qmx::internal::CreateValue(selector - kFirstValueReader, 1));
    }
}

void ReadForm(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 1)
        return;
    const smart_ptr<qmx::I_IStream> stream(new qmx::test::MemoryBinaryStream(std::vector<uint8_t>(data + 1, data + size)));
    try
    {
        if (data[0] == 0)
        {
            qmx::String text;
            *stream >> text;
            (void)text.length();
            return;
        }
        const smart_ptr<qmx::I_Serializable> reader = Reader(data[0]);
        if (reader)
            reader->From(stream, true);
    }
    catch (const qmx::xException&)
    {
    }
}

// The forms that the writers make, each behind the selector of its reader.
std::vector<qmx::fuzz::Bytes> Forms()
{
    std::vector<qmx::fuzz::Bytes> seeds;
    const auto add = [&seeds](uint8_t selector, const auto& write) {
        const smart_ptr<qmx::test::MemoryBinaryStream> stream(new qmx::test::MemoryBinaryStream());
        write(smart_ptr<qmx::I_OStream>(stream.get()));
        qmx::fuzz::Bytes seed{selector};
        seed.insert(seed.end(), stream->get_Bytes().begin(), stream->get_Bytes().end());
        seeds.push_back(seed);
    };
    const auto serializable = [&add](uint8_t selector, const smart_ptr<qmx::I_Serializable>& object,
                                     size_t skipped) {
        add(selector, [&](const smart_ptr<qmx::I_OStream>& out) {
            const smart_ptr<qmx::test::MemoryBinaryStream> form(new qmx::test::MemoryBinaryStream());
            object->To(smart_ptr<qmx::I_OStream>(form.get()), true);
            const std::vector<uint8_t>& bytes = form->get_Bytes();
            if (bytes.size() > skipped)
                out->put(bytes.data() + skipped, static_cast<uint32_t>(bytes.size() - skipped));
        });
    };
    for (const char16_t* text : {u"", u"hello", u"\u20AC\u4E2D"})
        add(0, [&](const smart_ptr<qmx::I_OStream>& out) { *out << qmx::String(text); });
    const qmx::String name("p");
    // A property's form starts with its 2-byte type code, which From does not read.
    serializable(1, smart_ptr<qmx::I_Serializable>(new qmx::PropertyBoolean(name, true)), 2);
    serializable(2, smart_ptr<qmx::I_Serializable>(new qmx::PropertyLong(name, -7)), 2);
    serializable(3, smart_ptr<qmx::I_Serializable>(new qmx::PropertyString(name, qmx::String("value"))), 2);
    // A set's form starts with its kind byte.
    smart_ptr<qmx::ArraySet> ids(new qmx::ArraySet(4));
    ids->Append(7);
    ids->Append(3);
    serializable(5, smart_ptr<qmx::I_Serializable>(ids.get()), 1);
    smart_ptr<qmx::BitSet> bits(new qmx::BitSet(100));
    bits->Append(5);
    bits->Append(99);
    serializable(6, smart_ptr<qmx::I_Serializable>(bits.get()), 1);
    for (uint32_t type = 0; type < 256 - kFirstValueReader; ++type)
    {
        const smart_ptr<qmx::I_Serializable> value = Reader(static_cast<uint8_t>(kFirstValueReader + type));
        if (!value)
            continue;
        try
        {
            smart_ptr<qmx::I_Value>(value)->put_Long(12);
        }
        catch (const qmx::xException&)
        {
            // A type that takes no number writes its null form.
        }
        serializable(static_cast<uint8_t>(kFirstValueReader + type), value, 0);
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(stream_forms, ReadForm, Forms)
