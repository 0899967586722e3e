/*
 * Checks the object model's lookup by interface id, the smart_ptr conversions built on it, and the
 * reference count. Small classes lay out their bases and table rows in chosen orders, so that a
 * lookup which ignored the table would give a visibly different address. A query hands back a
 * plain pointer without a reference, while a holder adds one of its own. The counts are read by
 * pairing AddRef with Release, so the object must already be held at that point.
 */
#include "base/object/I_Unknown.h"

#include <gtest/gtest.h>

#include "base/object/smart_ptr.h"
#include "tests/base/object/Counted.h"

namespace qmx
{
namespace
{

using test::Counted;

// Interfaces with the real ids of a date value, and a class whose first row
// (2201) is not the sub-object at the start of the object.
class I_ValueLike : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Value;
};
class I_SerializableLike : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Serializable;
};
class I_ValueDateLike : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ValueDate;
};
class I_StorageLike : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Storage;
};

// The date interface is the first base but the value interface has the first row, so the identity
// lies away from the start of the object. Each base brings its own I_Unknown, so a direct cast to
// I_Unknown would be ambiguous.
class DateLike : public I_ValueDateLike, public I_ValueLike, public I_SerializableLike
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_ValueLike>(this)},
                                               {IID_I_Serializable, OffsetOf<I_SerializableLike>(this)},
                                               {IID_I_ValueDate, OffsetOf<I_ValueDateLike>(this)},
                                               {0, 0}};
        return table;
    }
};

TEST(InterfaceLookupTest, AnswersEachIdWithItsSubObject)
{
    DateLike object;
    const void* start = &object;
    const void* value = static_cast<I_ValueLike*>(&object);
    const void* serializable = static_cast<I_SerializableLike*>(&object);
    const void* date = static_cast<I_ValueDateLike*>(&object);
    ASSERT_NE(value, start) << "the first row must sit at a non-zero offset for this test to mean anything";

    // Id 1 gives the value part because that is the first row. Id 0 gives null, although the end
    // row carries that number.
    const struct
    {
        uint32_t id;
        const void* expected;
    } cases[] = {
        {IID_I_Unknown, value},  {IID_I_Value, value}, {IID_I_Serializable, serializable},
        {IID_I_ValueDate, date}, {0, nullptr},         {IID_I_Storage, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object.QueryInterface(c.id), c.expected) << "id " << c.id;
}

TEST(InterfaceLookupTest, IdOneIsTheSameIdentityThroughEveryInterface)
{
    DateLike object;
    // Each cast picks one of the separate I_Unknown parts; their addresses differ, yet all must
    // name the same identity.
    const I_Unknown* through[] = {static_cast<I_ValueLike*>(&object), static_cast<I_SerializableLike*>(&object),
                                  static_cast<I_ValueDateLike*>(&object)};
    for (const I_Unknown* part : through)
        EXPECT_EQ(part->QueryInterface(IID_I_Unknown), object.QueryInterface(IID_I_Value));
}

TEST(InterfaceLookupTest, ClassWithOnlyTheIdOneRowOffersNothingElse)
{
    Counted object;
    EXPECT_EQ(object.QueryInterface(IID_I_Unknown), static_cast<void*>(&object));
    EXPECT_EQ(object.QueryInterface(IID_I_Serializable), nullptr);
    EXPECT_EQ(object.QueryInterface(0), nullptr);
}

TEST(InterfaceLookupTest, TableWalkRules)
{
    // Serves only as a base address for the offsets; nothing is stored in it or read from it.
    char block[64];
    // First row answers id 1 whatever its own id; the first of two equal rows wins;
    // nothing after the end row is reached.
    const INTERFACE_ITEM table[] = {{2203, 8}, {1901, 16}, {1901, 24}, {0, 0}, {2201, 32}};
    // Id 1 takes offset 8 from row 2203. Id 1901 stops at offset 16 and does not reach 24. Id 2201
    // stands behind the end row and so is not found.
    const struct
    {
        uint32_t id;
        const void* expected;
    } cases[] = {
        {1, block + 8}, {2203, block + 8}, {1901, block + 16}, {2201, nullptr}, {0, nullptr}, {2, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceTableQueryInterface(block, table, c.id), c.expected) << "id " << c.id;
}

TEST(SmartPtrTest, ConversionFollowsTheObjectsTable)
{
    smart_ptr<I_ValueLike> value(new DateLike);
    // The downcast moves the pointer back from the value part to the start of the object.
    DateLike* object = static_cast<DateLike*>(value.get());

    // These two interfaces are unrelated types, so the compiler has no cast between them and the
    // object's table must supply the address.
    smart_ptr<I_ValueDateLike> date(value);
    EXPECT_EQ(date.get(), static_cast<I_ValueDateLike*>(object));

    smart_ptr<I_StorageLike> storage(value);
    EXPECT_FALSE(storage);

    // Two holders now: dropping one leaves the object to the other.
    value = nullptr;
    // One reference from the holder and one from this call; the Release then restores the count.
    EXPECT_EQ(date->AddRef(), 2);
    EXPECT_EQ(date->Release(), 1);
}

// Converting to a base interface asks the object as well: for I_Unknown that is its
// identity (the first row), not the I_Unknown base of the interface held.
TEST(SmartPtrTest, ConversionToABaseInterfaceAsksTheObject)
{
    smart_ptr<I_ValueDateLike> date(new DateLike);
    DateLike* object = static_cast<DateLike*>(date.get());
    ASSERT_NE(static_cast<I_Unknown*>(date.get()), object->QueryInterface(IID_I_Unknown))
        << "the held interface must not be the identity for this test to mean anything";

    smart_ptr<I_Unknown> identity(date);
    EXPECT_EQ(identity.get(), object->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(identity.get(), static_cast<I_Unknown*>(static_cast<I_ValueLike*>(object)));
    // Two holders plus this call make 3, which shows that the converted holder counts on the same
    // object.
    EXPECT_EQ(date->AddRef(), 3);
    EXPECT_EQ(date->Release(), 2);
    identity = nullptr;
    EXPECT_EQ(date->AddRef(), 2);
    EXPECT_EQ(date->Release(), 1);
}

// An interface that derives from another one, in an object whose table lists only
// the derived one: the object does not offer the base, so the holder stays empty.
class I_StorageChildLike : public I_StorageLike
{
public:
    // Hides the base's id, so the two interfaces are told apart although one derives from the
    // other.
    static constexpr uint32_t kIID = IID_I_Link;
};
class LinkLike : public I_StorageChildLike
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_StorageChildLike>(this)}, {0, 0}};
        return table;
    }
};

