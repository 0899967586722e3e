/*
 * Checks the property classes, the list that holds them and the builders that fill such lists for
 * table links. Properties are written through To and read back through From, both as a stream and
 * as a packet, and the exact bytes are compared because the two forms differ in byte order and in
 * the type code. Collections get the closest look at ownership: they keep their own list but share
 * the property objects in it. The resolver that turns remote ids into objects is process-wide, so
 * the test that installs it also removes it.
 */
#include "base/io/Property.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/LinkProperties.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/object/I_Connectable.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/RecordingTable.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace
{

using Bytes = std::vector<uint8_t>;

// A String may answer null for its text; that counts as empty here. Copying stops at the first
// zero unit.
std::u16string Text(const String& text)
{
    return text.c_str() ? std::u16string(text.c_str()) : std::u16string();
}

// An object that only counts its references.
class Counted : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Only I_Unknown is listed, so this object serves as one that has no remote id and is not
        // a property list. The zero entry ends the table.
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }
    // The raw reference count lets a test compare it before and after a step.
    int32_t get_Count() const { return mRefCount; }
};

// A client proxy known to the server under a fixed remote id.
class Proxy : public I_Connectable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Proxy(uint32_t id) : mID(id) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // I_Connectable is the interface that carries the remote id, which is what the written
        // form of an object property needs.
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
    void ReadRemoteID() override { test::UnexpectedCall("Proxy::ReadRemoteID"); }
    void WriteRemoteID() const override { test::UnexpectedCall("Proxy::WriteRemoteID"); }
    void RecvStructure() override { test::UnexpectedCall("Proxy::RecvStructure"); }
    void SendStructure() override { test::UnexpectedCall("Proxy::SendStructure"); }
    // There is no return statement, so this relies on UnexpectedCall not coming back.
    smart_ptr<I_Connection> get_Connection() const override { test::UnexpectedCall("Proxy::get_Connection"); }
    void put_Connection(smart_ptr<I_Connection>) override { test::UnexpectedCall("Proxy::put_Connection"); }
    uint32_t get_RemoteID() const override { return mID; }
    void put_RemoteID(uint32_t id) override { mID = id; }
    bool get_IsStatic() const override { return false; }

private:
    uint32_t mID;
};

// Destroyed when the last holder lets go; `alive` tells.
class Tracked : public PropertyLong
{
public:
    // The flag belongs to the test and must outlive the property, since the destructor writes
    // through the pointer.
    Tracked(const String& name, bool* alive) : PropertyLong(name, 0), mAlive(alive) { *mAlive = true; }
    ~Tracked() override { *mAlive = false; }

private:
    bool* mAlive;
};

smart_ptr<I_Property> Long(const UChar* name, int32_t value)
{
    return smart_ptr<I_Property>(new PropertyLong(String(name), value));
}

std::vector<std::u16string> Names(const smart_ptr<I_PropertyContainer>& list)
{
    std::vector<std::u16string> names;
    // Positions start at 1 and run up to the count. Position 0 answers null, which the call to
    // get_Name would then dereference.
    for (uint32_t i = 1; i <= list->get_Count(); ++i)
        names.push_back(Text(list->get_Property(i)->get_Name()));
    return names;
}

class PropertyTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

// Container

TEST_F(PropertyTest, AddingASameNamedPropertyReplacesItInPlace)
{
    smart_ptr<PropertyContainer> list(new PropertyContainer());
    list->Add(Long(u"a", 1));
    list->Add(Long(u"MaxLen", 2));
    list->Add(Long(u"c", 3));
    const smart_ptr<I_Property> replacement = Long(u"maxLEN", 9);
    // Names are compared without regard to case, so "maxLEN" finds "MaxLen" at position 2 and
    // takes its place. The count stays 3, and the list shows the spelling of the new property.
    list->Add(replacement);

    EXPECT_EQ(3u, list->get_Count());
    EXPECT_EQ(replacement, list->get_Property(2u));
    EXPECT_EQ(replacement, list->get_Property(u"MAXLEN"));
    EXPECT_EQ(replacement, list->get_Property(String(u"maxlen")));
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"maxLEN", u"c"}), Names(list));
    // Adding null is ignored rather than stored as an empty place.
    list->Add(nullptr);
    EXPECT_EQ(3u, list->get_Count());
}

