/*
 * Tests how the binary, BLOB, picture and text policies keep element data in a page and carry it
 * in packets. A column is allocated with a number of elements, positioned with MoveTo and filled
 * by GetData, WriteData or StoreValue; its data is read back through LoadValue or straight from
 * the element's BinaryRecord. Client-side columns answer on their own, while server-side ones send
 * calls through a stub session with queued replies. Many checks pair the bytes with the dirty
 * flag, because an operation that is refused has to leave both as they were.
 */
#include "remote/fields/ZC_BinaryPolicies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/pictures/PictureConversions.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/PolicyColumn.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::MakePolicyColumn;
using test::PolicyColumn;
using test::ReplyWriter;
using test::StubSession;

using BlobColumn = PolicyColumn<ZC_Blob_BufferedPolicy>;
using PictureColumn = PolicyColumn<ZC_Picture_BufferedPolicy>;
using TextColumn = PolicyColumn<ZC_Text_BufferedPolicy>;

// Copies the record, so the result stays valid after later writes to the element. A record without
// data gives an empty vector.
template <class Column> Bytes ElementBytes(const Column& column, uint32_t i)
{
    const BinaryRecord& element = column.Element(i);
    return element.mpData ? Bytes(element.mpData, element.mpData + element.mLength) : Bytes();
}

// A 2 x 2 picture of 24 bits per pixel as a DIB: file header, info header, two
// rows of 6 bytes padded to 8.
Bytes TinyDIB()
{
    // Numbers in a DIB are little-endian: 0x46 is the whole length of 70 bytes, made of 54 bytes
    // of headers (0x36, where the rows begin) and 16 bytes of rows (0x10).
    Bytes dib = Hex("424D 46000000 0000 0000 36000000"
                    "28000000 02000000 02000000 0100 1800 00000000 10000000 130B0000 130B0000 00000000 00000000");
    // Each row is two pixels of three bytes and two bytes of padding, because DIB rows end on a
    // multiple of four.
    const Bytes rows = Hex("0000FF 00FF00 0000  FF0000 FFFFFF 0000");
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

// Puts the number together byte by byte, so the result does not depend on the host's byte order:
// 46 00 00 00 gives 70. The caller must make sure that four bytes can be read from offset on.
uint32_t LittleEndianAt(const uint8_t* bytes, size_t offset)
{
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 | uint32_t{bytes[offset + 2]} << 16 |
           uint32_t{bytes[offset + 3]} << 24;
}

class BinaryPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

TEST_F(BinaryPolicyTest, FixedAndVarBinaryColumnsCarryTheirBytesAndNullsThroughThePage)
{
    for (const bool var : {false, true})
    {
        SCOPED_TRACE(var ? "VarBinary" : "Fixed Binary");
        // The two policies give different classes, so the rest of the test works through their
        // common interface.
        smart_ptr<I_Buffered_Field> column;
        if (var)
            column = MakePolicyColumn<ZC_VarBinary_BufferedPolicy>(true).get();
        else
            column = MakePolicyColumn<ZC_FixedBinary_BufferedPolicy>(true).get();
        EXPECT_EQ(var ? 22u : 21u, column->get_Type());
        column->Allocate(2);
        // Two elements travel in this packet: the first ends in the length 4 and the bytes
        // DEADBEEF, the second is the two bytes 01 01 and loads as null.
        test::ReceivedPacket answer(test::MakePacket(79, Hex("01 00 00 00000004 DEADBEEF  01 01"), 2));
        column->MoveTo(0);
        // With true as second argument GetData steps on after storing, so the two calls fill
        // elements 0 and 1 without a MoveTo between them.
        column->GetData(answer.get(), true);
        column->GetData(answer.get(), true);
        // Element 1 is loaded before element 0 and again after it, so the null is checked once
        // more on a value that has just held bytes.
        column->MoveTo(1);
        column->LoadValue();
        EXPECT_TRUE(column->get_Value()->get_IsNull());
        column->MoveTo(0);
        column->LoadValue();
        const smart_ptr<I_Value> value = column->get_Value();
        ASSERT_FALSE(value->get_IsNull());
        const auto* binary = static_cast<const I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary));
        ASSERT_NE(nullptr, binary);
        // Twice as large as the data, so a result of 4 is the stored length and not the size of
        // the buffer.
        uint8_t bytes[8] = {};
        ASSERT_EQ(4u, binary->get_Data(bytes, sizeof bytes));
        EXPECT_EQ(Hex("DEADBEEF"), Bytes(bytes, bytes + 4));
        column->MoveTo(1);
        column->LoadValue();
        EXPECT_TRUE(column->get_Value()->get_IsNull()) << "a null element writes no bytes into the value";
    }
}

