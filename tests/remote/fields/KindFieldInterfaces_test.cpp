// The interface tables, the registry entry and the shared count of the final
// proxies of the approximate, string and BLOB-kind fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/fields/ZC_ZApproximate.h"
#include "remote/fields/ZC_ZBlob.h"
#include "remote/fields/ZC_ZString.h"
#include "remote/objects/StubRegistry.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using FloatField = ZC_ZApproximate<ZC_Float_BufferedPolicy>;
using DoubleField = ZC_ZApproximate<ZC_Double_BufferedPolicy>;
using StringField = ZC_ZString<ZC_String_BufferedPolicy>;
using VarCharField = ZC_ZString<ZC_VarChar_BufferedPolicy>;
using BlobField = ZC_ZBlob<ZC_Blob_BufferedPolicy>;
using TextField = ZC_ZText<ZC_Text_BufferedPolicy>;
using PictureField = ZC_ZPicture<ZC_Picture_BufferedPolicy>;

// The second parameter defaults to void so that the specialisation is chosen when ToLocalizable()
// can be called on T. Otherwise its substitution fails without an error and this false version
// remains.
template <class T, class = void> struct HasToLocalizable : std::false_type
{
};
template <class T>
struct HasToLocalizable<T, std::void_t<decltype(std::declval<T&>().ToLocalizable())>> : std::true_type
{
};
static_assert(HasToLocalizable<StringField>::value && HasToLocalizable<VarCharField>::value,
              "the string fields hand out their localizable part");
// Only this helper is absent: a Text field still answers I_Localizable through QueryInterface.
static_assert(!HasToLocalizable<TextField>::value, "a Text field has no ToLocalizable");

// Where interface I lies in `field`, or null when the class has no such part.
template <class I, class Field> const void* PartOf(const Field& field)
{
    // The cast would not compile for a class without the base, so the branch has to be settled at
    // compile time.
    if constexpr (std::is_base_of_v<I, Field>)
        return static_cast<const I*>(&field);
    else
        return nullptr;
}

class KindFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { internal::RegisterStandardValues(); }

    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }

    // A proxy of `Field` for `id`: QueryInterface over every id a field proxy may be
    // asked, from two views, against the parts it must answer (`answered`, the
    // kind's rows besides 1, 301, 601 and 502); 301 is the connectable of
    // `FirstStub`. The registry holds the field stub's connectable under `id`.
    template <class Field, class FirstStub> void ExpectInterfaces(uint32_t id, std::vector<uint32_t> answered)
    {
        SCOPED_TRACE(id);
        smart_ptr<Field> field(new Field(id, Connection()));
        // first is the part that answers I_Unknown and I_Connectable, while fieldStub is the part
        // the registry stores. For FloatField they are one and the same; for StringField they are
        // two stubs with a connectable each, so the pointers differ.
        const FirstStub* first = field.get();
        const ZC_Gen_Field* fieldStub = field.get();
        const auto* connectable = static_cast<const I_Connectable*>(first);
        const auto* registered = static_cast<const I_Connectable*>(fieldStub);
        // Parts of one object can lie at different addresses, so the expected pointer of each id
        // is worked out by a cast and later compared with the QueryInterface answer.
        const std::pair<uint32_t, const void*> parts[] = {
            {IID_I_Unknown, connectable},
            {IID_I_Connectable, connectable},
            {IID_I_Field, static_cast<const I_Buffered_Field*>(field.get())},
            {IID_I_Encryptable, static_cast<const I_Encryptable*>(field.get())},
            {IID_I_FldApproximate, PartOf<I_FldApproximate>(*field)},
            {IID_I_FldString, PartOf<I_FldString>(*field)},
            {IID_I_Localizable, PartOf<I_Localizable>(*field)},
            {IID_I_FldBlob, PartOf<I_FldBlob>(*field)},
            {IID_I_FldPicture, PartOf<I_FldPicture>(*field)},
            {IID_I_ForeignPlugin, nullptr},
            {IID_I_FldObjectPtr, nullptr},
        };
        // The same question is put through two bases, since a caller may hold either and must get
        // the same address from both.
        const I_Unknown* views[] = {static_cast<const I_Buffered_Field*>(field.get()),
                                    static_cast<const I_Encryptable*>(field.get())};
        for (const auto& [iid, part] : parts)
        {
            const bool kindRow =
                iid != IID_I_Unknown && iid != IID_I_Connectable && iid != IID_I_Field && iid != IID_I_Encryptable;
            // The four ids common to the field proxies must always be answered; a kind row only
            // when the caller listed it. For FloatField, I_FldString is not listed, so null is
            // expected. A part that exists but is not listed fails the test if it is answered.
            const bool answers = !kindRow || std::find(answered.begin(), answered.end(), iid) != answered.end();
            for (const I_Unknown* view : views)
                EXPECT_EQ(answers ? part : nullptr, view->QueryInterface(iid)) << "id " << iid;
            // Guards the caller's list: an id listed for a class without that part would otherwise
            // compare null with null and pass.
            if (answers)
            {
                EXPECT_NE(nullptr, part) << "id " << iid;
            }
        }
        EXPECT_EQ(registered, Registry().Find(id));
        // The extra parentheses keep the comma in is_same_v from splitting the macro's arguments.
        EXPECT_EQ((std::is_same_v<FirstStub, ZC_Gen_Field>), connectable == registered);
        EXPECT_EQ(id, connectable->get_RemoteID());
        EXPECT_EQ(id, registered->get_RemoteID());
        EXPECT_EQ(2, field->AddRef()) << "QueryInterface added no reference";
        // Back to the one reference of the smart pointer, whose release at the end of the function
        // takes the proxy out of the registry.
        EXPECT_EQ(1, field->Release());
    }

    test::StubTestServices mServices;
    test::StubSession mSession;
    test::Watchdog mWatchdog{"KindFieldTest"};
};