TEST_F(PropertyTest, RoomGrowsFromOneByDoubling)
{
    smart_ptr<PropertyContainer> list(new PropertyContainer());
    // The first entry is the room before anything is added. Then "a" fits into 1, "b" doubles it
    // to 2, and "c" doubles it to 4 although only 3 places are used.
    std::vector<uint32_t> room{list->get_Capacity()};
    for (const UChar* name : {u"a", u"b", u"c"})
    {
        list->Add(Long(name, 0));
        room.push_back(list->get_Capacity());
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 2, 4}), room);
}

TEST_F(PropertyTest, LookUpsOutsideTheListAnswerNull)
{
    smart_ptr<PropertyContainer> list(new PropertyContainer());
    list->Add(Long(u"a", 1));
    list->Add(Long(u"b", 2));
    // The suffix keeps this a position: a plain 0 could also be read as a null name, and the call
    // would be ambiguous.
    EXPECT_EQ(nullptr, list->get_Property(0u));
    EXPECT_EQ(nullptr, list->get_Property(list->get_Count() + 1));
    EXPECT_EQ(nullptr, list->get_Property(u"z"));
    EXPECT_EQ(nullptr, list->get_Property(static_cast<const UChar*>(nullptr)));
}

TEST_F(PropertyTest, RemovalMovesLaterPropertiesUp)
{
    smart_ptr<PropertyContainer> list(new PropertyContainer());
    for (const UChar* name : {u"a", u"Key", u"c", u"d"})
        list->Add(Long(name, 0));

    // Removing "Key" from position 2 moves "c" and "d" up by one, so positions remembered before a
    // removal no longer hold.
    list->Remove(u"kEY");
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"c", u"d"}), Names(list));
    list->Remove(String(u"C"));
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"d"}), Names(list));

    // Removal by property compares the object, not the name, so this new "a" leaves the stored one
    // in place. Null arguments and unknown names change nothing either.
    list->Remove(Long(u"a", 0)); // same name, another object
    list->Remove(static_cast<const UChar*>(nullptr));
    list->Remove(smart_ptr<I_Property>());
    list->Remove(u"zz");
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"d"}), Names(list));

    list->Remove(list->get_Property(1u));
    EXPECT_EQ((std::vector<std::u16string>{u"d"}), Names(list));
}

TEST_F(PropertyTest, ClearDestroysPropertiesOnlyTheContainerHeld)
{
    bool alive = false;
    smart_ptr<PropertyContainer> list(new PropertyContainer());
    // The temporary holder is gone at the end of this statement, which leaves the list as the only
    // owner. Clear must then destroy the property, and the destructor sets the flag back.
    list->Add(smart_ptr<I_Property>(new Tracked(String(u"t"), &alive)));
    ASSERT_TRUE(alive);
    list->Clear();
    EXPECT_FALSE(alive);
    EXPECT_EQ(0u, list->get_Count());
    // A cleared list can be filled again.
    list->Add(Long(u"after", 1));
    EXPECT_EQ(1u, list->get_Count());
}

// Accessors

TEST_F(PropertyTest, BooleanAnswersOneOrZeroAsText)
{
    PropertyBoolean* yes = new PropertyBoolean(String(u"b"), true);
    smart_ptr<I_Property> holder(static_cast<I_Property*>(yes));
    EXPECT_EQ(u"1", Text(holder->get_String()));
    holder->put_Boolean(false);
    // The text follows the current value, so it changes after put_Boolean.
    EXPECT_EQ(u"0", Text(holder->get_String()));
}

struct RefusedCall
{
    // Also the text expected as the first parameter of the error, so it must match the name that
    // the class reports exactly.
    const char* operation;
    std::function<void(I_Property&)> call;
};

