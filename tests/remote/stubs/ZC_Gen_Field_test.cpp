/*
 * Tests the client stub for fields: how search arguments are laid out in a request, how sets,
 * values and object ids in an answer become client objects, and what a caller sees when a call
 * fails. Tests attach a field proxy to a session, queue raw answers in call order, call the proxy
 * and compare both the result and the recorded request. Small helpers build the expected bytes and
 * turn sets into text. Proxy factories, the last client error and the strings returned by
 * reference outlive a single session, so the fixture or the tests have to allow for them.
 */
#include "remote/stubs/ZC_Gen_Field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/errors/EngineErrors.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/object/Array.h"
#include "base/object/Enumerations.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::FieldProxy;
using test::Hex;
using test::Join;
using test::ReplyWriter;
using test::StubSession;

// The searches must pass this on unchanged, as the bytes 0003 at the end of their parameters.
const auto kSearch = static_cast<ESearch>(3);

smart_ptr<I_Value> LongValue(int32_t number)
{
    smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(number);
    return value;
}

// The bytes of a long value, type 8, as they appear in requests and answers alike. The number
// itself has four bytes, so LongForm(7) ends in 00000007.
Bytes LongForm(int32_t number)
{
    return test::ValueForm(8, 4, false, ReplyWriter().I32(number).get_Bytes());
}

// "null", or the members in order.
std::string Members(const smart_ptr<BitSet>& set)
{
    if (!set)
        return "null";
    std::string members;
    // Ids start at 1 and the largest one is included, so the result is ascending whatever the
    // order of insertion. A set of 2 and 5 gives "2 5".
    for (uint32_t id = 1; id <= set->get_MaxValue(); ++id)
        if (set->Include(id))
            members += (members.empty() ? "" : " ") + std::to_string(id);
    return members;
}

std::string Members(const smart_ptr<ArraySet>& set)
{
    if (!set)
        return "null";
    std::string members;
    // Walks the array as stored, without sorting. The answer {9, 2} must come out as "9 2", which
    // shows that the stub keeps the server's order.
    for (const uint32_t* id = set->get_Begin(); id != set->get_End(); ++id)
        members += (members.empty() ? "" : " ") + std::to_string(*id);
    return members;
}

class FieldStubTest : public ::testing::Test
{
protected:
    // Value types must be registered before an answer containing a value can be turned into an
    // object. The last client error is global, so it is cleared to keep a failure in one test out
    // of the next.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        gLastClientError = 0;
    }
    // The factories are global too. Putting the defaults back stops factories installed by one
    // test from serving the next.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    // The one request after the login.
    static test::ServerRequest OnlyRequest(const StubSession& session)
    {
        const auto requests = session.CallRequests();
        EXPECT_EQ(1u, requests.size());
        // EXPECT_EQ does not stop the test, so an empty list has to be handled here. The default
        // request then fails the caller's comparisons instead of back() being called on an empty
        // vector.
        return requests.empty() ? test::ServerRequest{} : requests.back();
    }

    test::Watchdog mWatchdog{"FieldStubTest"};
};

// One row of the search table. The call returns text, so methods that give a BitSet and methods
// that give an ArraySet can share the same expected-result column.
struct SearchCase
{
    const char* name;
    std::function<std::string(const ZC_Gen_Field&)> call;
    uint32_t command;
    uint16_t count;
    Bytes parameters;
    Bytes answer;
    std::string result;
};

