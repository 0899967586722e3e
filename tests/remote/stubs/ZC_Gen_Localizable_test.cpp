/*
 * Runs client stub proxies of localizable objects against a scripted server and checks the bytes
 * sent and the values handed back. A test opens a StubSession, builds proxies on its connection,
 * queues reply packets, and then calls the proxies, which take the replies in queue order.
 * Afterwards CallRequests gives the recorded requests, so a test can prove what was sent and also
 * that nothing was. Replies must be queued before the call that reads them. The last client error
 * and the encoding texts outlive a single object, which is why the fixture resets the error and
 * one test runs in a process of its own.
 */
#include "remote/stubs/ZC_Gen_Localizable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/AllocationProbe.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;
using test::Text8;

// A test-only final localizable proxy that counts its structure refreshes.
class LocalizableProxy : public ZC_Gen_Localizable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The offsets are worked out once, from the object of the first call, and reused for later
        // ones. That holds because a base sits at the same offset in each object of the same final
        // class. The {0, 0} entry ends the table.
        static const INTERFACE_ITEM table[] = {{IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                               {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {0, 0}};
        return table;
    }
    // Replaces the refresh with a counter, so a test can tell whether get_Parent refreshed the
    // proxy it found without a further request being scripted.
    void RecvStructure() override { ++refreshes; }

    int refreshes = 0;
};

// The id given here is the one the server sees as the request's remoteID, and the one sent when
// the proxy is passed as a parent. Tests declare the session before their proxies, so the proxies
// are destroyed first. Making a proxy doesn't enter it in the stub registry; that takes
// session.Register.
smart_ptr<LocalizableProxy> MakeProxy(StubSession& session, uint32_t id)
{
    smart_ptr<LocalizableProxy> proxy(new LocalizableProxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(session.connection.get());
    return proxy;
}

class LocalizableStubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The error code is global, so a value left by an earlier test would otherwise still be
        // there.
        gLastClientError = 0;
    }

    // As a fixture member it exists from before SetUp until after the test body and TearDown.
    test::Watchdog mWatchdog{"LocalizableStubTest"};
};

// One remote call with the request it must produce and the answer it is given.
struct TranscriptCase
{
    const char* name;
    std::function<void(ZC_Gen_Localizable&)> call;
    uint32_t command;
    // Counts parameters, not bytes: put_Parent sends an id and a flag, which is 2 parameters in 5
    // bytes.
    uint16_t count;
    Bytes parameters;
    // The answer's parameters after 79.
    ReplyWriter reply;
};