TEST_F(PropertyTest, AccessorsTheClassDoesNotSupplyThrowAndChangeNothing)
{
    smart_ptr<I_Property> boolean(static_cast<I_Property*>(new PropertyBoolean(String(u"b"), true)));
    smart_ptr<I_Property> number = Long(u"n", 7);
    smart_ptr<I_Property> text(static_cast<I_Property*>(new PropertyString(String(u"s"), String(u"v"))));
    // The pairs hold raw pointers; the three holders above keep the properties alive through the
    // loop.
    const std::vector<std::pair<I_Property*, RefusedCall>> cases = {
        {boolean.get(), {"Property_Imp::get_Long", [](I_Property& p) { p.get_Long(); }}},
        {boolean.get(), {"Property_Imp::put_String", [](I_Property& p) { p.put_String(u"x"); }}},
        {number.get(), {"Property_Imp::put_Collection", [](I_Property& p) { p.put_Collection(nullptr); }}},
        {number.get(), {"Property_Imp::get_String", [](I_Property& p) { p.get_String(); }}},
        {number.get(), {"Property_Imp::put_Boolean", [](I_Property& p) { p.put_Boolean(true); }}},
        {text.get(), {"Property_Imp::put_Long", [](I_Property& p) { p.put_Long(1); }}},
        {text.get(), {"Property_Imp::get_I_Unknown", [](I_Property& p) { p.get_I_Unknown(); }}},
        {text.get(), {"Property_Imp::get_Collection", [](I_Property& p) { p.get_Collection(); }}},
    };
    for (const auto& [property, refused] : cases)
    {
        SCOPED_TRACE(refused.operation);
        try
        {
            refused.call(*property);
            // Unlike FAIL, this records the failure without leaving the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99514u, error.get_ErrorCode());
            const std::string expected(refused.operation);
            EXPECT_EQ(std::u16string(expected.begin(), expected.end()), Text(error.get_Param(1)));
        }
    }
    // Some refused calls were writes, such as put_String on the boolean and put_Long on the text,
    // so the first values must still be there.
    EXPECT_TRUE(boolean->get_Boolean());
    EXPECT_EQ(7, number->get_Long());
    EXPECT_EQ(u"v", Text(text->get_String()));
}

TEST_F(PropertyTest, NullTextKeepsTheStringValue)
{
    smart_ptr<I_Property> text(static_cast<I_Property*>(new PropertyString(String(u"s"), String(u"kept"))));
    // Null means no new value, not an empty text. The cast chooses the overload for a character
    // pointer.
    text->put_String(static_cast<const UChar*>(nullptr));
    EXPECT_EQ(u"kept", Text(text->get_String()));
    text->put_String(u"new");
    EXPECT_EQ(u"new", Text(text->get_String()));
}

// Clone

TEST_F(PropertyTest, ClonesArePlainPropertiesOfTheSameNameAndValue)
{
    smart_ptr<I_Property> maxLen(static_cast<I_Property*>(new Prop_MaxLen(20)));
    smart_ptr<I_Property> clone = maxLen->Clone();
    ASSERT_NE(maxLen, clone);
    EXPECT_NE(nullptr, dynamic_cast<PropertyLong*>(clone.get()));
    // The clone is built as the general class: it keeps the name "maxlen" and the value 20, but
    // code that looks for a Prop_MaxLen will not find one.
    EXPECT_EQ(nullptr, dynamic_cast<Prop_MaxLen*>(clone.get()));
    EXPECT_EQ(u"maxlen", Text(clone->get_Name()));
    EXPECT_EQ(kPropertyLong, clone->get_Type());
    EXPECT_EQ(20, clone->get_Long());

    smart_ptr<I_Property> method(static_cast<I_Property*>(new Prop_MethodSql(u"a + 1")));
    EXPECT_EQ(kPropertyMethod, method->get_Type());
    EXPECT_EQ(1u, static_cast<Prop_Method*>(method.get())->get_MethodKind());
    smart_ptr<I_Property> methodClone = method->Clone();
    // A method property even changes its type code through cloning, from method to string, so the
    // clone can no longer be recognised as a method by its type.
    EXPECT_EQ(kPropertyString, methodClone->get_Type());
    EXPECT_EQ(u"METHOD_TEXT", Text(methodClone->get_Name()));
    EXPECT_EQ(u"a + 1", Text(methodClone->get_String()));
}

TEST_F(PropertyTest, ObjectCloneSharesTheObject)
{
    smart_ptr<Counted> object(new Counted());
    smart_ptr<I_Property> property(
        static_cast<I_Property*>(new PropertyIUnknown(String(u"o"), smart_ptr<I_Unknown>(object))));
    // Taken when the test and the property both hold the object. The clone must add exactly one
    // reference, which shows that the object is shared and not copied.
    const int32_t before = object->get_Count();
    smart_ptr<I_Property> clone = property->Clone();
    EXPECT_EQ(before + 1, object->get_Count());
    EXPECT_EQ(static_cast<I_Unknown*>(object.get()), clone->get_I_Unknown().get());
}

// Stream and packet forms

