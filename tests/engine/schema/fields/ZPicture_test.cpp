// The Picture field over the table fixture: the format told from the first 1024
// bytes, stored pictures read back as they are or converted (plain and compressed),
// values without a format, storing DIBs as they are or converted with the caller's
// length as the bound, failed writes, pixel maps; and over a disk database, the
// field made by the base library's factory and read back from the catalogue.
#include "engine/schema/fields/ZPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/pictures/PictureConversions.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/storage/crypto/I_EncryptableEx.h"
#include "tests/base/pictures/PictureTestKit.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

using test::Bytes;

constexpr uint32_t kPicture = 25;
// Thrown by the probe's failing writes and looked for in the caught exception, so that an error
// from elsewhere does not pass for it.
constexpr uint32_t kWriteFailure = 0x99000;

// The bytes of an array handed out (delete[]), which is freed here.
Bytes Take(uint8_t* data, uint32_t size)
{
    // The owner is set before the copy, so the array is freed even if the copy throws. A null
    // array gives no bytes, whatever the size says.
    const std::unique_ptr<uint8_t[]> owned(data);
    return data ? Bytes(data, data + size) : Bytes();
}

uint32_t SizeOf(const Bytes& bytes)
{
    return static_cast<uint32_t>(bytes.size());
}

// What a conversion of the base library gives: `convert` (length) returns the array
// and sets its length.
template <class Conversion> Bytes Converted(Conversion convert)
{
    uint32_t length = 0;
    uint8_t* const data = convert(length);
    return Take(data, length);
}

// The test pictures, each made once by the base library's conversions: a 24-bit BMP
// of 1206 bytes (past the 1024 that tell a format) and a 90-byte one.
struct Pictures
{
    // Rows are 24 * 3 = 72 bytes, so 16 of them and 54 bytes of headers make 1206; the small one
    // has 3 * 12 + 54 = 90.
    Pictures() : bmp(test::MakeBmp24(24, 16, test::Gradient)), smallBmp(test::MakeBmp24(4, 3, test::Gradient))
    {
        jpeg = Converted([&](uint32_t& n) { return ConvertAny2JPEG(bmp.data(), SizeOf(bmp), 75, n); });
        tiff = Converted([&](uint32_t& n) { return ConvertAny2TIFF(bmp.data(), SizeOf(bmp), n); });
        // This array goes back through free, not delete[], so it must not pass through Converted
        // or Take; it is copied and released by hand.
        uint32_t length = 0;
        uint8_t* const made = ConvertAny2PICT(bmp.data(), SizeOf(bmp), length);
        pict.assign(made, made + length);
        std::free(made);
    }

    // The two sources are set in the initialiser list, before the constructor's body converts from
    // them.
    const Bytes bmp;
    const Bytes smallBmp;
    Bytes jpeg;
    Bytes tiff;
    Bytes pict;
};

// Built at the first call and kept until the program ends, so references to its members stay valid
// across tests.
const Pictures& Samples()
{
    static const Pictures pictures;
    return pictures;
}

// A Picture field that records the largest read of its data and can be made to fail
// every write of data.
class ProbedPicture : public ZPicture
{
public:
    ProbedPicture() : ZPicture(String("p"), 128) {}

    // Notes the size asked for, not the count the base returns. It keeps a maximum, so a test must
    // zero it before the read it wants to measure.
    uint32_t ReadData(char* buffer, uint32_t size) const override
    {
        largestRead = std::max(largestRead, size);
        return ZPicture::ReadData(buffer, size);
    }
    void WriteData(const char* data, uint32_t size) override
    {
        // Throws before the base class is given the data, so a failed write leaves the field's
        // value as it was.
        if (failWrites)
            throw xInternalError(kWriteFailure, "WriteData");
        ZPicture::WriteData(data, size);
    }

    mutable uint32_t largestRead = 0;
    bool failWrites = false;
};

class ZPictureTest : public test::FieldStorageFixture
{
protected:
    static void SetUpTestSuite() { Samples(); }

    void ReleaseFields() override { fields.clear(); }