// Sends the calls through one proxy on one session, so the recorded requests pile up and each case
// looks at the newest.
TEST_F(LocalizableStubTest, EveryRemoteMethodSendsItsCommandAndParameters)
{
    StubSession session;
    // On the same session as the calling proxy; put_Parent sends this id as 00000055, followed by
    // the flag byte 01.
    smart_ptr<LocalizableProxy> parent = MakeProxy(session, 0x55);
    using L = ZC_Gen_Localizable;
    const auto flag = ReplyWriter().Bool(true);
    const auto none = ReplyWriter();
    // Numbers go out with the high byte first. An attribute and its value take two bytes each, so
    // CaseFirst with the default value becomes 0002 FFFF, the default being -1. A null text and an
    // empty text look the same on the wire: a zero count of four bytes and nothing after it. The
    // char* and String overloads of a setter have different commands, so they need separate rows.
    // get_LocaleName hands its array to the caller, hence the delete[] in its row.
    const TranscriptCase cases[] = {
        {"get_Parent", [](L& l) { l.get_Parent(); }, 0xC4781FBC, 0, {}, ReplyWriter().U32(0)},
        {"put_Parent", [&](L& l) { l.put_Parent(parent.get(), true); }, 0x1D44DC8F, 2, Hex("00000055 01"), none},
        {"put_Parent null", [](L& l) { l.put_Parent(nullptr, false); }, 0x1D44DC8F, 2, Hex("00000000 00"), none},
        {"get_LocaleName", [](L& l) { delete[] l.get_LocaleName(); }, 0x69F3E0B1, 0, {}, ReplyWriter().Text8("de")},
        {"put_LocaleName(char*)", [](L& l) { l.put_LocaleName("de_DE"); }, 0x3D907E36, 1, Text8("de_DE"), none},
        {"put_LocaleName(null)", [](L& l) { l.put_LocaleName(static_cast<const char*>(nullptr)); }, 0x3D907E36, 1,
         Hex("00000000"), none},
        {"put_LocaleName(\"\")", [](L& l) { l.put_LocaleName(""); }, 0x3D907E36, 1, Hex("00000000"), none},
        {"put_LocaleName(String)", [](L& l) { l.put_LocaleName(String("fr")); }, 0xBB230CE4, 1, Text8("fr"), none},
        {"get_CollationAttribute", [](L& l) { l.get_CollationAttribute(kColAttr_Strength); }, 0xCDC39AC9, 1,
         Hex("0005"), ReplyWriter().I16(2)},
        {"put_CollationAttribute default", [](L& l) { l.put_CollationAttribute(kColAttr_CaseFirst, kColVal_Default); },
         0x240A7928, 2, Hex("0002 FFFF"), none},
        {"put_CollationAttribute upper first",
         [](L& l) { l.put_CollationAttribute(kColAttr_CaseFirst, kColVal_UpperFirst); }, 0x240A7928, 2,
         Hex("0002 0019"), none},
        {"get_IOEncoding", [](L& l) { l.get_IOEncoding(); }, 0x7A7433AB, 0, {}, ReplyWriter().Text8("UTF-8")},
        {"put_IOEncoding(char*)", [](L& l) { l.put_IOEncoding("UTF-8"); }, 0x401EC7BC, 1, Text8("UTF-8"), none},
        {"put_IOEncoding(String)", [](L& l) { l.put_IOEncoding(String("UTF-8")); }, 0x135F7383, 1, Text8("UTF-8"),
         none},
        {"get_StorageEncoding", [](L& l) { l.get_StorageEncoding(); }, 0x63E71E3D, 0, {}, ReplyWriter().Text8("x")},
        {"put_StorageEncoding(char*)", [](L& l) { l.put_StorageEncoding(nullptr); }, 0x2EEAC12F, 1, Hex("00000000"),
         none},
        {"put_StorageEncoding(String)", [](L& l) { l.put_StorageEncoding(String("UTF-16")); }, 0x33751D0F, 1,
         Text8("UTF-16"), none},
        {"get_HasOwnSettings", [](L& l) { l.get_HasOwnSettings(); }, 0x06AAF381, 0, {}, flag},
        {"get_HasOwnLocale", [](L& l) { l.get_HasOwnLocale(); }, 0x57BAD3F8, 0, {}, flag},
        {"get_HasOwnCollationAttributes", [](L& l) { l.get_HasOwnCollationAttributes(); }, 0xFEF488A2, 0, {}, flag},
        {"get_HasOwnCollationAttribute", [](L& l) { l.get_HasOwnCollationAttribute(kColAttr_NumericCollation); },
         0x6AA07BB6, 1, Hex("0007"), flag},
        {"get_HasOwnStorageConverter", [](L& l) { l.get_HasOwnStorageConverter(); }, 0xA123CEF1, 0, {}, flag},
        {"get_HasOwnIOConverter", [](L& l) { l.get_HasOwnIOConverter(); }, 0x0E0E0934, 0, {}, flag},
        {"get_NeedSwap", [](L& l) { l.get_NeedSwap(); }, 0x954DF78B, 0, {}, flag},
    };
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    // Index of the request the current case is about to cause; it equals the number of requests
    // already checked.
    size_t seen = 0;
    for (const TranscriptCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.server->QueueReply(c.reply.Packet());
        c.call(*proxy);
        const auto requests = session.CallRequests();
        // Demands exactly one new request per call. It is an ASSERT because the next line would
        // index past the end if nothing had been sent.
        ASSERT_EQ(seen + 1, requests.size());
        const test::ServerRequest& request = requests[seen++];
        EXPECT_EQ(0x300, request.version);
        EXPECT_EQ(7u, request.remoteID);
        EXPECT_EQ(c.command, request.command);
        EXPECT_EQ(c.count, request.count);
        EXPECT_EQ(c.parameters, request.parameters);
    }
}