Bytes StreamForm(const smart_ptr<I_Property>& property)
{
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    // To is called on Property_Imp, so the interface is cast down first; the reference form of the
    // cast throws if the property is of another class.
    dynamic_cast<Property_Imp&>(*property).To(smart_ptr<I_OStream>(stream.get()), true);
    return stream->get_Bytes();
}

TEST_F(PropertyTest, StreamFormsAreTheTypeCodeThenTheValue)
{
    smart_ptr<Counted> plain(new Counted());
    // Each form starts with a type code of two bytes, low byte first, and the value follows in the
    // same order: 5 becomes 05 00 00 00 and the id 0x01020304 becomes 04 03 02 01. A boolean takes
    // one byte, and a collection writes its code alone, without its items.
    const std::vector<std::pair<smart_ptr<I_Property>, Bytes>> cases = {
        {Long(u"n", 5), {0x01, 0x00, 0x05, 0x00, 0x00, 0x00}},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyString(String(u"s")))),
         {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {smart_ptr<I_Property>(new PropertyCollection(String(u"c"))), {0x03, 0x00}},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyBoolean(String(u"b"), true))), {0x00, 0x00, 0x01}},
        {smart_ptr<I_Property>(
             static_cast<I_Property*>(new PropertyIUnknown(String(u"o"), smart_ptr<I_Unknown>(new Proxy(0x01020304))))),
         {0x05, 0x00, 0x04, 0x03, 0x02, 0x01}},
        // No object, or one without a remote id: id 0 keeps the reader in step.
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyIUnknown(String(u"o")))),
         {0x05, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyIUnknown(String(u"o"), plain))),
         {0x05, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].second, StreamForm(cases[i].first));
    }
}

TEST_F(PropertyTest, StreamFormsReadBackAndKeepLaterItemsInStep)
{
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    const smart_ptr<I_OStream> out(stream.get());
    PropertyLong(String(u"n"), -3).To(out, true);
    PropertyIUnknown(String(u"o")).To(out, true);
    PropertyString(String(u"s"), String(u"hi")).To(out, true);
    PropertyBoolean(String(u"b"), true).To(out, true);

    const smart_ptr<I_IStream> in(stream.get());
    int16_t type = 0;
    smart_ptr<PropertyLong> number(new PropertyLong(u"n"));
    // To writes the type code but From starts at the value, so the reader has to take the code off
    // the stream before each From call.
    in->get(type);
    number->From(in, true);
    // Starts out with an object, so the null found later proves that reading id 0 clears the old
    // one.
    smart_ptr<PropertyIUnknown> object(new PropertyIUnknown(String(u"o"), smart_ptr<I_Unknown>(new Counted())));
    in->get(type);
    object->From(in, true);
    smart_ptr<PropertyString> text(new PropertyString(u"s"));
    in->get(type);
    text->From(in, true);
    smart_ptr<PropertyBoolean> flag(new PropertyBoolean(u"b"));
    in->get(type);
    flag->From(in, true);

    EXPECT_EQ(-3, number->get_Long());
    EXPECT_EQ(nullptr, object->get_I_Unknown());
    EXPECT_EQ(u"hi", Text(text->get_String()));
    // The last code read was that of the boolean, which is 0. It would be wrong if an earlier
    // property had taken too many or too few bytes.
    EXPECT_EQ(0, static_cast<int>(type));
    EXPECT_TRUE(flag->get_Boolean());
    EXPECT_TRUE(stream->get_Unread().empty());
}