// The common order is what to search for, then the selection, then a limit where the method has
// one, and the search kind last. FindValueAsArraySet, for example, sends the value, 00 for no
// selection, 0000000A for the limit of 10, and 0003.
TEST_F(FieldStubTest, SearchesSendTheirArgumentsThenTheSelectionThenTheSearch)
{
    smart_ptr<BitSet> selection(new BitSet(10));
    selection->Append(3);
    smart_ptr<ArrayOfValues> values(new ArrayOfValues(1, true));
    values->AddItem(LongValue(4));
    smart_ptr<ArrayOfRanges> ranges(new ArrayOfRanges(1, true));
    // The two flags enclose the bounds on the wire: 01 for true, the values 1 and 9, then 00 for
    // false. Different flags make a swap visible.
    ranges->AddItem(smart_ptr<Range>(new Range(true, LongValue(1), LongValue(9), false)));
    const Bytes rangeForm = Join({Hex("01"), LongForm(1), LongForm(9), Hex("00")});
    // The selection sent and the set answered have different members, so returning the argument by
    // mistake would not pass.
    const Bytes selectionForm = test::BitSetForm(10, {3});
    const Bytes bits = test::BitSetForm(10, {2, 5});

    // Arrays are sent as a count followed by their items. FindValuesAndRanges has one of each,
    // hence the two 00000001 in its parameters. The last row answers with an absent set, which has
    // to become null and not an empty set.
    const SearchCase cases[] = {
        {"FindValue", [](const ZC_Gen_Field& f) { return Members(f.FindValue(LongValue(7), nullptr, kSearch)); },
         0x255CD400, 3, Join({LongForm(7), Hex("00 0003")}), bits, "2 5"},
        {"FindLike", [](const ZC_Gen_Field& f) { return Members(f.FindLike(LongValue(7), 0x005C, nullptr, kSearch)); },
         0x981EA582, 4, Join({LongForm(7), Hex("005C 00 0003")}), bits, "2 5"},
        {"FindValueAsArraySet",
         [](const ZC_Gen_Field& f) { return Members(f.FindValueAsArraySet(LongValue(7), nullptr, 10, kSearch)); },
         0xF6B4FF7A, 4, Join({LongForm(7), Hex("00 0000000A 0003")}), test::ArraySetForm({9, 2}, false), "9 2"},
        {"FindRangeAsArraySet",
         [&](const ZC_Gen_Field& f)
         { return Members(f.FindRangeAsArraySet(ranges->get_ItemAt(1).get(), nullptr, 10, kSearch)); },
         0xA22ACC45, 4, Join({rangeForm, Hex("00 0000000A 0003")}), test::ArraySetForm({4}, true), "4"},
        {"FindValuesAndRanges",
         [&](const ZC_Gen_Field& f)
         { return Members(f.FindValuesAndRanges(values, ranges, selection.get(), kSearch)); },
         0xBD6F9630, 4, Join({Hex("00000001"), LongForm(4), Hex("00000001"), rangeForm, selectionForm, Hex("0003")}),
         bits, "2 5"},
        {"InvertSelection", [&](const ZC_Gen_Field& f) { return Members(f.InvertSelection(selection)); }, 0x71A1F59A, 1,
         selectionForm, bits, "2 5"},
        {"FindNulls", [](const ZC_Gen_Field& f) { return Members(f.FindNulls(nullptr, kSearch)); }, 0xCB6F883D, 2,
         Hex("00 0003"), bits, "2 5"},
        {"an absent set", [](const ZC_Gen_Field& f) { return Members(f.FindValue(LongValue(7), nullptr, kSearch)); },
         0x255CD400, 3, Join({LongForm(7), Hex("00 0003")}), test::AbsentForm(), "null"},
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        auto field = test::Attach<FieldProxy>(session);
        session.server->QueueReply(ReplyWriter().Raw(c.answer).Packet());
        EXPECT_EQ(c.result, c.call(*field));
        const auto request = OnlyRequest(session);
        EXPECT_EQ(c.command, request.command);
        // 7 is the remote id the proxy gets when Attach is called without one.
        EXPECT_EQ(7u, request.remoteID);
        EXPECT_EQ(c.count, request.count);
        EXPECT_EQ(c.parameters, request.parameters);
    }
}

