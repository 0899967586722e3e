/*
 * Checks how AspectHost_imp keeps aspects in numbered slots: which ids it accepts, who holds
 * references, in what order messages are delivered and in what order aspects are released.
 * TestAspect reports its calls and its death into vectors owned by the test, and its reference
 * count shows whether the host holds it. Errors are compared by the code carried in xAspectError.
 */
#include "base/object/AddOnSlots.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "base/errors/xException.h"

namespace qmx
{
namespace
{

// Expected both for an id at or above the slot count and for a null aspect.
constexpr uint32_t kBadId = 0x98501;
constexpr uint32_t kAlreadyExist = 0x98502;

class TestHost : public AspectHost_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit TestHost(uint16_t slots) : AspectHost_imp(slots) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_AspectHost, OffsetOf<I_AspectHost>(this)}, {0, 0}};
        return table;
    }
};

// Records its slot into `calls` on every message and into `deaths` when it dies.
class TestAspect : public I_Aspect
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The vectors are borrowed and may be null, which turns that record off. A test must declare
    // them before the host, so that they are still there when the host releases its aspects.
    TestAspect(uint16_t id, std::vector<int>* calls = nullptr, std::vector<int>* deaths = nullptr)
        : mId(id), mCalls(calls), mDeaths(deaths)
    {
    }
    ~TestAspect() override
    {
        if (mDeaths)
            mDeaths->push_back(mId);
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Aspect, OffsetOf<I_Aspect>(this)}, {0, 0}};
        return table;
    }

    uint16_t get_ID() const override { return mId; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    int32_t OnMessage(int32_t message, void* parameter) override
    {
        // The call is recorded before the possible throw, so a failing aspect still shows up in
        // the list.
        if (mCalls)
            mCalls->push_back(mId);
        lastMessage = message;
        lastParameter = parameter;
        if (fails)
            throw std::runtime_error("aspect failed");
        return 7;
    }

    // Takes a reference and drops it again, answering the count that Release gives, so the count
    // ends as it was. An aspect held by one test variable answers 1, and 2 once a slot holds it
    // too.
    int32_t RefCount() const
    {
        AddRef();
        return Release();
    }

    bool fails = false;
    int32_t lastMessage = 0;
    void* lastParameter = nullptr;

private:
    uint16_t mId;
    std::vector<int>* mCalls;
    std::vector<int>* mDeaths;
};

// The code of the xAspectError that `action` throws, or 0 when it throws none.
uint32_t AspectErrorOf(const std::function<void()>& action)
{
    // Only xAspectError is turned into a code; another exception passes through and fails the
    // test. Zero can mean "none" because both expected codes are nonzero.
    try
    {
        action();
    }
    catch (const xAspectError& error)
    {
        return error.get_ErrorCode();
    }
    return 0;
}

TEST(AspectHostTest, SlotIdsBelowTheCountAreAcceptedOthersRejected)
{
    // The rows sit on the boundary: with three slots, id 2 is the last accepted and 3 the first
    // refused, while 0xFFFF is the largest id the type can hold. A host with no slots refuses even
    // id 0.
    const struct
    {
        uint16_t slots;
        uint16_t id;
        uint32_t error;
    } cases[] = {
        // Five slots: more than a host holds in itself.
        {0, 0, kBadId}, {3, 0, 0}, {3, 2, 0}, {3, 3, kBadId}, {3, 0xFFFF, kBadId}, {5, 0, 0}, {5, 4, 0}, {5, 5, kBadId},
    };
    for (const auto& c : cases)
    {
        smart_ptr<TestHost> host(new TestHost(c.slots));
        EXPECT_EQ(host->get_KnownAspectCount(), c.slots);
        // Reading a valid but empty slot answers null without an error.
        EXPECT_EQ(AspectErrorOf([&] { EXPECT_FALSE(host->get_Aspect(c.id)); }), c.error)
            << "get_Aspect " << c.id << " of " << c.slots;

        smart_ptr<TestAspect> aspect(new TestAspect(c.id));
        EXPECT_EQ(AspectErrorOf([&] { host->AddAspect(aspect); }), c.error)
            << "AddAspect " << c.id << " of " << c.slots;
        // A refused aspect must not keep a reference from the failed call: 1 is the test's own, 2
        // adds the slot's.
        EXPECT_EQ(aspect->RefCount(), c.error ? 1 : 2);
        if (!c.error)
        {
            EXPECT_EQ(host->get_Aspect(c.id).get(), aspect.get());
        }
        // Removal checks the id in the same way as the other two calls.
        EXPECT_EQ(AspectErrorOf([&] { host->RemoveAspect(c.id); }), c.error);
        EXPECT_EQ(aspect->RefCount(), 1);
    }
}