TEST_F(BinaryPolicyTest, BlobColumnsTravelAsNullFlagLengthAndBytes)
{
    // The second argument tells whether the column is client-side; false makes a server-side one.
    auto column = MakePolicyColumn<ZC_Blob_BufferedPolicy>(true, false);
    column->Allocate(2);
    // The rows run in order on the same element: the null row relies on the DEAD that the first
    // row left. It receives the flag 01 alone, keeps the two bytes and the size 2, and yet is sent
    // as 01 without them.
    const struct
    {
        const char* name;
        Bytes received;
        bool advance;
        uint32_t dataSize;
        bool isNull;
        Bytes sent;
        uint16_t sentCount;
    } rows[] = {
        {"bytes", Hex("00 00000002 DEAD"), false, 2, false, Hex("00 00000002 DEAD"), 3},
        {"null keeps the bytes", Hex("01"), true, 2, true, Hex("01"), 1},
    };
    column->MoveTo(0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Cleared in each round, so the dirty flag seen afterwards can only come from GetData.
        column->put_IsDirty(false);
        // A single byte is a null flag alone and counts as one parameter; otherwise flag, length
        // and bytes make three.
        const uint16_t count = row.received.size() == 1 ? 1 : 3;
        test::ReceivedPacket answer(test::MakePacket(79, row.received, count));
        column->GetData(answer.get(), row.advance);
        EXPECT_TRUE(column->get_IsDirty());
        EXPECT_EQ(row.advance ? 1u : 0u, column->get_RecID());
        // The null row has moved on to element 1, so the position is set back before size, value
        // and PutData are checked on element 0.
        column->MoveTo(0);
        EXPECT_EQ(row.dataSize, column->get_DataSize());
        EXPECT_EQ(Hex("DEAD"), ElementBytes(*column, 0));
        EXPECT_EQ(row.isNull, column->get_Value()->get_IsNull());
        EXPECT_EQ(row.isNull, column->ElementIsNull(0));
        uint16_t sentCount = 0;
        EXPECT_EQ(row.sent, test::SentParameters([&](PacketSnd& out) { column->PutData(out); }, &sentCount));
        EXPECT_EQ(row.sentCount, sentCount);
    }
}

TEST_F(BinaryPolicyTest, ABlobLengthBeyondThePacketIsRefusedBeforeAnythingIsAllocated)
{
    auto column = MakePolicyColumn<ZC_Blob_BufferedPolicy>(true, false);
    column->Allocate(1);
    // Gives the element known bytes, so that a change made by the refused packet would show.
    column->WriteData("ab", 2);
    column->put_IsDirty(false);
    // Forgets the sizes logged so far; an entry found after the call would mean that the refused
    // length had led to an allocation.
    column->bufferSizes.clear();
    // The packet claims 0xFFFFFFF0 bytes, almost 4 GB, but carries two. The length has to be
    // compared with what is left in the packet before a buffer is made for it.
    test::ReceivedPacket answer(test::MakePacket(79, Hex("00 FFFFFFF0 DEAD"), 3));
    try
    {
        column->GetData(answer.get(), true);
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(0x82515u, error.get_ErrorCode());
    }
    EXPECT_TRUE(column->bufferSizes.empty());
    EXPECT_EQ(Hex("6162"), ElementBytes(*column, 0));
    // The position stays at 0 although the call asked to advance, because the exception comes
    // before the step.
    EXPECT_EQ(0u, column->get_RecID());
    EXPECT_FALSE(column->get_IsDirty());
}