// The answer carries the count first and the result after it. The count has to be read even when
// the caller passes no pointer, or the result would be taken from the wrong bytes.
TEST_F(FieldStubTest, ValueExistsStoresTheCountOnlyWhereItIsWantedAndOnlyOnSuccess)
{
    struct
    {
        const char* name;
        Bytes answer;
        bool wantCount;
        bool throws;
        uint32_t count;
    } cases[] = {
        {"count wanted", ReplyWriter().U32(3).Bool(true).Packet(), true, false, 3},
        {"no count pointer", ReplyWriter().U32(3).Bool(true).Packet(), false, false, 77},
        {"error answer", test::ErrorReply(0x51000, "gone"), true, true, 77},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        auto field = test::Attach<FieldProxy>(session);
        session.server->QueueReply(c.answer);
        // 77 is a marker that no answer contains. If it is still there after the call, the stub
        // did not write the count.
        uint32_t count = 77;
        uint32_t* const where = c.wantCount ? &count : nullptr;
        if (c.throws)
            EXPECT_THROW(field->ValueExists(LongValue(7), nullptr, where, kSearch), xDBError);
        else
            EXPECT_TRUE(field->ValueExists(LongValue(7), nullptr, where, kSearch));
        EXPECT_EQ(c.count, count);
        // The same parameters in all three cases: whether the caller wants the count is not told
        // to the server.
        EXPECT_EQ(Join({LongForm(7), Hex("00 0003")}), OnlyRequest(session).parameters);
    }
}

// The table goes as its remote id 0x12, type 19 as 00000013 and the flags as 0001. Null properties
// are sent as a list of zero entries, so the server still receives four parameters.
TEST_F(FieldStubTest, FinishCreateSendsTheTableIdTypeFlagsAndAnEmptyPropertyList)
{
    StubSession session;
    auto field = test::Attach<FieldProxy>(session);
    smart_ptr<test::TableSpy> table(new test::TableSpy(0x12));
    session.server->QueueReply(ReplyWriter().Packet());
    field->FinishCreate(table.get(), 19, 0x0001, nullptr);
    const auto request = OnlyRequest(session);
    EXPECT_EQ(0x6AC561BAu, request.command);
    EXPECT_EQ(4, request.count);
    EXPECT_EQ(Hex("00000012 00000013 0001 00000000"), request.parameters);
}

// A foreign object never reaches the server, but the two methods report it differently:
// FinishConvert throws, while put_IndexStyle returns quietly. For put_IndexStyle a missing request
// is the one visible sign.
TEST_F(FieldStubTest, ObjectArgumentsThatAreNoProxiesAreRefusedBeforeAnythingIsSent)
{
    StubSession session;
    auto field = test::Attach<FieldProxy>(session);
    smart_ptr<test::FakeTable> engineTable(new test::FakeTable(u"t"));
    smart_ptr<test::FakeIndexStyle> engineStyle(new test::FakeIndexStyle(u"s", 1));
    try
    {
        field->FinishConvert(engineTable.get(), 19, 0, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
    }
    // No-throw: the default, nothing sent.
    field->put_IndexStyle(engineStyle.get());
    EXPECT_TRUE(session.CallRequests().empty());

    auto style = test::Attach<test::IndexStyleProxy>(session, 0x33);
    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Packet());
    field->put_IndexStyle(style);
    // Null is a valid argument and is sent as id 0, unlike the foreign style above.
    field->put_IndexStyle(nullptr);
    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0x3CB06565u, requests[0].command);
    EXPECT_EQ(Hex("00000033"), requests[0].parameters);
    EXPECT_EQ(Hex("00000000"), requests[1].parameters);
}