// Feeds values that a careless conversion would get wrong: a negative number, a flag byte other
// than 1 and a 16-bit text.
TEST_F(LocalizableStubTest, AnswersAreReadInTheirForms)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    // Must come back as kColVal_Default, so the 16-bit answer has to be read as signed; read as
    // unsigned it would be 65535.
    session.server->QueueReply(ReplyWriter().I16(-1).Packet());
    session.server->QueueReply(ReplyWriter().I16(17).Packet());
    session.server->QueueReply(ReplyWriter().Bool(true).Packet());
    // A flag answer of 2 must count as true, so the stub may not compare the byte with 1.
    session.server->QueueReply(ReplyWriter().U8(2).Packet());
    session.server->QueueReply(ReplyWriter().Text16(u"\u00C4x").Packet());

    EXPECT_EQ(kColVal_Default, proxy->get_CollationAttribute(kColAttr_Strength));
    // Same attribute as the call before but a different result, 17 for kColVal_On, so the stub
    // must take the value from each answer and not remember the first.
    EXPECT_EQ(kColVal_On, proxy->get_CollationAttribute(kColAttr_Strength));
    EXPECT_TRUE(proxy->get_NeedSwap());
    EXPECT_TRUE(proxy->get_HasOwnLocale());
    EXPECT_EQ(String(u"\u00C4x"), proxy->get_StorageEncoding());
}

// One call that gets an error reply. For a getter that doesn't throw, the call itself also checks
// the default it must return.
struct ErrorCase
{
    const char* name;
    std::function<void(ZC_Gen_Localizable&)> call;
    bool throws;
};

// Pins down the two error conventions of this stub: the encoding setters throw, while the other
// listed methods swallow the error and give null, zero or false. Both ways must still record the
// error code and description. The encoding getters aren't listed because they fall back to a kept
// text, which has a test of its own.
TEST_F(LocalizableStubTest, OnlyTheEncodingSettersThrowErrorReplies)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    using L = ZC_Gen_Localizable;
    const ErrorCase cases[] = {
        {"get_Parent", [](L& l) { EXPECT_EQ(nullptr, l.get_Parent()); }, false},
        {"put_Parent", [](L& l) { l.put_Parent(nullptr, true); }, false},
        {"get_LocaleName", [](L& l) { EXPECT_EQ(nullptr, l.get_LocaleName()); }, false},
        {"put_LocaleName(null)", [](L& l) { l.put_LocaleName(static_cast<const char*>(nullptr)); }, false},
        {"put_LocaleName(\"\")", [](L& l) { l.put_LocaleName(""); }, false},
        {"put_LocaleName(String)", [](L& l) { l.put_LocaleName(String("de")); }, false},
        // 0 is kColVal_Primary; the server's "default" would be -1.
        {"get_CollationAttribute",
         [](L& l) { EXPECT_EQ(kColVal_Primary, l.get_CollationAttribute(kColAttr_Strength)); }, false},
        {"put_CollationAttribute", [](L& l) { l.put_CollationAttribute(kColAttr_Strength, kColVal_Default); }, false},
        {"get_HasOwnSettings", [](L& l) { EXPECT_FALSE(l.get_HasOwnSettings()); }, false},
        {"get_HasOwnLocale", [](L& l) { EXPECT_FALSE(l.get_HasOwnLocale()); }, false},
        {"get_HasOwnCollationAttributes", [](L& l) { EXPECT_FALSE(l.get_HasOwnCollationAttributes()); }, false},
        {"get_HasOwnCollationAttribute", [](L& l) { EXPECT_FALSE(l.get_HasOwnCollationAttribute(kColAttr_Strength)); },
         false},
        {"get_HasOwnStorageConverter", [](L& l) { EXPECT_FALSE(l.get_HasOwnStorageConverter()); }, false},
        {"get_HasOwnIOConverter", [](L& l) { EXPECT_FALSE(l.get_HasOwnIOConverter()); }, false},
        {"get_NeedSwap", [](L& l) { EXPECT_FALSE(l.get_NeedSwap()); }, false},
        {"put_IOEncoding(char*)", [](L& l) { l.put_IOEncoding(""); }, true},
        {"put_IOEncoding(String)", [](L& l) { l.put_IOEncoding(String("x")); }, true},
        {"put_StorageEncoding(char*)", [](L& l) { l.put_StorageEncoding(static_cast<const char*>(nullptr)); }, true},
        {"put_StorageEncoding(String)", [](L& l) { l.put_StorageEncoding(String("x")); }, true},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the code is the same throughout and the previous case would
        // otherwise satisfy the check below.
        gLastClientError = 0;
        session.server->QueueReply(test::ErrorReply(0x2C504, "refused"));
        if (c.throws)
        {
            try
            {
                c.call(*proxy);
                // Reached only if the call returned normally. An exception of another type isn't
                // caught here and fails the test as well.
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(0x2C504u, error.get_ErrorCode());
                EXPECT_EQ(String("refused"), error.get_ErrorString());
            }
        }
        else
        {
            EXPECT_NO_THROW(c.call(*proxy));
        }
        // Checked after both branches: a swallowed error must be just as visible to the caller as
        // a thrown one.
        EXPECT_EQ(0x2C504u, GetLastClientError());
        EXPECT_EQ(String("refused"), session.connection->get_ErrorDescription());
    }
    // One request per case, so calls with a null or empty argument also went to the server and
    // weren't answered locally.
    EXPECT_EQ(std::size(cases), session.CallRequests().size());
}