    // Makes a field with segments of 128 bytes on the fixture's table, which then has four
    // records. The vector keeps the field alive, so the returned reference outlasts this call, and
    // since it holds pointers, its growth does not move the fields.
    ProbedPicture& NewField(uint16_t flags = 0)
    {
        table->get_TestStorage().UseVolumes(AddVolume("data.dat"), AddVolume("index.ind"), AddVolume("temp.tmp"),
                                            AddVolume("blob.blb"));
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(128)));
        const smart_ptr<ProbedPicture> field(new ProbedPicture());
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kPicture, flags, properties);
        field->get_Storage()->Create();
        table->put_RecordCount(4);
        fields.push_back(field);
        return *field;
    }

    // The table's current record and the field's loaded value are set separately; both are set
    // here so that they agree on `recId`.
    void GoTo(ZPicture& field, uint32_t recId)
    {
        table->get_Record()->put_RecID(recId);
        field.ReadValue(recId);
    }

    // Record `recId` holds `bytes` (NULL when null) and is the current record.
    void Store(ZPicture& field, uint32_t recId, const Bytes* bytes)
    {
        // The record is made current first, since the write or delete below acts on the field's
        // current value, which WriteValue then stores under `recId`.
        GoTo(field, recId);
        if (bytes)
            field.WriteData(reinterpret_cast<const char*>(bytes->data()), SizeOf(*bytes));
        else
            field.DeleteData();
        field.WriteValue(recId);
        // Cleared so that a later get_IsDirty tells what the tested call did, not what this set-up
        // did.
        field.put_IsDirty(false);
    }

    // The current value's bytes.
    static Bytes Current(const ZPicture& field)
    {
        Bytes bytes(field.get_DataSize());
        field.ReadData(reinterpret_cast<char*>(bytes.data()), SizeOf(bytes));
        return bytes;
    }

    std::vector<smart_ptr<ProbedPicture>> fields;
};

TEST_F(ZPictureTest, ConstantsInterfacesAndTheFactory)
{
    // Straight from the factory, before FinishCreate, the field has segments of 1024 bytes and
    // quality 50.
    const std::unique_ptr<Field_Imp> made(MakeNewField(String("p"), kPicture));
    ZPicture* const picture = dynamic_cast<ZPicture*>(made.get());
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(1024u, picture->get_SegmentSize());
    EXPECT_EQ(50, picture->get_DefQuality());

    // Of the requested flags checked below, Compressed holds while Indexed, Identity and Temporary
    // are dropped; the field is nullable without being asked to be.
    ZPicture& field = NewField(kFldIndexed | kFldUnique | kFldIdentity | kFldTemporary | kFldCompressed);
    EXPECT_EQ(kPicture, field.get_Type());
    EXPECT_EQ(u"Picture", std::u16string(field.get_TypeString("de_DE").c_str()));
    EXPECT_TRUE(field.get_Nullable());
    EXPECT_FALSE(field.get_Indexed());
    EXPECT_FALSE(field.get_Identity());
    EXPECT_FALSE(field.get_IsTemporary());
    EXPECT_TRUE(field.get_Compressed());
    // An interface pointer is the address of that base within the object, so each result is
    // compared with the cast to its own interface.
    EXPECT_EQ(static_cast<I_FldPicture*>(&field), field.QueryInterface(IID_I_FldPicture));
    EXPECT_EQ(static_cast<I_FldBlob*>(&field), field.QueryInterface(IID_I_FldBlob));
    EXPECT_EQ(static_cast<I_EncryptableEx*>(&field), field.QueryInterface(IID_I_EncryptableEx));
    field.put_DefQuality(80);
    EXPECT_EQ(80, field.get_DefQuality());
}

TEST_F(ZPictureTest, ValuesWithoutAFormatGiveNothingInAnyFormat)
{
    const Bytes empty;
    // Longer than the 1024 bytes looked at, so a short value is not the reason that no format is
    // found.
    const Bytes unrecognised(2000, 0x33);
    const struct
    {
        const char* name;
        const Bytes* stored;
    } cases[] = {{"NULL", nullptr}, {"empty", &empty}, {"unrecognised", &unrecognised}};
    ZPicture& field = NewField();
    uint32_t recId = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases go to records 1, 2 and 3, within the four that NewField sets.
        Store(field, ++recId, c.stored);
        EXPECT_EQ(kPictType_Unknown, field.get_PictureType());
        for (const PictType format : {kPictType_PICT, kPictType_BMP, kPictType_JPEG, kPictType_TIFF})
        {
            // The outputs start as a non-null pointer and 77, so the checks show that a refused
            // read sets them to null and 0 rather than leaving them.
            uint8_t sentinel = 0;
            uint8_t* data = &sentinel;
            uint32_t size = 77;
            EXPECT_FALSE(field.ReadPictureAs(format, 50, data, size)) << format;
            EXPECT_EQ(nullptr, data) << format;
            EXPECT_EQ(0u, size) << format;
        }
        EXPECT_EQ(nullptr, field.ReadPicture());
    }
}