TEST_F(BinaryPolicyTest, BlobDataOperationsWorkOnTheCurrentElementAndNeedAPage)
{
    auto column = MakePolicyColumn<ZC_Blob_BufferedPolicy>(true);
    EXPECT_EQ(0u, column->get_DataSize());
    // Filled with x so that a buffer left alone can be told from one that was written with zeros.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(0u, column->ReadData(buffer, 4));
    column->WriteData("0123456789", 10);
    column->DeleteData();
    EXPECT_FALSE(column->get_IsDirty()) << "no page: nothing changes";
    EXPECT_EQ('x', buffer[0]);

    column->Allocate(1);
    column->WriteData("0123456789", 10);
    EXPECT_EQ(10u, column->get_DataSize());
    EXPECT_TRUE(column->get_IsDirty());
    EXPECT_FALSE(column->get_Value()->get_IsNull());
    // A read is cut to the size of the buffer: 4 of the 10 bytes.
    EXPECT_EQ(4u, column->ReadData(buffer, 4));
    EXPECT_EQ(0, std::memcmp(buffer, "0123", 4));
    // A null buffer asks for the length alone, so the answer is the stored 10 and not the 100
    // offered.
    EXPECT_EQ(10u, column->ReadData(nullptr, 100));

    column->put_IsDirty(false);
    // Writing nothing makes the value null instead of leaving an empty BLOB that is not null.
    column->WriteData(nullptr, 0);
    EXPECT_EQ(0u, column->get_DataSize());
    EXPECT_TRUE(column->get_Value()->get_IsNull());
    EXPECT_TRUE(column->get_IsDirty());
    // Takes the null of the current value over into the element's own flag, which ElementIsNull
    // reads.
    column->StoreValue();
    EXPECT_TRUE(column->ElementIsNull(0));
}

TEST_F(BinaryPolicyTest, BlobKindTypesAndNamesIgnoreTheArgument)
{
    const struct
    {
        smart_ptr<I_Buffered_Field> column;
        uint32_t type;
        const char16_t* name;
    } rows[] = {{MakePolicyColumn<ZC_Blob_BufferedPolicy>(true).get(), 23, u"BLOB"},
                {MakePolicyColumn<ZC_Picture_BufferedPolicy>(true).get(), 25, u"Picture"},
                {MakePolicyColumn<ZC_Text_BufferedPolicy>(true).get(), 24, u"Text"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(row.type, row.column->get_Type());
        EXPECT_EQ(String(row.name), row.column->get_TypeString(nullptr));
        EXPECT_EQ(String(row.name), row.column->get_TypeString("de"));
    }
}

TEST_F(BinaryPolicyTest, ClientSideBlobKindFieldsAnswerTheBlobStubLocallyAndSendNoDefault)
{
    StubSession session;
    const smart_ptr<I_Buffered_Field> columns[] = {MakePolicyColumn<ZC_Blob_BufferedPolicy>(true).get(),
                                                   MakePolicyColumn<ZC_Picture_BufferedPolicy>(true).get(),
                                                   MakePolicyColumn<ZC_Text_BufferedPolicy>(true).get()};
    for (const auto& column : columns)
    {
        SCOPED_TRACE(column->get_Type());
        // A connection is attached although the field is client-side: a call passed on to the
        // server by mistake then shows in the session's request list, which must be empty at the
        // end.
        dynamic_cast<ZC_Gen_Field&>(*column).put_Connection(session.connection.get());
        // The three kinds share this BLOB part, so the cast across from the field interface has to
        // succeed for Text and Picture too.
        auto* blob = dynamic_cast<ZC_Blob_imp_For_BufferedPolicy*>(column.get());
        ASSERT_NE(nullptr, blob);
        EXPECT_EQ(0u, blob->get_SegmentSize());
        EXPECT_EQ(0u, blob->get_FirstSegment());
        EXPECT_FALSE(blob->get_Compressed());
        EXPECT_FALSE(blob->Compact(3));
        // These four calls have no result to compare; what counts is that none of them sends a
        // request.
        blob->put_SegmentSize(512);
        blob->put_Compressed(true);
        blob->put_DataSize(9);
        blob->Defragment();
        column->put_DefaultValue(smart_ptr<I_Value>(internal::CreateValue(kTypeULong, 1)));
        // The default just set is not kept on the client side and reads back as null.
        EXPECT_EQ(nullptr, column->get_DefaultValue());
    }
    EXPECT_TRUE(session.CallRequests().empty());
}

TEST_F(BinaryPolicyTest, AServerSideBlobSendsItsDefaultAndKeepsTheOneTheServerReports)
{
    StubSession session;
    // Built by hand so that the column has a remote id and a connection to send its calls with.
    smart_ptr<BlobColumn> column(new BlobColumn);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    column->Init(nullptr, false);
    // The replies are queued in the order of the calls: an empty one for setting the default, then
    // an absent value for reading it.
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Raw(test::AbsentForm()).Packet());
    column->put_DefaultValue(smart_ptr<I_Value>(internal::CreateValue(kTypeULong, 1)));
    // Null although a default of 1 was just sent, because what the server reports counts and it
    // reported none.
    EXPECT_EQ(nullptr, column->get_DefaultValue());
    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0x064A9A20u, requests[0].command);
    EXPECT_EQ(0x7B3AAFA7u, requests[1].command);
}