// A raw text answer and the name expected from it.
struct LocaleNameCase
{
    const char* name;
    Bytes answer;
    // Null means that get_LocaleName must return null for this answer.
    const char* text;
};

TEST_F(LocalizableStubTest, LocaleNamesComeAsNewArraysAndDamagedCountsAllocateNothing)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    // A text is a four-byte count, a flag byte and the characters: 00000005 01 656E5F5553 is five
    // one-byte characters, "en_US". A zero count has no flag byte and gives null. The damaged rows
    // claim more than the packet holds, such as 4 characters with 3 present. The count 0xFFFFFFFF
    // is the extreme: adding one for the terminator in 32 bits would wrap to 0, so the count must
    // be checked against the remaining bytes before it is used as a size.
    const LocaleNameCase cases[] = {
        {"a name", Hex("00000005 01 656E5F5553"), "en_US"},
        {"count 0", Hex("00000000"), nullptr},
        {"count 0xFFFFFFFF with 3 bytes", Hex("FFFFFFFF 01 6162"), nullptr},
        {"no flag byte", Hex("00000002"), nullptr},
        {"fewer bytes than the count", Hex("00000004 01 616263"), nullptr},
    };
    for (const LocaleNameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.server->QueueReply(ReplyWriter().Raw(c.answer).Packet());
        // Created after the reply is queued, so the allocations for building that packet are
        // already over.
        test::AllocationProbe probe;
        // The caller owns the array, and this pointer type releases it with delete[].
        std::unique_ptr<const char[]> name(proxy->get_LocaleName());
        if (!c.text)
        {
            EXPECT_EQ(nullptr, name);
            // Nothing bigger than the packet buffers was asked for.
            EXPECT_LE(probe.get_Largest(), 1024u);
            continue;
        }
        ASSERT_NE(nullptr, name);
        // The array must be the latest allocation and fit exactly: 6 bytes for "en_US", five
        // characters and the terminator.
        EXPECT_EQ(std::strlen(c.text) + 1, probe.get_Latest());
        // The length includes the terminating zero, so a missing terminator fails too.
        EXPECT_EQ(0, std::memcmp(c.text, name.get(), std::strlen(c.text) + 1));
    }
    // A damaged parameter area of a whole packet leaves the connection in step.
    session.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(proxy->get_NeedSwap());
}

// get_Parent turns the id in the answer into a proxy by looking it up among those registered on
// the connection; it doesn't create one. Id 0x20 is unknown and gives null, 0x21 gives the
// registered proxy, and 0 stands for no parent.
TEST_F(LocalizableStubTest, AParentIsOnlyALiveProxyOfTheConnection)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    smart_ptr<LocalizableProxy> registered = MakeProxy(session, 0x21);
    session.Register(*registered);
    session.server->QueueReply(ReplyWriter().U32(0x20).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x21).Packet());
    session.server->QueueReply(ReplyWriter().U32(0).Packet());

    EXPECT_EQ(nullptr, proxy->get_Parent());
    // The cast picks the I_Localizable part of the proxy, so that pointers of the same interface
    // type are compared.
    EXPECT_EQ(static_cast<I_Localizable*>(registered.get()), proxy->get_Parent().get());
    // Finding the parent refreshes it once; the null answer that follows must leave the counter
    // alone.
    EXPECT_EQ(1, registered->refreshes);
    EXPECT_EQ(nullptr, proxy->get_Parent());
    EXPECT_EQ(1, registered->refreshes);
    // Still the single registered proxy: looking up 0x20 added no entry.
    EXPECT_EQ(1u, GetClientStubRegistry(*session.connection)->size());
}

