/*
 * Exercises the buffered string and VarChar column policies: how text is held in the elements of a
 * page, how it goes to and from packets, and which field operations ask the server. Text moves in
 * two steps, between the host and the column's current value, and between that value and the
 * current element through StoreValue and LoadValue, so the tests choose an element with MoveTo
 * first. An element is either eight-bit or UTF-16 and remembers which. The second argument of Init
 * decides whether a field is client-side, which answers locally, or server-side, which sends
 * requests that need queued replies.
 */
#include "remote/fields/ZC_StringPolicies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "remote/connection/ZC_Connection.h"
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

using StringColumn = PolicyColumn<ZC_String_BufferedPolicy>;
using VarCharColumn = PolicyColumn<ZC_VarChar_BufferedPolicy>;

// What element i loads as: its text, or "NULL".
std::u16string Loaded(StringColumn& column, uint32_t i)
{
    // Element i stays current afterwards. Callers use this to query or send the same element next.
    column.MoveTo(i);
    column.LoadValue();
    const smart_ptr<I_Value> value = column.get_Value();
    if (value->get_IsNull())
        return u"NULL";
    const String text = value->get_String(-1);
    // An empty text may come with a null buffer, from which a std::u16string must not be
    // constructed.
    return text.getBuffer() ? std::u16string(text.getBuffer()) : std::u16string();
}

// The bytes of element i's buffer, `size` of them.
Bytes ElementBytes(const StringColumn& column, uint32_t i, size_t size)
{
    // The size is not checked against the buffer, so the caller must not ask for more than was
    // allocated: two bytes per unit plus two.
    const uint8_t* data = column.Element(i).mpData;
    return data ? Bytes(data, data + size) : Bytes();
}

// A connection that is never opened: enough for the encoding it was made with.
smart_ptr<ZC_Connection> UnopenedConnection(const char* encoding)
{
    return smart_ptr<ZC_Connection>(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), encoding, 1, 5, nullptr));
}

class StringPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

TEST_F(StringPolicyTest, APageHoldsEightBitAndUtf16RecordsSideBySideAndSendsEachBackAsItCame)
{
    // The four-byte length counts bytes, not characters: 2 for "hi", 6 for the three UTF-16 units
    // of "xyz". The byte after it is 01 for eight-bit text and 00 for UTF-16, whose units come low
    // byte first.
    const Bytes hi = Hex("01 00 00000002 01 6869");
    const Bytes xyz = Hex("01 00 00000006 00 7800 7900 7A00");
    auto column = MakePolicyColumn<ZC_String_BufferedPolicy>(true);
    EXPECT_FALSE(column->get_IsSingleByte()) << "no page";
    column->Allocate(2);
    test::ReceivedPacket answer(test::MakePacket(79, test::Join({hi, xyz}), 2));
    // One MoveTo serves both reads: the two GetData calls fill elements 0 and 1 in packet order.
    column->MoveTo(0);
    column->GetData(answer.get(), true);
    column->GetData(answer.get(), true);

    const struct
    {
        uint32_t element;
        std::u16string text;
        bool singleByte;
        const Bytes& column;
    } rows[] = {{0, u"hi", true, hi}, {1, u"xyz", false, xyz}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.element);
        EXPECT_EQ(row.text, Loaded(*column, row.element));
        // The answer belongs to the current element, not to the column as a whole, so it changes
        // from row to row. Loaded has just moved there, and PutData sends that same element.
        EXPECT_EQ(row.singleByte, column->get_IsSingleByte());
        EXPECT_EQ(row.column, test::SentParameters([&](PacketSnd& out) { column->PutData(out); }));
    }
    column->Deallocate();
    EXPECT_FALSE(column->get_IsSingleByte());
}