TEST_F(BinaryPolicyTest, PicturesAreWrittenAsJpegTiffOrBmpAndEverythingElseLeavesTheRecord)
{
    const Bytes dib = TinyDIB();
    // starts holds the first bytes expected in the record. It is empty for TIFF, whose beginning
    // has two valid forms and is checked apart, and for the rows that must write nothing.
    const struct
    {
        const char* name;
        PictType type;
        bool local;
        bool written;
        Bytes starts;
    } rows[] = {
        {"JPEG", kPictType_JPEG, false, true, Hex("FFD8")},           {"TIFF", kPictType_TIFF, false, true, Hex("")},
        {"BMP unchanged", kPictType_BMP, false, true, dib},           {"PICT", kPictType_PICT, false, false, {}},
        {"unknown type", static_cast<PictType>(5), false, false, {}}, {"client-side", kPictType_JPEG, true, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto column = MakePolicyColumn<ZC_Picture_BufferedPolicy>(true, row.local);
        column->Allocate(1);
        column->WriteData("old", 3);
        column->put_IsDirty(false);
        Bytes picture = dib;
        // The size given as last argument is 0, yet the BMP row stores the whole picture of 70
        // bytes, so the length is then taken from the picture itself.
        EXPECT_EQ(row.written, column->WritePictureAs(picture.data(), row.type, 80, 0));
        const Bytes stored = ElementBytes(*column, 0);
        EXPECT_EQ(row.written, column->get_IsDirty());
        if (!row.written)
        {
            // These are the bytes of "old": a write that is turned down leaves the earlier record
            // in place.
            EXPECT_EQ(Hex("6F6C64"), stored);
            continue;
        }
        ASSERT_GE(stored.size(), row.starts.size());
        EXPECT_EQ(row.starts, Bytes(stored.begin(), stored.begin() + row.starts.size()));
        if (row.type == kPictType_TIFF)
        {
            // A TIFF begins with II and 42 in little-endian order or with MM and 42 in big-endian
            // order; either one is accepted.
            const Bytes order(stored.begin(), stored.begin() + 4);
            EXPECT_TRUE(order == Hex("49492A00") || order == Hex("4D4D002A"));
        }
        EXPECT_FALSE(column->get_Value()->get_IsNull());
    }
}

TEST_F(BinaryPolicyTest, AFailedConversionAnswersFalseAndKeepsTheRecord)
{
    auto column = MakePolicyColumn<ZC_Picture_BufferedPolicy>(true, false);
    column->Allocate(1);
    column->WriteData("old", 3);
    column->put_IsDirty(false);
    // "BM" and a length, but no picture behind them.
    Bytes broken = Hex("424D 20000000 0000 0000 36000000 FFFFFFFF");
    // Padded with zeros to 32 bytes, the 0x20 that the header claims, so the length is right and
    // the conversion has to fail on the contents. The rows would begin at 0x36, which is 54 and
    // beyond the end.
    broken.resize(32);
    EXPECT_FALSE(column->WritePictureAs(broken.data(), kPictType_JPEG, 80, 32));
    EXPECT_FALSE(column->WritePictureAs(broken.data(), kPictType_TIFF, 80, 32));
    // A BMP is stored without conversion, but bytes that do not begin with BM are still turned
    // down.
    Bytes notABmp = Hex("0000 46000000");
    EXPECT_FALSE(column->WritePictureAs(notABmp.data(), kPictType_BMP, 80, 6));
    EXPECT_FALSE(column->WritePictureAs(nullptr, kPictType_JPEG, 80, 0));
    EXPECT_EQ(Hex("6F6C64"), ElementBytes(*column, 0));
    EXPECT_FALSE(column->get_IsDirty());
}

TEST_F(BinaryPolicyTest, ReadPictureGivesADibOfTheStoredPictureAndNullForNoneOrDamagedBytes)
{
    auto column = MakePolicyColumn<ZC_Picture_BufferedPolicy>(true, false);
    column->Allocate(1);
    EXPECT_EQ(nullptr, column->ReadPicture()) << "a record without bytes";
    Bytes dib = TinyDIB();
    // Stored as JPEG, so ReadPicture has to convert and cannot just return the bytes of the
    // record.
    ASSERT_TRUE(column->WritePictureAs(dib.data(), kPictType_JPEG, 90, 0));
    // ReadPicture hands over an array that the caller has to delete, so it goes straight into a
    // unique_ptr.
    const std::unique_ptr<uint8_t[]> read(column->ReadPicture());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ('B', read[0]);
    EXPECT_EQ('M', read[1]);
    uint32_t length = 0;
    const Bytes jpeg = ElementBytes(*column, 0);
    const std::unique_ptr<uint8_t[]> again(
        ConvertAny2DIBWithSize(jpeg.data(), static_cast<uint32_t>(jpeg.size()), length));
    // The length in bytes 2 to 5 of the DIB's own header must equal the one that the direct
    // conversion of the same JPEG reports.
    EXPECT_EQ(length, LittleEndianAt(read.get(), 2));

    // The BMP row has 18 bytes but claims 0x7FFFFFFF, so a reader that went by the header would
    // run far past the end of the record.
    const struct
    {
        const char* name;
        Bytes bytes;
    } damaged[] = {{"cut JPEG", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
                   {"BMP claiming more", Hex("424D FFFFFF7F 0000 0000 36000000 28000000")},
                   {"noise", Hex("FFD8FF 00 01 02")}};
    for (const auto& row : damaged)
    {
        SCOPED_TRACE(row.name);
        column->WriteData(reinterpret_cast<const char*>(row.bytes.data()), static_cast<uint32_t>(row.bytes.size()));
        // The unique_ptr frees the array if a damaged picture is converted after all and the check
        // fails.
        EXPECT_EQ(nullptr, std::unique_ptr<uint8_t[]>(column->ReadPicture()));
    }
}

TEST_F(BinaryPolicyTest, ThePixMapConversionsAnswerFalseAndLeaveTheirOutputs)
{
    auto column = MakePolicyColumn<ZC_Picture_BufferedPolicy>(true, false);
    column->Allocate(1);
    // The outputs start from values that can be recognised: the address of marker, 77, and 1, 2
    // and 3 for the dimensions. A call that answers false but has written to one of them is found
    // out.
    uint8_t marker = 0;
    uint8_t* data = &marker;
    uint32_t size = 77;
    EXPECT_FALSE(column->ReadPictureAs(kPictType_JPEG, 80, data, size));
    EXPECT_EQ(&marker, data);
    EXPECT_EQ(77u, size);
    void* pixmap = &marker;
    int32_t width = 1, height = 2, depth = 3;
    EXPECT_FALSE(column->ReadAsPixMap(pixmap, width, height, depth));
    EXPECT_EQ(&marker, pixmap);
    EXPECT_EQ(1, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(3, depth);
    EXPECT_FALSE(column->WritePixMapAs(&marker, 1, 1, 24, kPictType_JPEG, 80));
    // The pixmap write was turned down too, so the element still has no bytes.
    EXPECT_EQ(0u, column->get_DataSize());
}

TEST_F(BinaryPolicyTest, AClientSideTextFieldKeepsItsTextAsAStringAndAnswersNoBlobData)
{
    auto column = MakePolicyColumn<ZC_Text_BufferedPolicy>(true);
    column->Allocate(1);
    const std::u16string text = u"long text";
    column->get_Value()->put_String(text.data(), text.data() + text.size());
    column->StoreValue();
    // The text lives in the element as a string, so the BLOB operations must neither change it nor
    // set the dirty flag.
    column->WriteData("xyz", 3);
    column->DeleteData();
    char buffer[4] = {};
    EXPECT_EQ(0u, column->ReadData(buffer, 4));
    EXPECT_EQ(0u, column->get_DataSize());
    EXPECT_FALSE(column->get_IsDirty());
    // The value is made null first, so the text found afterwards must have come from the element
    // through LoadValue.
    column->get_Value()->put_IsNull(true);
    column->LoadValue();
    EXPECT_EQ(String(u"long text"), column->get_Value()->get_String(-1));
}

TEST_F(BinaryPolicyTest, TheIdentityOfATextFieldReachesAllFiveStubParts)
{
    StubSession session;
    smart_ptr<TextColumn> column(new TextColumn);
    column->Init(nullptr, false);
    column->put_Connection(session.connection.get());
    // The id is set once, through the BLOB stub, while the calls below go out from five different
    // parts and must each carry the 7.
    static_cast<I_Connectable&>(static_cast<ZC_Gen_FldBlob&>(*column)).put_RemoteID(7);
    // Queued in the order of the five calls below and in the form each of them reads: a number,
    // three booleans and a number.
    session.server->QueueReply(ReplyWriter().U32(24).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().U32(512).Packet());
    // The qualified name bypasses virtual dispatch, so the stub part itself answers, and it asks
    // the server.
    column->ZC_Gen_Field::get_Type();
    column->ZC_Gen_Encryptable::get_IsEncrypted();
    column->ZC_Gen_Localizable::get_NeedSwap();
    column->ZC_Gen_FldString::get_IndexByWords();
    // The 512 is the last reply queued, so getting it here also shows that the four calls before
    // took one reply each.
    EXPECT_EQ(512u, column->get_SegmentSize());
    const auto requests = session.CallRequests();
    EXPECT_EQ((std::vector<uint32_t>{0x6C881E2F, 0xE5A2117D, 0x954DF78B, 0xD71868FC, 0x50D2D3BC}),
              test::Commands(requests));
    for (const auto& request : requests)
        EXPECT_EQ(7u, request.remoteID) << std::hex << request.command;
}

TEST_F(BinaryPolicyTest, TheIdentityOfAPictureFieldReachesAllFourStubParts)
{
    StubSession session;
    smart_ptr<PictureColumn> column(new PictureColumn);
    column->Init(nullptr, false);
    column->put_Connection(session.connection.get());
    // The picture stub is the way in here, and the id has to pass from it to the field, encryption
    // and BLOB parts.
    static_cast<I_Connectable&>(static_cast<ZC_Gen_FldPicture&>(*column)).put_RemoteID(7);
    session.server->QueueReply(ReplyWriter().U32(25).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().U32(512).Packet());
    // A 16-bit reply, unlike the 32-bit segment size before it; the form has to match what the
    // getter reads.
    session.server->QueueReply(ReplyWriter().U16(75).Packet());
    column->ZC_Gen_Field::get_Type();
    column->ZC_Gen_Encryptable::get_IsEncrypted();
    column->get_SegmentSize();
    EXPECT_EQ(75, column->get_DefQuality());
    const auto requests = session.CallRequests();
    EXPECT_EQ((std::vector<uint32_t>{0x6C881E2F, 0xE5A2117D, 0x50D2D3BC, 0x0A30264E}), test::Commands(requests));
    for (const auto& request : requests)
        EXPECT_EQ(7u, request.remoteID) << std::hex << request.command;
}

} // namespace
} // namespace qmx
