/*
 * Exercises the factories that turn a type code or a link kind into a proxy, against a stub
 * session whose server plays back queued replies. A server-side proxy is entered in the
 * connection's registry under its remote id, and some proxies ask the server questions during
 * Init, so their replies have to be queued before the factory is called. The tests look at the
 * concrete class, the registry entry and the reference count. Shaped creation is compared with
 * plain creation followed by the setters.
 */
#include "remote/fields/FieldFactory.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/errors/EngineErrors.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/fields/ZC_Link.h"
#include "remote/fields/ZC_LinkOnValues.h"
#include "remote/fields/ZC_ZApproximate.h"
#include "remote/fields/ZC_ZBlob.h"
#include "remote/fields/ZC_ZField.h"
#include "remote/fields/ZC_ZObjectPtr.h"
#include "remote/fields/ZC_ZString.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using test::StubSession;

class ProxyFactoryTest : public ::testing::Test
{
protected:
    // Init gives a field its current value, so the standard values are registered before a field
    // is made.
    void SetUp() override { internal::RegisterStandardValues(); }

    // Wraps the session's own connection, so a proxy made with it lands in the registry that
    // Registry() looks at.
    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }

    test::StubTestServices mServices;
    StubSession mSession;
    test::Watchdog mWatchdog{"ProxyFactoryTest"};
};

// Proxy and policy are separate parameters so that the table below can name both. The cast goes to
// the full proxy type, so the right template with the wrong policy does not pass.
template <template <class> class Proxy, class Policy> bool IsA(I_Buffered_Field* field)
{
    return dynamic_cast<Proxy<Policy>*>(field) != nullptr;
}

// Short form for codes whose proxy is a plain ZC_ZField. Both overloads have the same signature,
// so the table can store either as a function pointer.
template <class Policy> bool IsA(I_Buffered_Field* field)
{
    return IsA<ZC_ZField, Policy>(field);
}

TEST_F(ProxyFactoryTest, EachTypeCodeGivesItsFieldClassRegisteredAndInitialised)
{
    // Codes 14, 15, 26 and 27 are absent because the factory has no class for them, and 30, the
    // object pointer, has a test of its own.
    struct Case
    {
        uint32_t type;
        bool (*isA)(I_Buffered_Field*);
    } const cases[] = {
        {2, IsA<ZC_Bool_BufferedPolicy>},     {3, IsA<ZC_Byte_BufferedPolicy>},
        {4, IsA<ZC_Short_BufferedPolicy>},    {5, IsA<ZC_UShort_BufferedPolicy>},
        {6, IsA<ZC_Medium_BufferedPolicy>},   {7, IsA<ZC_UMedium_BufferedPolicy>},
        {8, IsA<ZC_Long_BufferedPolicy>},     {9, IsA<ZC_ULong_BufferedPolicy>},
        {10, IsA<ZC_LLong_BufferedPolicy>},   {11, IsA<ZC_ULLong_BufferedPolicy>},
        {12, IsA<ZC_ZApproximate, ZC_Float_BufferedPolicy>},
        {13, IsA<ZC_ZApproximate, ZC_Double_BufferedPolicy>},
        {16, IsA<ZC_Date_BufferedPolicy>},    {17, IsA<ZC_Time_BufferedPolicy>},
        {18, IsA<ZC_DateTime_BufferedPolicy>},
        {19, IsA<ZC_ZString, ZC_String_BufferedPolicy>},
        {20, IsA<ZC_ZString, ZC_VarChar_BufferedPolicy>},
        {21, IsA<ZC_FixedBinary_BufferedPolicy>}, {22, IsA<ZC_VarBinary_BufferedPolicy>},
        {23, IsA<ZC_ZBlob, ZC_Blob_BufferedPolicy>},
        {24, IsA<ZC_ZText, ZC_Text_BufferedPolicy>},
        {25, IsA<ZC_ZPicture, ZC_Picture_BufferedPolicy>},
        {28, IsA<ZC_RecID_BufferedPolicy>},   {29, IsA<ZC_OID_BufferedPolicy>},
    };
    uint32_t id = 0x500;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Raised before use, so the first field gets 0x501 and no two rows share a registry entry.
        ++id;
        if (c.type == kTypeFloat || c.type == kTypeDouble)
        {
            // A server-side approximate field asks for its precision and scale at Init.
            mSession.server->QueueReply(test::ReplyWriter().U16(6).Packet());
            // Replies are played back in the order queued, so the precision 6 has to come before
            // the scale 2.
            mSession.server->QueueReply(test::ReplyWriter().U16(2).Packet());
        }
        smart_ptr<I_Buffered_Field> field = Field_CreateInstance(false, id, nullptr, Connection(), c.type);
        ASSERT_NE(nullptr, field);
        EXPECT_TRUE(c.isA(field.get()));
        // The result holds the only reference.
        EXPECT_EQ(2, field->AddRef());
        // Undoes the probe above; without it the smart pointer's release would not end the field.
        field->Release();
        I_Connectable* registered = Registry().Find(id);
        ASSERT_NE(nullptr, registered);
        // The registry hands out the connectable part, which may lie at another address than the
        // field part. Both sides are therefore brought to I_Field before they are compared.
        EXPECT_EQ(static_cast<I_Field*>(field.get()), registered->QueryInterface(IID_I_Field));
        // Init made the current value.
        EXPECT_NE(nullptr, field->get_Value());
        // RecID and OID answer as the unsigned numbers they hold.
        const uint32_t type = c.type == kTypeRecID ? kTypeULong : c.type == kTypeOID ? kTypeULLong : c.type;
        EXPECT_EQ(type, field->get_Type());
    }
}

