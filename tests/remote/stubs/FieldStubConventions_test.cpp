// The error conventions of the field, typed-field, encryptable and index-style
// stubs, one row per method: after an error answer a no-throw method gives its
// default and a throwing one raises the server's error.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/errors/EngineErrors.h"
#include "base/object/EncryptionKey.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ReplyWriter;
using test::StubSession;

// The code that each queued error answer carries. It must differ from 0, because the loop sets the
// last client error to 0 before each row and then expects to find this code there.
constexpr int32_t kServerCode = 0x51000;

// One proxy of each stub kind, attached to the same session, so that a single reply queue and a
// single request log serve the whole table of cases.
struct Proxies
{
    // Members are initialised in the order of their declaration, whatever the order written here,
    // so keep the two lists alike when adding a proxy.
    explicit Proxies(StubSession& session)
        : field(test::Attach<test::FieldProxy>(session)), pointer(test::Attach<test::ObjectPtrProxy>(session)),
          blob(test::Attach<test::BlobProxy>(session)), text(test::Attach<test::StringFieldProxy>(session)),
          picture(test::Attach<test::PictureProxy>(session)),
          encryptable(test::Attach<test::EncryptableProxy>(session)),
          style(test::Attach<test::IndexStyleProxy>(session))
    {
    }

    smart_ptr<test::FieldProxy> field;
    smart_ptr<test::ObjectPtrProxy> pointer;
    smart_ptr<test::BlobProxy> blob;
    smart_ptr<test::StringFieldProxy> text;
    smart_ptr<test::PictureProxy> picture;
    smart_ptr<test::EncryptableProxy> encryptable;
    smart_ptr<test::IndexStyleProxy> style;
};

// Gives a fresh long value holding 1. The rows that pass it check the command and the error
// handling but not the parameters, so the number itself has no influence on the result.
smart_ptr<I_Value> AnyValue()
{
    smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(1);
    return value;
}

// One row of the table: the call to make, the command it must send and the convention it must
// follow when the server answers with an error.
struct ConventionCase
{
    // Shown through SCOPED_TRACE with each failure; without it a failing row could not be told
    // from the others, as they share the same check lines.
    const char* name;
    // Compared with the last logged request. It must also be unique within the table, which the
    // set of commands enforces.
    uint32_t command;
    // Checks the default itself for a no-throw method.
    std::function<void(Proxies&)> call;
    // True if the server's error must leave the method as an xDBError; false if the method must
    // return normally, in which case the lambda itself compares the result with the default.
    bool throws;
};

const auto kAccess = kValueAccess_Completion;