// A property's form whose text claims 0x41FFFFFF bytes of 8-bit text and holds none.
TEST_F(PropertyTest, StringFromAShortStreamIsAnEofErrorAndKeepsTheValue)
{
    // The first two bytes are taken as the type code. The next four, FF FF FF 41 with the low byte
    // first, are the claimed length 0x41FFFFFF, and a single byte is left behind them.
    smart_ptr<test::MemoryBinaryStream> stream(
        new test::MemoryBinaryStream({0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x6E}));
    const smart_ptr<I_IStream> in(stream.get());
    int16_t type = 0;
    in->get(type);
    smart_ptr<PropertyString> text(new PropertyString(String(u"s"), String(u"kept")));
    // Stays 0 if nothing is thrown, so the comparison below fails in that case too.
    uint32_t code = 0;
    try
    {
        text->From(in, true);
    }
    catch (const xExternalError& e)
    {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(0x60508u, code);
    EXPECT_EQ(u"kept", Text(text->get_String()));
    // The claimed length must not be requested in one go: no single read may ask for more than 64
    // KB, so a false length cannot cause a huge allocation before the end of the data is noticed.
    for (uint32_t asked : stream->get_DoGetRequests())
        EXPECT_LE(asked, 64u * 1024);
}

// Kept outside the tests because the resolver is a plain function and cannot carry an object of
// its own.
smart_ptr<I_Unknown> sResolved;
smart_ptr<I_Unknown> Resolve(uint32_t id)
{
    return id == 77 ? sResolved : nullptr;
}

TEST_F(PropertyTest, PacketFormsUseTheTypedParameters)
{
    // Packets put the high byte first, so 0x01020304 is 01 02 03 04 and id 77 ends in 4D. The
    // value stands without a type code, except for a collection, which writes only its code, 00
    // 03. A missing object is again written as id 0 in full width.
    const std::vector<std::pair<smart_ptr<I_Property>, Bytes>> cases = {
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyBoolean(String(u"b"), true))), {0x01}},
        {Long(u"n", 0x01020304), {0x01, 0x02, 0x03, 0x04}},
        {smart_ptr<I_Property>(
             static_cast<I_Property*>(new PropertyIUnknown(String(u"o"), smart_ptr<I_Unknown>(new Proxy(77))))),
         {0x00, 0x00, 0x00, 0x4D}},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new PropertyIUnknown(String(u"o")))), {0x00, 0x00, 0x00, 0x00}},
        {smart_ptr<I_Property>(new PropertyCollection(String(u"c"))), {0x00, 0x03}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        test::TestPacketSnd packet;
        dynamic_cast<Property_Imp&>(*cases[i].first).To(&packet, true);
        EXPECT_EQ(cases[i].second, packet.get_Bytes());
    }

    // The text form is compared with what put_StringParam writes, so this test does not depend on
    // how a packet encodes strings.
    test::TestPacketSnd expected;
    expected.put_StringParam(String(u"abc"));
    test::TestPacketSnd written;
    PropertyString(String(u"s"), String(u"abc")).To(&written, true);
    EXPECT_EQ(expected.get_Bytes(), written.get_Bytes());
}

TEST_F(PropertyTest, PacketFormsReadBack)
{
    // Without type codes nothing in the packet tells the values apart; they must be read below in
    // exactly the order they are written here.
    test::TestPacketSnd packet;
    PropertyBoolean(String(u"b"), true).To(&packet, true);
    PropertyLong(String(u"n"), -9).To(&packet, true);
    PropertyString(String(u"s"), String(u"abc")).To(&packet, true);
    PropertyIUnknown(String(u"o"), smart_ptr<I_Unknown>(new Proxy(77))).To(&packet, true);
    PropertyIUnknown(String(u"o")).To(&packet, true);
    PropertyLong(String(u"n"), 4).To(&packet, true);

    sResolved = new Counted();
    // Installed before the first object is read, because From turns id 77 into an object through
    // it. It is removed again right after the last read, before the checks.
    put_RemoteObjectResolver(&Resolve);
    test::TestPacketRcv in(packet.get_Bytes());
    smart_ptr<PropertyBoolean> flag(new PropertyBoolean(u"b"));
    flag->From(&in, true);
    smart_ptr<PropertyLong> number(new PropertyLong(u"n"));
    number->From(&in, true);
    smart_ptr<PropertyString> text(new PropertyString(u"s"));
    text->From(&in, true);
    smart_ptr<PropertyIUnknown> known(new PropertyIUnknown(u"o"));
    known->From(&in, true);
    // Holds an object beforehand, so that id 0 has something to clear.
    smart_ptr<PropertyIUnknown> none(new PropertyIUnknown(String(u"o"), sResolved));
    none->From(&in, true);
    // Reading 4 here shows that the id 0 before it was consumed in full.
    smart_ptr<PropertyLong> last(new PropertyLong(u"n"));
    last->From(&in, true);
    put_RemoteObjectResolver(nullptr);

    EXPECT_TRUE(flag->get_Boolean());
    EXPECT_EQ(-9, number->get_Long());
    EXPECT_EQ(u"abc", Text(text->get_String()));
    EXPECT_EQ(sResolved, known->get_I_Unknown());
    EXPECT_EQ(nullptr, none->get_I_Unknown());
    EXPECT_EQ(4, last->get_Long());
    // Releases the object now; the static holder would otherwise keep it until the program ends.
    sResolved = nullptr;
}