// An object that implements the interface locally has no remote id to send, so put_Parent must
// give up before a request goes out.
TEST_F(LocalizableStubTest, AParentThatIsNoProxyIsRefusedBeforeSending)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    smart_ptr<test::TestLocalizable> foreign(new test::TestLocalizable);

    proxy->put_Parent(foreign.get(), true);

    // Queued after put_Parent on purpose. This answer belongs to get_NeedSwap, whose request must
    // be the first and only one recorded.
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    EXPECT_FALSE(proxy->get_NeedSwap());
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x954DF78Bu, requests[0].command);
}

// Each encoding getter keeps one text for the whole process, not one per object, and only a good
// answer replaces it. So after database receives "ISO-8859-2", a failed call on table returns that
// text and not the "UTF-16" table itself received earlier.
TEST_F(LocalizableStubTest, EncodingsShareOneTextPerMethodAcrossObjects)
{
    StubSession session;
    smart_ptr<LocalizableProxy> table = MakeProxy(session, 7);
    smart_ptr<LocalizableProxy> database = MakeProxy(session, 8);
    session.server->QueueReply(ReplyWriter().Text8("UTF-16").Packet());
    session.server->QueueReply(ReplyWriter().Text8("ISO-8859-2").Packet());
    session.server->QueueReply(test::ErrorReply(0x82504, "gone"));
    // Damaged: the count promises 9 characters but none follow the flag byte. The kept text must
    // survive this as it survives the error reply before it.
    session.server->QueueReply(ReplyWriter().Raw(Hex("00000009 01")).Packet());
    session.server->QueueReply(ReplyWriter().Text8("latin1").Packet());

    EXPECT_EQ(String("UTF-16"), table->get_IOEncoding());
    EXPECT_EQ(String("ISO-8859-2"), database->get_IOEncoding());
    EXPECT_EQ(String("ISO-8859-2"), table->get_IOEncoding());
    EXPECT_EQ(String("ISO-8859-2"), database->get_IOEncoding());
    // The storage encoding keeps a text of its own.
    EXPECT_EQ(String("latin1"), table->get_StorageEncoding());
    // Five replies are queued for six calls, so no new text was scripted for this one. It shows
    // that "latin1" went into the storage text without touching this one.
    EXPECT_EQ(String("ISO-8859-2"), table->get_IOEncoding());
}

TEST_F(LocalizableStubTest, AFirstFailingStorageEncodingInAFreshProcessIsZero)
{
    // The threadsafe style starts the test program anew for the child instead of just forking. A
    // forked child would inherit a storage encoding text that earlier tests in this process had
    // already set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 if the getter gave "0". It leaves by _Exit, so no
    // destructors or exit handlers run that could change the outcome.
    EXPECT_EXIT(
        {
            StubSession session;
            smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
            session.server->QueueReply(test::ErrorReply(0x82504, "gone"));
            const bool zero = proxy->get_StorageEncoding() == String("0");
            std::_Exit(zero ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// These methods are part of the interface but have no remote call behind them: getters and
// conversions return null, and adding or removing a child does nothing.
TEST_F(LocalizableStubTest, PlaceholdersSendNothingAndLeaveTheirTargets)
{
    StubSession session;
    smart_ptr<LocalizableProxy> proxy = MakeProxy(session, 7);
    smart_ptr<LocalizableProxy> child = MakeProxy(session, 9);
    // Filled with a known letter so that any write by the conversions shows up.
    UChar wide[4] = {u'w', u'w', u'w', u'w'};
    char narrow[4] = {'n', 'n', 'n', 'n'};

    EXPECT_EQ(nullptr, proxy->get_Locale());
    EXPECT_EQ(nullptr, proxy->get_Collator());
    EXPECT_EQ(nullptr, proxy->get_StorageConverter());
    EXPECT_EQ(nullptr, proxy->get_IOConverter());
    EXPECT_EQ(nullptr, proxy->ConvertToUnicode("ab", 2, wide, 4, nullptr));
    EXPECT_EQ(nullptr, proxy->ConvertFromUnicode(u"ab", 2, narrow, 4, nullptr));
    proxy->AddLocalizable(child.get());
    proxy->RemoveLocalizable(child.get());
    // Built with an explicit length because the arrays have no terminating zero.
    EXPECT_EQ(std::u16string(u"wwww"), std::u16string(wide, 4));
    EXPECT_EQ(std::string("nnnn"), std::string(narrow, 4));

    // One real call at the end: its request must be the only one recorded, which proves that the
    // calls before it sent nothing.
    session.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(proxy->get_HasOwnSettings());
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x06AAF381u, requests[0].command);
}

} // namespace
} // namespace qmx
