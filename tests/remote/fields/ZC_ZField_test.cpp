/*
 * Checks that a ZC_ZField proxy behaves as one object although several interface parts make it up.
 * The fixture registers the standard values and supplies a stub session; proxies are built on that
 * session's connection and looked up in its stub registry by remote id. The tests follow the
 * reference count down to the finalizer, compare QueryInterface answers with the addresses of the
 * parts, and build a proxy for each policy in a list.
 */
#include "remote/fields/ZC_ZField.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/objects/StubRegistry.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using test::StubSession;

using LongField = ZC_ZField<ZC_Long_BufferedPolicy>;

class FinalFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { internal::RegisterStandardValues(); }

    // Wrapping the raw pointer takes a further reference, so the session keeps its own when the
    // returned pointer goes.
    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }

    // Members are destroyed in reverse order, so the services exist before the session and outlast
    // it.
    test::StubTestServices mServices;
    StubSession mSession;
    test::Watchdog mWatchdog{"FinalFieldTest"};
};

// Global because put_Finalize is handed a plain function, which can't carry state; a test that
// reads it must reset it first.
int gFinalized = 0;

void CountFinalize(I_ForeignPlugin*)
{
    ++gFinalized;
}

TEST_F(FinalFieldTest, AllPartsShareOneCountThatStartsAtZero)
{
    gFinalized = 0;
    // Held by a raw pointer because a smart_ptr would already have raised the count to 1.
    LongField* field = new LongField(12, Connection());
    I_Encryptable* encryptable = field;
    I_Buffered_Field* buffered = field;
    static_cast<I_ForeignPlugin*>(field)->put_Finalize(CountFinalize);

    // The count runs 0, 1, 2, 1 across two different parts; with a count per part the second
    // AddRef would answer 1.
    EXPECT_EQ(1, buffered->AddRef());
    EXPECT_EQ(2, encryptable->AddRef());
    EXPECT_EQ(1, buffered->Release());
    EXPECT_EQ(0, gFinalized);
    EXPECT_NE(nullptr, Registry().Find(12));

    // This release reaches zero, which runs the finalizer and takes the proxy out of the registry.
    // All three pointers dangle from here on.
    EXPECT_EQ(0, encryptable->Release());
    EXPECT_EQ(1, gFinalized);
    EXPECT_EQ(nullptr, Registry().Find(12));
}

TEST_F(FinalFieldTest, QueryInterfaceAnswersTheThreeRowsOfItsTableAndNothingElse)
{
    smart_ptr<LongField> field(new LongField(12, Connection()));
    // Going through ZC_Gen_Field fixes which I_Connectable address is expected, both from
    // QueryInterface and from the registry.
    const ZC_Gen_Field* fieldStub = field.get();
    const void* connectable = static_cast<const I_Connectable*>(fieldStub);
    const struct
    {
        uint32_t id;
        const void* part;
    } cases[] = {
        {IID_I_Unknown, connectable},
        {IID_I_Connectable, connectable},
        {IID_I_Field, static_cast<const I_Buffered_Field*>(field.get())},
        {IID_I_Encryptable, static_cast<const I_Encryptable*>(field.get())},
        {IID_I_ForeignPlugin, nullptr},
        {IID_I_FldApproximate, nullptr},
        {IID_I_FldString, nullptr},
        {IID_I_Localizable, nullptr},
        {IID_I_Value, nullptr},
    };
    // Asking from two parts shows that the answer doesn't depend on where the caller starts.
    const I_Unknown* views[] = {static_cast<const I_Buffered_Field*>(field.get()),
                                static_cast<const I_Encryptable*>(field.get())};
    for (const I_Unknown* view : views)
        for (const auto& c : cases)
            EXPECT_EQ(c.part, view->QueryInterface(c.id)) << "id " << c.id;
    EXPECT_EQ(connectable, Registry().Find(12));
    // Eight successful queries came before this, yet the smart_ptr's reference is still the only
    // one: QueryInterface adds none.
    EXPECT_EQ(2, field->AddRef());
    EXPECT_EQ(1, field->Release());
}

// Each fixed-width and binary class is built for a remote id, registered, and answers the type
// of its values once initialised.
template <class Policy> void ExpectTypeOfProxy(const smart_ptr<I_Connection>& connection, uint32_t id, uint32_t type)
{
    SCOPED_TRACE(type);
    smart_ptr<ZC_ZField<Policy>> field(new ZC_ZField<Policy>(id, connection));
    field->Init(nullptr, true);
    EXPECT_EQ(type, field->get_Type());
    EXPECT_EQ(static_cast<I_Connectable*>(field->QueryInterface(IID_I_Connectable)),
              GetClientStubRegistry(*connection)->Find(id));
}

// Two rows share a type with another class: ZC_RecID answers 9 like ZC_ULong, and ZC_OID answers
// 11 like ZC_ULLong.
TEST_F(FinalFieldTest, EachFixedWidthAndBinaryTypeHasItsProxy)
{
    const smart_ptr<I_Connection> c = Connection();
    ExpectTypeOfProxy<ZC_Bool_BufferedPolicy>(c, 102, 2);
    ExpectTypeOfProxy<ZC_Byte_BufferedPolicy>(c, 103, 3);
    ExpectTypeOfProxy<ZC_Short_BufferedPolicy>(c, 104, 4);
    ExpectTypeOfProxy<ZC_UShort_BufferedPolicy>(c, 105, 5);
    ExpectTypeOfProxy<ZC_Medium_BufferedPolicy>(c, 106, 6);
    ExpectTypeOfProxy<ZC_UMedium_BufferedPolicy>(c, 107, 7);
    ExpectTypeOfProxy<ZC_Long_BufferedPolicy>(c, 108, 8);
    ExpectTypeOfProxy<ZC_ULong_BufferedPolicy>(c, 109, 9);
    ExpectTypeOfProxy<ZC_LLong_BufferedPolicy>(c, 110, 10);
    ExpectTypeOfProxy<ZC_ULLong_BufferedPolicy>(c, 111, 11);
    ExpectTypeOfProxy<ZC_Date_BufferedPolicy>(c, 116, 16);
    ExpectTypeOfProxy<ZC_Time_BufferedPolicy>(c, 117, 17);
    ExpectTypeOfProxy<ZC_DateTime_BufferedPolicy>(c, 118, 18);
    ExpectTypeOfProxy<ZC_FixedBinary_BufferedPolicy>(c, 121, 21);
    ExpectTypeOfProxy<ZC_VarBinary_BufferedPolicy>(c, 122, 22);
    ExpectTypeOfProxy<ZC_RecID_BufferedPolicy>(c, 128, 9);
    ExpectTypeOfProxy<ZC_OID_BufferedPolicy>(c, 129, 11);
    EXPECT_TRUE(Registry().empty());
}

} // namespace
} // namespace qmx