// Runs each row against an error answer and checks four things: how the error surfaces, that its
// code is recorded as the last client error, that exactly one request went out, and that it
// carried the expected command.
TEST(FieldStubConventions, ErrorAnswersGiveDefaultsOrRaiseTheServersError)
{
    test::InstallTestServices();
    internal::RegisterStandardValues();
    test::Watchdog watchdog("FieldStubConventions");
    // The lambdas capture nothing and receive the proxies as an argument, so the table can be
    // built before the session exists. The default of a string result is the text "0", not an
    // empty string, as the get_TypeString row shows.
    const ConventionCase cases[] = {
        // field: no exception
        {"put_Nullable", 0xD5BB8F78, [](Proxies& p) { p.field->put_Nullable(true); }, false},
        {"put_ID", 0x7BDF9EA7, [](Proxies& p) { p.field->put_ID(3); }, false},
        {"put_IsDirty", 0x641FB6DD, [](Proxies& p) { p.field->put_IsDirty(true); }, false},
        {"put_DefaultValue", 0x064A9A20, [](Proxies& p) { p.field->put_DefaultValue(AnyValue()); }, false},
        {"AssignDefault", 0x338FFFFE, [](Proxies& p) { p.field->AssignDefault(); }, false},
        {"SetBlank", 0xD44C3EFC, [](Proxies& p) { p.field->SetBlank(kAccess); }, false},
        {"Reindex", 0xD75634F9, [](Proxies& p) { p.field->Reindex(); }, false},
        {"get_TypeString", 0xBC34BAE7, [](Proxies& p) { EXPECT_EQ(String("0"), p.field->get_TypeString("en")); },
         false},
        // field: throws
        {"put_Indexed", 0x2E133584, [](Proxies& p) { p.field->put_Indexed(true); }, true},
        {"put_Unique", 0x6E4B2102, [](Proxies& p) { p.field->put_Unique(true); }, true},
        {"put_IsNull", 0xBCF55D45, [](Proxies& p) { p.field->put_IsNull(true, kAccess); }, true},
        {"put_Value", 0xFDD31CE2, [](Proxies& p) { p.field->put_Value(AnyValue()); }, true},
        {"put_Name", 0xE78FDB79, [](Proxies& p) { p.field->put_Name(String("n")); }, true},
        {"put_MethodText", 0x99843CFA, [](Proxies& p) { p.field->put_MethodText(String("1")); }, true},
        {"put_MaxLength", 0x715777EA, [](Proxies& p) { p.field->put_MaxLength(9); }, true},
        {"Defragment", 0x05D5E897, [](Proxies& p) { p.field->Defragment(); }, true},
        {"Compact", 0x615234C5, [](Proxies& p) { p.field->Compact(); }, true},
        {"Repair", 0x2D0C5B76, [](Proxies& p) { p.field->Repair(); }, true},
        // object pointer
        {"get_OnDelete", 0x84C087BE, [](Proxies& p) { EXPECT_EQ(0, p.pointer->get_OnDelete()); }, false},
        {"get_TargetValue", 0x7B110C50, [](Proxies& p) { EXPECT_EQ(0u, p.pointer->get_TargetValue()); }, false},
        {"put_Target", 0xF4B8536F, [](Proxies& p) { p.pointer->put_Target(nullptr); }, false},
        // BLOB
        {"get_SegmentSize", 0x50D2D3BC, [](Proxies& p) { EXPECT_EQ(0u, p.blob->get_SegmentSize()); }, false},
        {"get_FirstSegment", 0xD1928DA5, [](Proxies& p) { EXPECT_EQ(0u, p.blob->get_FirstSegment()); }, false},
        {"get_Compressed", 0xEDB7C341, [](Proxies& p) { EXPECT_FALSE(p.blob->get_Compressed()); }, false},
        // string
        {"get_IndexByWords", 0xD71868FC, [](Proxies& p) { EXPECT_FALSE(p.text->get_IndexByWords()); }, false},
        {"get_IsSingleByte", 0x86AE0993, [](Proxies& p) { EXPECT_FALSE(p.text->get_IsSingleByte()); }, false},
        // picture
        {"get_PictureType", 0x4C950834, [](Proxies& p) { EXPECT_EQ(0, p.picture->get_PictureType()); }, false},
        // encryptable
        {"get_IsEncrypted", 0xE5A2117D, [](Proxies& p) { EXPECT_FALSE(p.encryptable->get_IsEncrypted()); }, false},
        {"get_IsStructureEncrypted", 0x2D3B5103,
         [](Proxies& p) { EXPECT_FALSE(p.encryptable->get_IsStructureEncrypted()); }, false},
        {"VerifyEncryptionKey", 0xFA6B2990, [](Proxies& p) { p.encryptable->VerifyEncryptionKey(nullptr); }, true},
        // index style
        {"get_ID", 0x77451AD8, [](Proxies& p) { EXPECT_EQ(0u, p.style->get_ID()); }, false},
        {"get_IsTemporary", 0xEA5CD10F, [](Proxies& p) { EXPECT_FALSE(p.style->get_IsTemporary()); }, false},
        {"index style put_Name", 0x32B06620, [](Proxies& p) { p.style->put_Name(String("s")); }, true},
    };
    // Declared before the proxies so that it is destroyed after them.
    StubSession session;
    Proxies proxies(session);
    // Collects the commands seen so far. insert() reports false for a value already present, so a
    // command copied into a second row by mistake fails the test.
    std::set<uint32_t> commands;
    for (const ConventionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this reset the code left by the previous row would satisfy the check of the last
        // client error even if the current method recorded nothing.
        gLastClientError = 0;
        // One answer per row, used up by the row's single call.
        session.server->QueueReply(test::ErrorReply(kServerCode, "refused"));
        // The log keeps growing over the rows, so the count is taken relative to this point: with
        // 4 requests logged here, there must be 5 after the call.
        const size_t before = session.CallRequests().size();
        if (c.throws)
        {
            try
            {
                c.call(proxies);
                // Reached only when the call returns. It records a failure without leaving the
                // test, so the checks below still run for this row.
                ADD_FAILURE() << "no exception";
            }
            catch (const xDBError& error)
            {
                // An exception of a type not derived from xDBError passes this handler and ends
                // the test, so the remaining rows would not run.
                EXPECT_EQ(static_cast<uint32_t>(kServerCode), error.get_ErrorCode());
            }
        }
        else
        {
            EXPECT_NO_THROW(c.call(proxies));
        }
        // Holds for both conventions: a throwing method records the code as well as raising it.
        EXPECT_EQ(static_cast<uint32_t>(kServerCode), GetLastClientError());
        const auto requests = session.CallRequests();
        // An assertion rather than an expectation, because requests.back() below needs a list that
        // is not empty; a size of before + 1 guarantees that.
        ASSERT_EQ(before + 1, requests.size());
        EXPECT_EQ(c.command, requests.back().command);
        EXPECT_TRUE(commands.insert(c.command).second);
    }
}

} // namespace
} // namespace qmx