TEST(AspectHostTest, NullAspectIsRejected)
{
    smart_ptr<TestHost> host(new TestHost(3));
    EXPECT_EQ(AspectErrorOf([&] { host->AddAspect(nullptr); }), kBadId);
}

TEST(AspectHostTest, SecondAspectForATakenSlotIsRejectedAndTheFirstStays)
{
    smart_ptr<TestHost> host(new TestHost(3));
    smart_ptr<TestAspect> first(new TestAspect(2));
    smart_ptr<TestAspect> second(new TestAspect(2));
    host->AddAspect(first);
    EXPECT_EQ(AspectErrorOf([&] { host->AddAspect(second); }), kAlreadyExist);
    EXPECT_EQ(host->get_Aspect(2).get(), first.get());
    EXPECT_EQ(second->RefCount(), 1);
}

TEST(AspectHostTest, BroadcastCallsTheSlotsInOrder)
{
    std::vector<int> calls;
    smart_ptr<TestHost> host(new TestHost(4));
    smart_ptr<TestAspect> aspects[] = {new TestAspect(3, &calls), new TestAspect(0, &calls), new TestAspect(1, &calls)};
    for (const auto& aspect : aspects)
        host->AddAspect(aspect);

    int parameter = 0;
    host->SendMessageToAll(kAspectMessage_FileClosing, &parameter);
    // The aspects were added as 3, 0, 1, so the order comes from the slots and not from the
    // adding. The empty slot 2 is passed over.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 3}));
    for (const auto& aspect : aspects)
    {
        EXPECT_EQ(aspect->lastMessage, kAspectMessage_FileClosing);
        EXPECT_EQ(aspect->lastParameter, &parameter);
        EXPECT_EQ(aspect->RefCount(), 2);
    }

    calls.clear();
    smart_ptr<TestHost> empty(new TestHost(3));
    empty->SendMessageToAll(1, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST(AspectHostTest, AnAspectThatThrowsEndsTheBroadcast)
{
    std::vector<int> calls;
    smart_ptr<TestHost> host(new TestHost(3));
    smart_ptr<TestAspect> aspects[] = {new TestAspect(0, &calls), new TestAspect(1, &calls), new TestAspect(2, &calls)};
    aspects[1]->fails = true;
    for (const auto& aspect : aspects)
        host->AddAspect(aspect);

    EXPECT_THROW(host->SendMessageToAll(5, nullptr), std::runtime_error);
    // Slot 1 recorded its call and then threw, so slot 2 was never reached.
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(aspects[1]->RefCount(), 2) << "the reference taken for the call must be dropped";
}

TEST(AspectHostTest, DestructionReleasesTheAspectsFromTheFirstSlot)
{
    std::vector<int> deaths;
    smart_ptr<TestHost> host(new TestHost(3));
    // The temporary pointer is gone after each call, which leaves the host as sole holder;
    // releasing a slot therefore destroys its aspect at once.
    for (uint16_t id : {2, 0, 1})
        host->AddAspect(smart_ptr<TestAspect>(new TestAspect(id, nullptr, &deaths)));
    host->RemoveAspect(1);
    EXPECT_EQ(deaths, (std::vector<int>{1}));
    // The slot is already empty, so this changes nothing: the final list holds 1 only once.
    host->RemoveAspect(1);

    host = nullptr;
    // Slots 0 and 2 remained, and 0 dies first although 2 was added first.
    EXPECT_EQ(deaths, (std::vector<int>{1, 0, 2}));
}

} // namespace
} // namespace qmx