// Collections

TEST_F(PropertyTest, PutCollectionSharesTheSourcePropertyObjects)
{
    smart_ptr<I_PropertyContainer> source(new PropertyContainer());
    source->Add(Long(u"a", 1));
    source->Add(Long(u"b", 2));
    smart_ptr<I_Property> collection(new PropertyCollection(u"c"));
    // A new collection has no list until one is put into it.
    EXPECT_EQ(nullptr, collection->get_Collection());

    collection->put_Collection(source);
    smart_ptr<I_PropertyContainer> held = collection->get_Collection();
    ASSERT_NE(nullptr, held);
    // The collection fills a list of its own, so adding to the source later does not change it,
    // while the property objects inside are the same in both.
    EXPECT_NE(source, held);
    ASSERT_EQ(2u, held->get_Count());
    EXPECT_EQ(source->get_Property(1u), held->get_Property(1u));
    EXPECT_EQ(source->get_Property(2u), held->get_Property(2u));
    EXPECT_EQ(static_cast<I_Unknown*>(held.get()), collection->get_I_Unknown().get());

    // A source that shares properties with the held list: both keep the same objects.
    source->Add(Long(u"c", 3));
    collection->put_Collection(source);
    // Read through the pointer taken before the second put: the list object stays and is refilled,
    // so holders of it see the new contents.
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"c"}), Names(held));
    EXPECT_EQ(source->get_Property(1u), held->get_Property(1u));

    smart_ptr<I_Property> clone = collection->Clone();
    // The clone gets its own list as well, again with the same property objects in it.
    EXPECT_NE(held, clone->get_Collection());
    EXPECT_EQ(held->get_Property(3u), clone->get_Collection()->get_Property(3u));
}

TEST_F(PropertyTest, PutCollectionOfTheHeldListKeepsIt)
{
    smart_ptr<I_PropertyContainer> source(new PropertyContainer());
    source->Add(Long(u"a", 1));
    source->Add(Long(u"b", 2));
    smart_ptr<I_Property> collection(new PropertyCollection(u"c"));
    collection->put_Collection(source);

    // Source and target are the same list here. Emptying the target before copying would lose both
    // properties, so this case needs its own care.
    collection->put_Collection(collection->get_Collection());
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b"}), Names(collection->get_Collection()));
}

TEST_F(PropertyTest, PutIUnknownTakesOnlyPropertyLists)
{
    smart_ptr<I_PropertyContainer> source(new PropertyContainer());
    source->Add(Long(u"a", 1));
    smart_ptr<I_Property> collection(new PropertyCollection(u"c"));
    collection->put_I_Unknown(smart_ptr<I_Unknown>(source));
    EXPECT_EQ(1u, collection->get_Collection()->get_Count());

    // An object that is not a property list is no error, but it does not leave the old contents
    // either: the held list becomes empty, and the first source keeps its property.
    collection->put_I_Unknown(smart_ptr<I_Unknown>(new Counted()));
    EXPECT_EQ(0u, collection->get_Collection()->get_Count());
    EXPECT_EQ(1u, source->get_Count());
}

TEST_F(PropertyTest, DestroyingACollectionEmptiesItsList)
{
    smart_ptr<I_PropertyContainer> source(new PropertyContainer());
    source->Add(Long(u"a", 1));
    // Declared outside the block so that the list outlives the collection that made it.
    smart_ptr<I_PropertyContainer> held;
    {
        smart_ptr<I_Property> collection(new PropertyCollection(u"c"));
        collection->put_Collection(source);
        held = collection->get_Collection();
    }
    // The extra reference keeps the list object alive but not its contents, since the dying
    // collection empties it. Anyone who needs the properties longer must hold them separately, as
    // the source does.
    EXPECT_EQ(0u, held->get_Count());
    EXPECT_EQ(1u, source->get_Count());
}

// Named properties and link builders