TEST_F(KindFieldTest, EachClassAnswersItsKindsInterfacesAndRegistersItsFieldStub)
{
    ExpectInterfaces<FloatField, ZC_Gen_Field>(12, {IID_I_FldApproximate});
    ExpectInterfaces<DoubleField, ZC_Gen_Field>(13, {IID_I_FldApproximate});
    ExpectInterfaces<StringField, ZC_Gen_FldString>(19, {IID_I_FldString, IID_I_Localizable});
    ExpectInterfaces<VarCharField, ZC_Gen_FldString>(20, {IID_I_FldString, IID_I_Localizable});
    ExpectInterfaces<BlobField, ZC_Gen_FldBlob>(23, {IID_I_FldBlob});
    // Text answers as a BLOB and as a string at once, so it lists the ids of both kinds. Picture
    // adds its own id to that of the BLOB.
    ExpectInterfaces<TextField, ZC_Gen_FldBlob>(24, {IID_I_FldBlob, IID_I_Localizable, IID_I_FldString});
    ExpectInterfaces<PictureField, ZC_Gen_FldPicture>(25, {IID_I_FldBlob, IID_I_FldPicture});
    // The proxy of each call above is gone before the next one is made, so an entry found here
    // belongs to a proxy that did not leave.
    EXPECT_TRUE(Registry().empty()) << "every proxy left the registry at its last Release";
}

TEST_F(KindFieldTest, ToLocalizableHandsOutTheFieldWithOneMoreReference)
{
    smart_ptr<VarCharField> field(new VarCharField(20, Connection()));
    {
        // The inner scope ends this reference, so the count can be probed with it and without it:
        // two holders and the probe give 3, then one holder and the probe give 2.
        const smart_ptr<I_Localizable> localizable = field->ToLocalizable();
        EXPECT_EQ(field->QueryInterface(IID_I_Localizable), static_cast<void*>(localizable.get()));
        EXPECT_EQ(3, field->AddRef()) << "the field's count went up by one";
        EXPECT_EQ(2, field->Release());
    }
    EXPECT_EQ(2, field->AddRef()) << "releasing the result lowered it again";
    EXPECT_EQ(1, field->Release());
    // Handing out the localizable part is settled on the client and sends no call to the server.
    EXPECT_TRUE(mSession.CallRequests().empty());
}

TEST_F(KindFieldTest, AnIdentityChangeThroughThe301PartReachesEveryStubPart)
{
    smart_ptr<TextField> field(new TextField(24, Connection()));
    // QueryInterface returns an untyped pointer, so the cast has to name exactly the interface
    // that was asked for.
    auto* first = static_cast<I_Connectable*>(field->QueryInterface(IID_I_Connectable));
    // Each stub part answers with a remote id of its own. A part that missed the change would
    // still report 24.
    first->put_RemoteID(31);
    const TextField& f = *field;
    // The path through a stub says which ZC_Connectable_Imp is meant, since each of the five stubs
    // brings one.
    const ZC_Connectable_Imp* parts[] = {
        static_cast<const ZC_Gen_FldBlob*>(&f), static_cast<const ZC_Gen_FldString*>(&f),
        static_cast<const ZC_Gen_Localizable*>(&f), static_cast<const ZC_Gen_Field*>(&f),
        static_cast<const ZC_Gen_Encryptable*>(&f)};
    for (const ZC_Connectable_Imp* part : parts)
        EXPECT_EQ(31u, part->get_RemoteID());
}

} // namespace
} // namespace qmx