TEST_F(StringPolicyTest, EachElementKeepsExactlyItsTextInABufferOfTwiceItsLengthPlusTwo)
{
    auto column = MakePolicyColumn<ZC_String_BufferedPolicy>(true);
    column->Allocate(2);
    // This is the column's own value, not a copy: what is put into it here is what StoreValue
    // writes to the page.
    const smart_ptr<I_Value> value = column->get_Value();

    value->put_String(String(u""));
    column->StoreValue();
    // Comparing the whole vector also shows that exactly one buffer was requested. Even an empty
    // text gets two bytes, for its terminating zero.
    EXPECT_EQ(std::vector<uint32_t>{2}, column->bufferSizes);
    EXPECT_EQ(u"", Loaded(*column, 0));

    // n units are copied, not the units up to the first zero.
    const UChar inner[] = {u'a', 0, u'b'};
    value->put_String(inner, inner + 3);
    column->StoreValue();
    // Three units need 3 * 2 + 2 = 8 bytes. The zero in the middle counts as a unit like the
    // others.
    EXPECT_EQ(8u, column->bufferSizes.back());
    EXPECT_EQ(Hex("6100 0000 6200 0000"), ElementBytes(*column, 0, 8));

    column->MoveTo(1);
    const std::u16string abc = u"abc";
    value->put_String(abc.data(), abc.data() + abc.size());
    column->StoreValue();
    value->put_IsNull(true);
    column->StoreValue();
    // Storing NULL leaves the bytes of "abc" in the buffer, so NULL is recorded apart from the
    // text. Code that reads the buffer alone cannot tell that the element is NULL.
    EXPECT_EQ(Hex("6100 6200 6300 0000"), ElementBytes(*column, 1, 8));
    EXPECT_EQ(u"NULL", Loaded(*column, 1));
    value->put_String(String(u"de"));
    column->StoreValue();
    // The shorter text gets a new buffer of 2 * 2 + 2 = 6 bytes; the larger one is not kept for
    // it.
    EXPECT_EQ(6u, column->bufferSizes.back());
    EXPECT_EQ(u"de", Loaded(*column, 1));
}

TEST_F(StringPolicyTest, ABufferThatCannotBeHadLeavesTheElementWithoutText)
{
    auto column = MakePolicyColumn<ZC_String_BufferedPolicy>(false);
    column->Allocate(1);
    column->get_Value()->put_String(String(u"abc"));
    // Gives the element a buffer first, so that the failure below has an old text to lose.
    column->StoreValue();
    column->failNextBuffer = true;
    EXPECT_THROW(column->StoreValue(), xInsufficientError);
    // The old buffer is already gone when the request for the new one fails, so the element must
    // not keep a pointer to it. It then loads as empty text, not as NULL.
    EXPECT_EQ(nullptr, column->Element(0).mpData);
    EXPECT_EQ(u"", Loaded(*column, 0));
}

TEST_F(StringPolicyTest, ManyStoresIntoOneElementAndRepeatedDeallocationsFreeEachBufferOnce)
{
    auto column = MakePolicyColumn<ZC_String_BufferedPolicy>(true);
    column->Allocate(3);
    const smart_ptr<I_Value> value = column->get_Value();
    // Only element 1 is ever filled, so Deallocate also meets elements 0 and 2, which have no
    // buffer.
    column->MoveTo(1);
    for (int i = 0; i < 10000; ++i)
    {
        value->put_String(String(std::to_string(i).c_str()));
        column->StoreValue();
    }
    EXPECT_EQ(u"9999", Loaded(*column, 1));
    column->Deallocate();
    // The second call has to find nothing left to free.
    column->Deallocate();
    EXPECT_FALSE(column->get_IsAllocated());
    column->Allocate(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // A new page starts without buffers and with the eight-bit flag off; nothing from the
        // former page shows through.
        EXPECT_EQ(nullptr, column->Element(i).mpData);
        EXPECT_FALSE(column->Element(i).mIsSingleByte);
    }
}