TEST_F(PropertyTest, NamedPropertiesFixTheirNames)
{
    smart_ptr<test::RecordingTable> table(new test::RecordingTable());
    // The fixed name can differ from the class name: Prop_SegmentSize starts with a small letter
    // and Prop_Indexed answers "Index". The key properties accept a null field, as only their
    // names matter here.
    const std::vector<std::pair<smart_ptr<I_Property>, std::u16string>> cases = {
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_SegmentSize(512))), u"segmentSize"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Precision(10))), u"Precision"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Scale(2))), u"Scale"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_IsSingleByte(true))), u"IsSingleByte"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Encoding(u"UTF-8"))), u"Encoding"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_LocaleName(u"de"))), u"LocaleName"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Target(table))), u"Target"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_PrimaryKey(smart_ptr<I_Field>()))), u"PrimaryKey"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Unique(smart_ptr<I_Field>()))), u"Unique"},
        {smart_ptr<I_Property>(static_cast<I_Property*>(new Prop_Indexed(smart_ptr<I_Field>()))), u"Index"},
    };
    for (const auto& [property, name] : cases)
        EXPECT_EQ(name, Text(property->get_Name()));
    // Index 6 is the Prop_Target entry, so a case inserted before it would shift this check.
    EXPECT_EQ(static_cast<I_Unknown*>(table.get()), cases[6].first->get_I_Unknown().get());
}

TEST_F(PropertyTest, BinaryLinkPropertiesComeInOrder)
{
    smart_ptr<I_Table> left(new test::RecordingTable(u"L"));
    smart_ptr<I_Table> right(new test::RecordingTable(u"R"));
    smart_ptr<I_PropertyContainer> list =
        Create_Binary_Link_Properties(left, right, 1, 0xFFFF, kOnDelete_Cascade, kStorage_RAM);
    // The order is part of the result, because the checks below fetch the properties by position.
    EXPECT_EQ((std::vector<std::u16string>{u"LeftTable", u"RightTable", u"LeftType", u"RightType", u"OnDeletion",
                                           u"StorageType"}),
              Names(list));
    EXPECT_EQ(static_cast<I_Unknown*>(left.get()), list->get_Property(1u)->get_I_Unknown().get());
    EXPECT_EQ(static_cast<I_Unknown*>(right.get()), list->get_Property(2u)->get_I_Unknown().get());
    EXPECT_EQ(1, list->get_Property(3u)->get_Long());
    // The expected number is 65535; a 16-bit value widened with its sign would arrive as -1.
    EXPECT_EQ(0xFFFF, list->get_Property(4u)->get_Long()); // zero-extended
    // The rules are stored as plain numbers: kOnDelete_Cascade and kStorage_RAM both arrive as 2,
    // so only the position or name tells them apart.
    EXPECT_EQ(2, list->get_Property(5u)->get_Long());
    EXPECT_EQ(2, list->get_Property(6u)->get_Long());
}

TEST_F(PropertyTest, ForeignKeyPropertiesNameKeyPtrAndRules)
{
    smart_ptr<I_Field> key(new test::FakeField(String(u"k"), 8));
    smart_ptr<I_Field> ptr(new test::FakeField(String(u"p"), 8));
    smart_ptr<I_PropertyContainer> list = Create_ForeignKey_Properties(key, ptr, kOnDelete_SetNull, kOnUpdate_Restrict);
    EXPECT_EQ((std::vector<std::u16string>{u"Key", u"Ptr", u"OnDeletion", u"OnUpdate"}), Names(list));
    EXPECT_EQ(static_cast<I_Unknown*>(key.get()), list->get_Property(1u)->get_I_Unknown().get());
    EXPECT_EQ(static_cast<I_Unknown*>(ptr.get()), list->get_Property(2u)->get_I_Unknown().get());
    // kOnDelete_SetNull is stored as 1 and kOnUpdate_Restrict as 3.
    EXPECT_EQ(1, list->get_Property(3u)->get_Long());
    EXPECT_EQ(3, list->get_Property(4u)->get_Long());

    // With arrays the names turn plural, and each array is stored as one object instead of one
    // property per field. Empty arrays are enough to show this.
    smart_ptr<FieldArray> keys(new FieldArray(10, true));
    smart_ptr<FieldArray> ptrs(new FieldArray(10, true));
    smart_ptr<I_PropertyContainer> many =
        Create_ForeignKey_Properties(keys, ptrs, kOnDelete_Default, kOnUpdate_Cascade);
    EXPECT_EQ((std::vector<std::u16string>{u"Keys", u"Ptrs", u"OnDeletion", u"OnUpdate"}), Names(many));
    EXPECT_EQ(static_cast<I_Unknown*>(keys.get()), many->get_Property(1u)->get_I_Unknown().get());
    EXPECT_EQ(static_cast<I_Unknown*>(ptrs.get()), many->get_Property(2u)->get_I_Unknown().get());
}

} // namespace
} // namespace qmx