// The answer alone decides the type of the value. The field adds its own localizable to text
// values, and a field without one falls back to the system's.
TEST_F(FieldStubTest, ValuesAreMadeWithTheAnsweredTypeAndTheFieldsOwnLocalizable)
{
    const Bytes text = test::ValueForm(19, 10, true, test::Text8("ab"));
    // Three ways to get a value that must behave alike. The const cast in the second picks the
    // const overload of get_Value.
    const std::function<smart_ptr<I_Value>(FieldProxy&)> getters[] = {
        [](FieldProxy& f) { return f.get_DefaultValue(); },
        [](FieldProxy& f) { return static_cast<const FieldProxy&>(f).get_Value(); },
        [](FieldProxy& f) { return f.get_Value(kValueAccess_Completion); },
    };
    for (const auto& get : getters)
    {
        StubSession session;
        auto textField = test::Attach<test::LocalizableFieldProxy>(session);
        auto number = test::Attach<FieldProxy>(session);
        session.server->QueueReply(ReplyWriter().Raw(text).Packet());
        session.server->QueueReply(ReplyWriter().Raw(text).Packet());
        // Meant for the second call on the text field. A long must come back from it as a long,
        // whatever the field returned before.
        session.server->QueueReply(ReplyWriter().Raw(LongForm(-2)).Packet());

        const smart_ptr<I_Value> madeWith = get(*textField);
        const smart_ptr<I_Value> madeWithout = get(*number);
        const smart_ptr<I_Value> longValue = get(*textField);
        ASSERT_TRUE(madeWith && madeWithout && longValue);
        EXPECT_EQ(19u, madeWith->get_Type());
        EXPECT_EQ(String("ab"), madeWith->get_String(-1));
        // The cast to a reference throws if the value is not a Value_string, so a wrong class
        // fails the test here.
        EXPECT_EQ(textField->get_Localizable(), dynamic_cast<Value_string&>(*madeWith).get_Localizable());
        EXPECT_EQ(&test::GetTestLocalizableSys(), dynamic_cast<Value_string&>(*madeWithout).get_Localizable());
        EXPECT_EQ(8u, longValue->get_Type());
        EXPECT_EQ(-2, longValue->get_Long());
    }
}

// Names share one string among the field proxies, and method texts share another. A later call on
// any field changes what earlier references show, and a failed call returns the previous contents
// without throwing.
TEST_F(FieldStubTest, NamesAndMethodTextsAreOneSharedStringEachThatFailuresLeaveAlone)
{
    StubSession session;
    auto a = test::Attach<FieldProxy>(session, 1);
    auto b = test::Attach<FieldProxy>(session, 2);
    session.server->QueueReply(ReplyWriter().Text8("alpha").Packet());
    session.server->QueueReply(ReplyWriter().Text8("beta").Packet());
    session.server->QueueReply(test::ErrorReply(0x51000, "gone"));
    session.server->QueueReply(ReplyWriter().Text8("A + 1").Packet());
    session.server->QueueReply(ReplyWriter().Text8("B + 1").Packet());
    // 79 whose string stops short: the text stays as it was.
    session.server->QueueReply(ReplyWriter().U32(9).Packet());

    const String& name = a->get_Name();
    EXPECT_EQ(&name, &b->get_Name());
    EXPECT_EQ(String("beta"), name);
    // This call gets the error answer, so "beta" is what field b left behind, not the name of
    // field a.
    EXPECT_EQ(String("beta"), a->get_Name());
    const String& text = a->get_MethodText();
    EXPECT_NE(&name, &text);
    EXPECT_EQ(&text, &b->get_MethodText());
    EXPECT_EQ(String("B + 1"), text);
    // The answer announces 9 bytes and carries none. The text must not be cleared or partly
    // overwritten by the failed read.
    EXPECT_EQ(String("B + 1"), a->get_MethodText());
    EXPECT_EQ(String("beta"), name);
}