TEST_F(ProxyFactoryTest, AnInitThatFailsLeavesNoProxyInTheRegistry)
{
    // A server-side Double asks for its precision at Init; the server refuses.
    mSession.server->QueueReply(test::ErrorReply(0x51000, "refused"));
    // Taken before the failing call, so the comparison also shows entries left under an id other
    // than 0x700.
    const size_t entries = Registry().size();
    EXPECT_THROW(Field_CreateInstance(false, 0x700, nullptr, Connection(), kTypeDouble), xDBError);
    // An entry left behind would point to a proxy that no longer exists.
    EXPECT_EQ(nullptr, Registry().Find(0x700));
    EXPECT_EQ(entries, Registry().size());
    // A refused connection: the constructor throws and nothing is entered.
    EXPECT_THROW(Field_CreateInstance(false, 0x701, nullptr, smart_ptr<I_Connection>(), kTypeLong), xInternalError);
    EXPECT_EQ(nullptr, Registry().Find(0x701));
}

TEST_F(ProxyFactoryTest, CodesWithoutAClassAndLocalFieldsLeaveTheRegistryAlone)
{
    const size_t entries = Registry().size();
    for (uint32_t type : {0u, 1u, 14u, 15u, 26u, 27u, 31u, 99u})
    {
        SCOPED_TRACE(type);
        // An unknown code is answered with null and no exception, so callers have to test the
        // result.
        EXPECT_EQ(nullptr, Field_CreateInstance(false, 0x600 + type, nullptr, Connection(), type));
        EXPECT_EQ(entries, Registry().size());
    }
    // Local fields are made with id 0. If they were registered, they would all claim the same
    // entry.
    smart_ptr<I_Buffered_Field> local = Field_CreateInstance(true, 0, nullptr, Connection(), 8);
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(entries, Registry().size());
    EXPECT_EQ(nullptr, Registry().Find(0));
}