TEST_F(StringPolicyTest, TheConnectionsEncodingChoosesTheFormOfNewValuesAndElements)
{
    const struct
    {
        const char* encoding;
        bool singleByte;
    } rows[] = {{nullptr, true}, {"latin1", true}, {"UTF-16", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.encoding ? row.encoding : "no encoding");
        smart_ptr<StringColumn> column(new StringColumn);
        // The connection has to be set before Init, because Init creates the value and takes its
        // form from the connection's encoding. No encoding counts as eight-bit.
        column->put_Connection(UnopenedConnection(row.encoding).get());
        column->PutMaxLength(10);
        column->Init(nullptr, true);
        column->Allocate(1);
        const auto* text = dynamic_cast<const Value_string*>(column->get_Value().get());
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(row.singleByte, text->get_IsSingleByte());
        // The value as Init made it.
        column->StoreValue();
        // The form passes from the value to the element when it is stored, and the column then
        // reports that of its current element.
        EXPECT_EQ(row.singleByte, column->Element(0).mIsSingleByte);
        EXPECT_EQ(row.singleByte, column->get_IsSingleByte());
        EXPECT_EQ(u"", Loaded(*column, 0));
    }
}

TEST_F(StringPolicyTest, AClientSideFieldAnswersTheStringAndLocaleOperationsNeutrallyAndSendsNothing)
{
    StubSession session;
    smart_ptr<StringColumn> column(new StringColumn);
    // The field has an id and a working connection, so the silence checked at the end comes from
    // its being client-side and not from a missing server.
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    column->Init(nullptr, true);
    const smart_ptr<I_Value> pattern(internal::CreateValue(kTypeString, 0));
    const auto mode = kSearch_Scan;
    EXPECT_EQ(nullptr, column->FindStartsWith(pattern, nullptr, mode));
    EXPECT_EQ(nullptr, column->FindEndsWith(pattern, nullptr, mode));
    EXPECT_EQ(nullptr, column->FindContains(pattern, nullptr, mode));
    EXPECT_TRUE(column->SplitToWords(String(u"two words")).isEmpty());
    EXPECT_EQ(nullptr, column->get_LocaleName());
    EXPECT_EQ(nullptr, column->get_Parent());
    EXPECT_EQ(kColVal_Default, column->get_CollationAttribute(static_cast<UColAttribute>(1)));
    EXPECT_TRUE(column->get_IOEncoding().isEmpty());
    EXPECT_FALSE(column->get_HasOwnSettings());
    EXPECT_FALSE(column->get_HasOwnLocale());
    EXPECT_FALSE(column->get_HasOwnCollationAttributes());
    EXPECT_FALSE(column->get_HasOwnCollationAttribute(static_cast<UColAttribute>(1)));
    EXPECT_FALSE(column->get_HasOwnStorageConverter());
    EXPECT_FALSE(column->get_HasOwnIOConverter());
    EXPECT_FALSE(column->get_NeedSwap());
    column->put_IndexByWords(true);
    column->put_LocaleName("de_DE");
    column->put_IOEncoding("latin1");
    column->put_StorageEncoding(String(u"latin1"));
    column->put_Parent(nullptr, true);
    // The setters above are accepted without an error but change nothing: the flag is still false
    // and the encoding still UTF-16.
    EXPECT_FALSE(column->get_IndexByWords());
    EXPECT_EQ(String(u"UTF-16"), column->get_StorageEncoding());
    EXPECT_TRUE(session.CallRequests().empty());
}

TEST_F(StringPolicyTest, AServerSideFieldAsksTheServerAndCachesTheIndexByWordsItReports)
{
    StubSession session;
    smart_ptr<StringColumn> column(new StringColumn);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    column->Init(nullptr, false);
    column->PutIsIndexByWords(true);
    EXPECT_TRUE(column->get_IndexByWords());
    EXPECT_TRUE(session.CallRequests().empty()) << "the structure's flag is cached without a request";

    // Replies are used up in the order they are queued: the empty one answers the setter, the
    // false one the getter after it.
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    column->put_IndexByWords(true);
    // The setter drops the cached flag, so the getter asks again. It returns the server's false,
    // although true was cached before and true was just sent.
    EXPECT_FALSE(column->get_IndexByWords());

    session.server->QueueReply(ReplyWriter().Packet());
    column->put_StorageEncoding("latin1");
    auto other = MakePolicyColumn<ZC_VarChar_BufferedPolicy>(false, false);
    // The getter answers UTF-16 without a request, whatever was put, for this field and for
    // another one.
    EXPECT_EQ(String(u"UTF-16"), column->get_StorageEncoding());
    EXPECT_EQ(String(u"UTF-16"), other->get_StorageEncoding());

    session.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(column->get_HasOwnLocale());

    const auto requests = session.CallRequests();
    // The exact list also proves what was not sent: the first get_IndexByWords and
    // get_StorageEncoding do not appear in it.
    ASSERT_EQ((std::vector<uint32_t>{0xF152D59A, 0xD71868FC, 0x2EEAC12F, 0x57BAD3F8}), test::Commands(requests));
    EXPECT_EQ(Hex("01"), requests[0].parameters);
}