// The shared method text keeps its value for the life of the process, so its initial "0" can be
// seen only where no earlier test has fetched a text. The check therefore runs in a child process.
TEST_F(FieldStubTest, TheFirstFailingMethodTextOfAProcessIsZero)
{
    // The threadsafe style starts the test program anew for the child instead of just forking, so
    // strings set by earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StubSession session;
            auto field = test::Attach<FieldProxy>(session);
            session.server->QueueReply(test::ErrorReply(0x51000, "gone"));
            std::exit(field->get_MethodText() == String("0") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Returned by value, so a failure has no earlier text to fall back on and gives "0", even right
// after a successful call.
TEST_F(FieldStubTest, TypeStringsComeByValueAndAreZeroOnFailure)
{
    StubSession session;
    auto field = test::Attach<FieldProxy>(session);
    session.server->QueueReply(ReplyWriter().Text8("VarChar").Packet());
    session.server->QueueReply(test::ErrorReply(0x51000, "gone"));
    // An answer with no string in it at all. It counts as a failure just like the error answer
    // before it.
    session.server->QueueReply(ReplyWriter().Packet());
    EXPECT_EQ(String("VarChar"), field->get_TypeString("en"));
    EXPECT_EQ(String("0"), field->get_TypeString("en"));
    EXPECT_EQ(String("0"), field->get_TypeString(nullptr));
    const auto requests = session.CallRequests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(test::Text8("en"), requests[0].parameters);
    // A null language is sent as an empty string, not left out.
    EXPECT_EQ(Hex("00000000"), requests[2].parameters);
}

// An answered id is first looked up in the session's registry. A known proxy is refreshed and
// returned, an unknown id goes to the factory and the new proxy is registered, and id 0 gives null
// without any lookup.
TEST_F(FieldStubTest, TableAndIndexStyleResultsReuseRegisteredProxiesAndRegisterNewOnes)
{
    StubSession session;
    test::CountingFactories factories;
    auto field = test::Attach<FieldProxy>(session);
    smart_ptr<test::TableSpy> known(new test::TableSpy(0x20));
    known->put_Connection(session.connection.get());
    session.Register(*known);
    // Registered under 0, it would be found if id 0 were looked up.
    smart_ptr<test::TableSpy> underZero(new test::TableSpy(0));
    session.Register(*underZero);

    session.server->QueueReply(ReplyWriter().U32(0).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x20).Packet());
    // The same id is answered twice: the first call has to make the index style and the second has
    // to find it.
    session.server->QueueReply(ReplyWriter().U32(0x44).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x44).Packet());

    EXPECT_EQ(nullptr, field->get_Table());
    EXPECT_EQ(0, underZero->refreshes);
    EXPECT_EQ(static_cast<I_Table*>(known.get()), field->get_Table().get());
    EXPECT_EQ(1, known->refreshes);
    EXPECT_EQ(0, factories.tablesMade);

    const smart_ptr<I_IndexStyle> style = field->get_IndexStyle();
    ASSERT_TRUE(style);
    EXPECT_EQ(1, factories.stylesMade);
    // Goes down to the proxy class and up again to I_Connectable, because the two interfaces may
    // lie at different addresses in the object and the registry holds the I_Connectable one.
    EXPECT_EQ(static_cast<I_Connectable*>(static_cast<test::IndexStyleProxy*>(style.get())),
              GetClientStubRegistry(*session.connection)->Find(0x44));
    EXPECT_EQ(style.get(), field->get_IndexStyle().get());
    EXPECT_EQ(1, factories.stylesMade);
}

// Checks that these calls cause no traffic, even with a valid proxy as argument.
TEST_F(FieldStubTest, PlaceholdersSendNothing)
{
    StubSession session;
    auto field = test::Attach<FieldProxy>(session);
    auto other = test::Attach<FieldProxy>(session, 8);
    field->InitCloned(other.get(), nullptr);
    field->Assign(*other);
    EXPECT_FALSE(field->Diagnose(smart_ptr<I_OStream>(), kVerbose_High));
    EXPECT_FALSE(field->Diagnose(smart_ptr<I_Location>(), kVerbose_High));
    // get_ID is a real call on the same field. Its request being the only one shows both that the
    // session works and that the calls above sent nothing.
    session.server->QueueReply(ReplyWriter().U16(4).Packet());
    EXPECT_EQ(4, field->get_ID());
    const auto request = OnlyRequest(session);
    EXPECT_EQ(0x8051BAA2u, request.command);
}

} // namespace
} // namespace qmx