// A shaped field ends as the field that the description's setters make of a new
// one, with the value it was made with: the setters with the same shape change
// nothing. Float and Double are made as before and take the shape from the setters.
TEST_F(ProxyFactoryTest, AShapedFieldIsTheFieldTheSettersMakeWithItsValueMadeOnce)
{
    struct Case
    {
        uint32_t type;
        FieldShape shape;
    } const cases[] = {
        {kTypeLong, {true, 4}},        {kTypeLong, {false, 4}},   {kTypeBoolean, {true, 1}},
        {kTypeDate, {true, 4}},        {kTypeString, {true, 40}}, {kTypeVarChar, {false, 12}},
        {kTypeVarBinary, {true, 100}}, {kTypeText, {true, 0}},    {kTypeDouble, {true, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << (c.shape.nullable ? " nullable " : " ") << c.shape.maxLength);
        smart_ptr<I_Buffered_Field> expected = Field_CreateInstance(true, 0, nullptr, Connection(), c.type);
        smart_ptr<I_Buffered_Field> shaped = Field_CreateShaped(true, 0, nullptr, Connection(), c.type, c.shape);
        ASSERT_NE(nullptr, expected);
        ASSERT_NE(nullptr, shaped);
        // Remembers the address of the value made at creation. A setter that replaced the value
        // would make the comparison below fail.
        const I_Value* made = shaped->get_Value().get();
        // Both fields go through the same calls: they give the plain field its shape and merely
        // repeat the one the shaped field already has.
        for (I_Buffered_Field* field : {expected.get(), shaped.get()})
        {
            field->PutIsNullable(c.shape.nullable);
            field->PutMaxLength(c.shape.maxLength);
            field->Allocate(2);
            field->put_IsNull(true, kValueAccess_ForChange);
        }
        // Double takes its shape from the setters, so its value need not be the one made at
        // creation.
        if (c.type != kTypeDouble)
        {
            EXPECT_EQ(made, shaped->get_Value().get());
        }
        EXPECT_EQ(c.shape.nullable, shaped->get_Nullable());
        EXPECT_EQ(expected->get_Type(), shaped->get_Type());
        EXPECT_EQ(expected->get_MaxLength(), shaped->get_MaxLength());
        EXPECT_EQ(c.shape.nullable, shaped->get_Value()->get_IsNullable());
        // Setting null takes hold only on a nullable field: the row {kTypeLong, {false, 4}} stays
        // not null after put_IsNull(true), while {kTypeLong, {true, 4}} becomes null.
        EXPECT_EQ(c.shape.nullable, shaped->get_IsNull());
        EXPECT_EQ(expected->get_IsNull(), shaped->get_IsNull());
    }
}

// Every Init of a server-side Double asks for its precision and scale: a shaped
// one sends the requests that the factory and the setters always sent.
TEST_F(ProxyFactoryTest, AShapedServerSideDoubleSendsTheRequestsOfEachInit)
{
    // Three Inits with two requests each: one in the factory and one for each of the two setters.
    // That makes the six replies queued here and the six requests counted below.
    for (int i = 0; i < 3; ++i)
    {
        mSession.server->QueueReply(test::ReplyWriter().U16(6).Packet());
        mSession.server->QueueReply(test::ReplyWriter().U16(2).Packet());
    }
    // Taken before creation so that the requests of the factory's own Init are counted too.
    const size_t before = mSession.server->get_Requests().size();
    smart_ptr<I_Buffered_Field> field =
        Field_CreateShaped(false, 0x540, nullptr, Connection(), kTypeDouble, FieldShape{true, 8});
    ASSERT_NE(nullptr, field);
    field->PutIsNullable(true);
    field->PutMaxLength(8);
    EXPECT_EQ(before + 6, mSession.server->get_Requests().size());
    EXPECT_TRUE(field->get_Value()->get_IsNullable());
}

TEST_F(ProxyFactoryTest, AnObjectPtrFieldIsAlsoItsLink)
{
    smart_ptr<I_Buffered_Field> field = Field_CreateInstance(false, 0x530, nullptr, Connection(), 30);
    ASSERT_NE(nullptr, field);
    EXPECT_NE(nullptr, dynamic_cast<ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>*>(field.get()));
    EXPECT_EQ(static_cast<I_Field*>(field.get()), field->QueryInterface(IID_I_Field));
    void* link = field->QueryInterface(IID_I_Link);
    ASSERT_NE(nullptr, link);
    // The count is still one before this probe, because QueryInterface hands out pointers without
    // adding a reference.
    EXPECT_EQ(2, field->AddRef());
    field->Release();
    // The one registry entry leads back to the same object.
    I_Connectable* registered = Registry().Find(0x530);
    ASSERT_NE(nullptr, registered);
    EXPECT_EQ(link, registered->QueryInterface(IID_I_Link));
    EXPECT_EQ(static_cast<I_Field*>(field.get()), registered->QueryInterface(IID_I_Field));

    // The other way: the link factory's proxy is found again as the field of its id.
    mSession.server->QueueReply(test::ReplyWriter().Bool(true).Packet());
    smart_ptr<I_Link> made = Link_CreateInstance(0x531, Connection(), kLinkKind_ObjectPtr);
    ASSERT_NE(nullptr, made);
    I_Connectable* entry = Registry().Find(0x531);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(made->QueryInterface(IID_I_Field), entry->QueryInterface(IID_I_Field));
    // Two null answers would also have compared equal above, so this check gives that comparison
    // its meaning.
    EXPECT_NE(nullptr, entry->QueryInterface(IID_I_Field));
}

TEST_F(ProxyFactoryTest, LinkKindsChooseTheirProxy)
{
    // The first two kinds expect a plain ZC_Link, so their checks also rule out ZC_LinkOnValues,
    // which a cast to ZC_Link alone might let through. The object pointer made as a link has the
    // policy ZC_ObjectPtr_DataBufferedPolicy, while type code 30 gives a field with
    // ZC_ObjectPtr_BufferedPolicy.
    struct Case
    {
        ELinkKind kind;
        std::function<bool(I_Link*)> isExpected;
    } const cases[] = {
        {kLinkKind_ObjectsPtr,
         [](I_Link* link) { return dynamic_cast<ZC_Link*>(link) && !dynamic_cast<ZC_LinkOnValues*>(link); }},
        {kLinkKind_Binary,
         [](I_Link* link) { return dynamic_cast<ZC_Link*>(link) && !dynamic_cast<ZC_LinkOnValues*>(link); }},
        {kLinkKind_OnValues, [](I_Link* link) { return dynamic_cast<ZC_LinkOnValues*>(link) != nullptr; }},
        {kLinkKind_ObjectPtr,
         [](I_Link* link) { return dynamic_cast<ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>*>(link) != nullptr; }},
    };
    uint32_t id = 0x700;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The id is raised first, so the links are registered under 0x701 to 0x704.
        smart_ptr<I_Link> link = Link_CreateInstance(++id, Connection(), c.kind);
        ASSERT_NE(nullptr, link);
        EXPECT_TRUE(c.isExpected(link.get()));
        EXPECT_EQ(2, link->AddRef());
        link->Release();
        I_Connectable* registered = Registry().Find(id);
        ASSERT_NE(nullptr, registered);
        EXPECT_EQ(link.get(), registered->QueryInterface(IID_I_Link));
    }
}

} // namespace
} // namespace qmx