TEST_F(ZPictureTest, StoredPicturesComeBackAsTheyAreOrConverted)
{
    const Pictures& p = Samples();
    // The expected bytes come from the base library's own conversions of the same stored bytes, so
    // the comparison below can be exact.
    const Bytes tiffAsJpeg80 =
        Converted([&](uint32_t& n) { return ConvertAny2JPEG(p.tiff.data(), SizeOf(p.tiff), 80, n); });
    const Bytes bmpAsTiff = Converted([&](uint32_t& n) { return ConvertAny2TIFF(p.bmp.data(), SizeOf(p.bmp), n); });
    const Bytes jpegAsDib =
        Converted([&](uint32_t& n) { return ConvertAny2DIBWithSize(p.jpeg.data(), SizeOf(p.jpeg), n); });
    const Bytes none;
    const struct
    {
        const char* name;
        const Bytes& stored;
        PictType storedType;
        PictType asked;
        // Quality matters when a picture is converted to JPEG; a stored JPEG asked for as JPEG
        // comes back byte for byte, both at 10 and at 95.
        uint16_t quality;
        bool given;
        const Bytes& expected;
    } cases[] = {
        {"JPEG as JPEG, low quality", p.jpeg, kPictType_JPEG, kPictType_JPEG, 10, true, p.jpeg},
        {"JPEG as JPEG, high quality", p.jpeg, kPictType_JPEG, kPictType_JPEG, 95, true, p.jpeg},
        {"TIFF as JPEG at 80", p.tiff, kPictType_TIFF, kPictType_JPEG, 80, true, tiffAsJpeg80},
        {"BMP as TIFF", p.bmp, kPictType_BMP, kPictType_TIFF, 50, true, bmpAsTiff},
        {"JPEG as BMP", p.jpeg, kPictType_JPEG, kPictType_BMP, 50, true, jpegAsDib},
        {"BMP as PICT", p.bmp, kPictType_BMP, kPictType_PICT, 50, true, p.pict},
        {"PICT as PICT", p.pict, kPictType_PICT, kPictType_PICT, 50, true, p.pict},
        {"PICT, which cannot be decoded, as JPEG", p.pict, kPictType_PICT, kPictType_JPEG, 50, false, none},
        {"format 2", p.jpeg, kPictType_JPEG, static_cast<PictType>(2), 50, false, none},
    };
    for (const bool compressed : {false, true})
    {
        Restart();
        ZPicture& field = NewField(compressed ? kFldCompressed : 0);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ""));
            Store(field, 1, &c.stored);
            EXPECT_EQ(c.storedType, field.get_PictureType());
            uint8_t sentinel = 0;
            uint8_t* data = &sentinel;
            uint32_t size = 77;
            EXPECT_EQ(c.given, field.ReadPictureAs(c.asked, c.quality, data, size));
            // Take frees what the read handed out. After a refused read `data` is null, which
            // gives the empty bytes of `none`.
            EXPECT_EQ(c.expected, Take(data, size));
            EXPECT_EQ(c.given ? SizeOf(c.expected) : 0u, size);
            EXPECT_EQ(c.stored, Current(field)) << "a read changes nothing";
        }
        Store(field, 1, &p.jpeg);
        uint8_t* const dib = field.ReadPicture();
        ASSERT_NE(nullptr, dib);
        // ReadPicture gives no length, so it is taken from bytes 2 to 5 of the BMP header, lowest
        // first: B6 04 00 00 would be 182 + 4 * 256 = 1206. The top byte is made unsigned before
        // its shift by 24, which could otherwise reach the sign bit of an int.
        const Bytes decoded = Take(dib, dib[2] | dib[3] << 8 | dib[4] << 16 | uint32_t(dib[5]) << 24);
        EXPECT_EQ(jpegAsDib, decoded);
    }
}

TEST_F(ZPictureTest, OnlyTheFirst1024BytesTellTheFormat)
{
    const Pictures& p = Samples();
    const struct
    {
        const Bytes& stored;
        // The largest single read expected: the whole value when it is shorter than 1024 bytes, as
        // with 90, and otherwise 1024, as with 1206.
        uint32_t read;
    } cases[] = {{p.smallBmp, 90}, {p.bmp, 1024}};
    for (const bool compressed : {false, true})
    {
        Restart();
        ProbedPicture& field = NewField(compressed ? kFldCompressed : 0);
        for (const auto& c : cases)
        {
            Store(field, 1, &c.stored);
            // Zeroed after Store, so that the maximum comes from get_PictureType and not from
            // earlier calls.
            field.largestRead = 0;
            EXPECT_EQ(kPictType_BMP, field.get_PictureType()) << SizeOf(c.stored);
            EXPECT_EQ(c.read, field.largestRead) << SizeOf(c.stored) << " compressed " << compressed;
        }
    }
}