TEST_F(StringPolicyTest, TypesNamesAndMaximumLengthsOfStringAndVarChar)
{
    auto string = MakePolicyColumn<ZC_String_BufferedPolicy>(false);
    auto varChar = MakePolicyColumn<ZC_VarChar_BufferedPolicy>(false);
    const smart_ptr<I_Value> model(internal::CreateValue(kTypeString, 0));
    EXPECT_EQ(19u, string->get_Type());
    EXPECT_EQ(model->get_TypeString(nullptr), string->get_TypeString(nullptr));
    EXPECT_EQ(20u, varChar->get_Type());
    EXPECT_EQ(String(u"VarChar"), varChar->get_TypeString(nullptr));
    // The locale makes no difference to the VarChar name.
    EXPECT_EQ(String(u"VarChar"), varChar->get_TypeString("de"));
    string->PutMaxLength(40);
    EXPECT_EQ(40u, string->get_MaxLength());
    varChar->PutMaxLength(40);
    EXPECT_EQ(40u, varChar->get_MaxLength());
    // The VarChar type has to survive PutMaxLength, since a value of the plain string type would
    // report 19 here.
    EXPECT_EQ(20u, varChar->get_Type()) << "a new value keeps the VarChar type";
}

TEST_F(StringPolicyTest, ValuesTheHostKeepsNoLongerReferToTheFieldOnceItIsGone)
{
    auto column = MakePolicyColumn<ZC_String_BufferedPolicy>(true);
    // Used only as an address. After the column is gone it may be compared but not dereferenced.
    const I_Localizable* field = static_cast<ZC_Localizable_Imp*>(column.get());
    const smart_ptr<I_Value> kept = column->get_Value();
    ASSERT_EQ(field, dynamic_cast<const Value_string&>(*kept).get_Localizable());
    column = nullptr;
    EXPECT_NE(field, dynamic_cast<const Value_string&>(*kept).get_Localizable());
    kept->put_String(String(u"b"));
    const smart_ptr<I_Value> other = kept->Clone(true);
    // A collating comparison may consult the value's localizable, so it would reach into the
    // destroyed field if the value still referred to it.
    EXPECT_EQ(0, kept->Compare(*other, kCompareCollate));
}

TEST_F(StringPolicyTest, TheIdentityReachesAllFourStubPartsThroughAnyOfThem)
{
    StubSession session;
    smart_ptr<StringColumn> column(new StringColumn);
    column->Init(nullptr, false);
    // The connection goes in through one part and the id through another. The requests below
    // succeed with id 7 only if both setters reach the parts that were not addressed.
    static_cast<I_Connectable&>(static_cast<ZC_Gen_FldString&>(*column)).put_Connection(session.connection.get());
    static_cast<I_Connectable&>(static_cast<ZC_Localizable_Imp&>(*column)).put_RemoteID(7);
    session.server->QueueReply(ReplyWriter().U32(19).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    // The qualified names bypass virtual dispatch, so each call runs the generated stub of the
    // named part and uses the id and connection which that part holds. The replies queued above
    // match this order of calls.
    column->ZC_Gen_Field::get_Type();
    column->ZC_Gen_Encryptable::get_IsEncrypted();
    column->ZC_Gen_Localizable::get_NeedSwap();
    column->ZC_Gen_FldString::get_IndexByWords();
    const auto requests = session.CallRequests();
    EXPECT_EQ((std::vector<uint32_t>{0x6C881E2F, 0xE5A2117D, 0x954DF78B, 0xD71868FC}), test::Commands(requests));
    for (const auto& request : requests)
        EXPECT_EQ(7u, request.remoteID) << std::hex << request.command;
}

} // namespace
} // namespace qmx