TEST(SmartPtrTest, ConversionToABaseTheObjectDoesNotOfferIsEmpty)
{
    smart_ptr<I_StorageChildLike> link(new LinkLike);
    smart_ptr<I_StorageLike> storage(link);
    EXPECT_FALSE(storage);
    // An empty source has no object to ask, so the result is empty too.
    smart_ptr<I_StorageLike> fromEmpty{smart_ptr<I_StorageChildLike>()};
    EXPECT_FALSE(fromEmpty);
    // The failed conversion left no reference behind: 1 from the holder, 2 with this call.
    EXPECT_EQ(link->AddRef(), 2);
    EXPECT_EQ(link->Release(), 1);
}

TEST(SmartPtrTest, ConversionToAMissingInterfaceTakesNoReference)
{
    int destroyed = 0;
    smart_ptr<Counted> held(new Counted(&destroyed));
    // Tried from a holder and then from a raw pointer, as both ways must leave the count alone
    // when the lookup finds nothing.
    smart_ptr<I_SerializableLike> serializable(held);
    smart_ptr<I_SerializableLike> fromRaw(held.get());
    EXPECT_FALSE(serializable);
    EXPECT_FALSE(fromRaw);
    EXPECT_EQ(held->RefCount(), 1);
}

TEST(ReferenceCountTest, NewObjectStartsAtZeroAndDiesOnceAtTheLastRelease)
{
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCountTest, HolderTakesAndDropsExactlyOneReference)
{
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);
    {
        smart_ptr<Counted> first(object);
        EXPECT_EQ(object->RefCount(), 1);
        smart_ptr<Counted> second(first);
        EXPECT_EQ(object->RefCount(), 2);
        // With false the holder does not count on entry, yet it still releases at its end. The
        // AddRef below pays for that; without it three releases would meet two references.
        smart_ptr<Counted> adopted(object, false);
        object->AddRef(); // the reference that `adopted` took over without counting
        EXPECT_EQ(object->RefCount(), 3);
    }
    // Three holders released three references, and the object was deleted once.
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCountTest, AssigningTheOnlyHeldObjectToItsHolderKeepsItAlive)
{
    int destroyed = 0;
    smart_ptr<Counted> holder(new Counted(&destroyed));
    Counted* object = holder.get();

    // With a count of 1, releasing the old pointer before adding the new reference would delete
    // the object that is being assigned.
    holder = object;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(holder->RefCount(), 1);

    // The alias makes the holder both source and target of the copy assignment.
    smart_ptr<Counted>& same = holder;
    holder = same;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(holder.get(), object);
    EXPECT_EQ(holder->RefCount(), 1);

    holder = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCountTest, AssigningAnotherObjectReleasesTheOldOne)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    smart_ptr<Counted> holder(new Counted(&destroyedOld));
    // The old object loses its only reference here, and the new one goes from 0 to 1.
    holder = new Counted(&destroyedNew);
    EXPECT_EQ(destroyedOld, 1);
    EXPECT_EQ(destroyedNew, 0);
    EXPECT_EQ(holder->RefCount(), 1);
}

} // namespace
} // namespace qmx