TEST_F(ZPictureTest, WritingADibStoresItAsItIsOrConvertedWithinTheCallersLength)
{
    const Pictures& p = Samples();
    const uint32_t size = SizeOf(p.bmp);
    // Ten bytes follow the picture while its header still says 1206, so storing the whole buffer
    // of 1216 would show as a mismatch.
    Bytes padded = p.bmp;
    padded.resize(size + 10, 0xEE);
    Bytes tinyHeader = p.bmp;
    // The header's size field, bytes 2 to 5, becomes 10, less than the 14 bytes of a BMP file
    // header.
    tinyHeader[2] = 10;
    tinyHeader[3] = tinyHeader[4] = tinyHeader[5] = 0;
    const Bytes garbage(64, 0x33);
    // What the DIB converters give for the whole DIB.
    uint8_t* out = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(p.bmp.data(), 80, out, length, size));
    const Bytes asJpeg80 = Take(out, length);
    ASSERT_TRUE(ConvertDIB2TIFF(p.bmp.data(), 80, out, length, size));
    const Bytes asTiff = Take(out, length);
    ASSERT_TRUE(ConvertDIB2PICT(p.bmp.data(), out, length, size));
    const Bytes asPict = Take(out, length);

    // A null expectation marks a refused write, after which the TIFF stored beforehand must
    // remain.
    const Bytes* const kept = nullptr;
    const struct
    {
        const char* name;
        const Bytes* dib;
        // The header's size must not exceed this bound: the BMP says 1206, so 1205 refuses it. A
        // bound of 6 covers the size field itself but not the rest of the file header.
        uint32_t length;
        PictType format;
        const Bytes* stored;
    } cases[] = {
        {"null DIB", nullptr, size, kPictType_JPEG, kept},
        {"BMP within a longer buffer: its own size", &padded, size + 10, kPictType_BMP, &p.bmp},
        {"BMP whose size is beyond the length", &p.bmp, size - 1, kPictType_BMP, kept},
        {"BMP whose size is below a file header", &tinyHeader, size, kPictType_BMP, kept},
        {"length shorter than a file header", &p.bmp, 6, kPictType_BMP, kept},
        {"BMP that is not one", &p.jpeg, SizeOf(p.jpeg), kPictType_BMP, kept},
        {"JPEG at 80", &p.bmp, size, kPictType_JPEG, &asJpeg80},
        {"TIFF", &p.bmp, size, kPictType_TIFF, &asTiff},
        {"PICT", &p.bmp, size, kPictType_PICT, &asPict},
        {"JPEG of a DIB whose size is beyond the length", &p.bmp, size - 1, kPictType_JPEG, kept},
        {"PICT of a DIB whose size is beyond the length", &p.bmp, size - 1, kPictType_PICT, kept},
        {"TIFF of garbage", &garbage, SizeOf(garbage), kPictType_TIFF, kept},
        {"format 2", &p.bmp, size, static_cast<PictType>(2), kept},
    };
    ZPicture& field = NewField();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case begins with the same TIFF in record 1, so what an earlier case stored cannot
        // decide its outcome.
        Store(field, 1, &p.tiff);
        const uint32_t first = field.get_FirstSegment();
        void* const dib = c.dib ? const_cast<uint8_t*>(c.dib->data()) : nullptr;
        EXPECT_EQ(c.stored != nullptr, field.WritePictureAs(dib, c.format, 80, c.length));
        if (!c.stored)
        {
            // The first segment is compared as well as the bytes, since a refused write that put
            // the same bytes in new segments would pass a comparison of bytes alone.
            EXPECT_EQ(first, field.get_FirstSegment());
            EXPECT_FALSE(field.get_IsDirty());
            EXPECT_EQ(p.tiff, Current(field));
            continue;
        }
        // An accepted write changes the current value; WriteValue puts it in the record and GoTo
        // reads it back, so the bytes compared have been through the storage.
        field.WriteValue(1);
        field.put_IsDirty(false);
        GoTo(field, 1);
        EXPECT_EQ(*c.stored, Current(field));
        EXPECT_EQ(c.format, field.get_PictureType());
    }
}

TEST_F(ZPictureTest, AConvertedPictureThatCannotBeWrittenGivesFalseAndABmpPassesTheError)
{
    const Bytes& bmp = Samples().smallBmp;
    void* const dib = const_cast<uint8_t*>(bmp.data());
    ProbedPicture& field = NewField();
    Store(field, 1, &Samples().jpeg);
    // Set after Store, which itself writes through WriteData and would throw.
    field.failWrites = true;
    // For a converted format the thrown error becomes a false result, while the BMP write below
    // lets the exception out, so the two need different checks.
    EXPECT_FALSE(field.WritePictureAs(dib, kPictType_TIFF, 50, SizeOf(bmp)));
    try
    {
        field.WritePictureAs(dib, kPictType_BMP, 50, SizeOf(bmp));
        // Reached when nothing was thrown; without it a write that succeeded or returned false
        // would pass the test.
        ADD_FAILURE() << "the BMP was written";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(kWriteFailure, e.get_ErrorCode());
    }
    EXPECT_EQ(Samples().jpeg, Current(field));
}

TEST_F(ZPictureTest, PixelMapsAreNeitherStoredNorMade)
{
    ZPicture& field = NewField();
    Store(field, 1, &Samples().jpeg);
    uint8_t pixels[4 * 3 * 4] = {};
    for (const PictType format : {kPictType_JPEG, kPictType_TIFF, kPictType_BMP})
    {
        EXPECT_FALSE(field.WritePixMapAs(pixels, 4, 3, 32, format, 80)) << format;
        EXPECT_FALSE(field.WritePixMapAs(nullptr, 4, 3, 32, format, 80)) << format;
    }
    EXPECT_FALSE(field.get_IsDirty());
    EXPECT_EQ(Samples().jpeg, Current(field));

    // A picture clears the outputs; an empty value leaves them.
    for (const bool empty : {false, true})
    {
        const Bytes none;
        Store(field, 2, empty ? &none : &Samples().jpeg);
        // The outputs are set to non-zero values again on each pass, so cleared and untouched ones
        // can be told apart.
        void* pixmap = pixels;
        int32_t width = 4, height = 3, depth = 32;
        EXPECT_FALSE(field.ReadAsPixMap(pixmap, width, height, depth));
        EXPECT_EQ(empty ? static_cast<void*>(pixels) : nullptr, pixmap);
        EXPECT_EQ(empty ? 4 : 0, width);
        EXPECT_EQ(empty ? 3 : 0, height);
        EXPECT_EQ(empty ? 32 : 0, depth);
    }
}

class ZPictureDatabaseTest : public test::CatalogueFixture
{
};

TEST_F(ZPictureDatabaseTest, AFieldReadFromTheCatalogueKeepsItsPicturesAndStartsWithQuality50)
{
    const Bytes& bmp = Samples().smallBmp;
    uint8_t* out = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(bmp.data(), 80, out, length, SizeOf(bmp)));
    const Bytes jpeg = Take(out, length);
    {
        // The first database and its table and field pointers live in this block, so they are
        // released before a second Database object opens the same database.
        const smart_ptr<Database> database = NewDatabase("pictures");
        const smart_ptr<I_TableEx> table =
            database->CreateTableEx(String("Photos"), kTblDefault, kStorage_Default, 1);
        const smart_ptr<I_FldPicture> photo(CreatePictureField(smart_ptr<I_Table>(table.get()), String("photo"), 2048, 0));
        ASSERT_TRUE(photo);
        // Differs from the initial 50, so the check after reopening shows that this setting does
        // not come back with the field, whereas the segment size of 2048 does.
        photo->put_DefQuality(80);
        // The picture goes into the field's current value, which AddRecord then stores as record
        // 1.
        ASSERT_TRUE(photo->WritePictureAs(const_cast<uint8_t*>(bmp.data()), kPictType_JPEG, 80, SizeOf(bmp)));
        EXPECT_EQ(1u, table->AddRecord());
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("pictures");
    database->Open();
    const smart_ptr<I_TableEx> table = database->get_TableEx(String("Photos"));
    ASSERT_TRUE(table);
    const smart_ptr<I_Field> field = table->get_Field(String("photo"));
    ASSERT_TRUE(field);
    EXPECT_EQ(kPicture, field->get_Type());
    EXPECT_EQ(2048u, smart_ptr<I_FldBlob>(field)->get_SegmentSize());
    const smart_ptr<I_FldPicture> photo(field);
    ASSERT_TRUE(photo);
    EXPECT_EQ(50, photo->get_DefQuality());
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(kPictType_JPEG, photo->get_PictureType());
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Asking for quality 10 still gives the JPEG made at 80: the formats match, so nothing is
    // encoded again.
    EXPECT_TRUE(photo->ReadPictureAs(kPictType_JPEG, 10, data, size));
    EXPECT_EQ(jpeg, Take(data, size));
    database->Close();
}

} // namespace
} // namespace qmx
