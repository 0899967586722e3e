/*
 * Drives the teardown of plug-in objects that a host wrapper points at. Each test gives the object
 * a wrapper as its extra pointer and, as the case needs, the address of the wrapper's variable and
 * a finalize callback, then drops the last reference. The callback finds the wrapper through the
 * object and records what it sees there, which lets the test check the order of the steps inside
 * the destructor.
 */
#include "base/object/ForeignPlugin.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/object/InterfaceIds.h"

namespace qmx
{
namespace
{

class PluggedObject : public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)}, {0, 0}};
        return table;
    }
};

// What the wrapper sees: its own variable and what the finalize callback found.
struct Wrapper
{
    void* variable = nullptr;
    int finalizeCalls = 0;
    // Starts non-null, so a null found later must have been stored by the callback.
    void* variableSeenByFinalize = reinterpret_cast<void*>(1);
    void** backRefSeenByFinalize = nullptr;
    I_ForeignPlugin* objectSeenByFinalize = nullptr;
};

void Finalize(I_ForeignPlugin* object)
{
    // The extra pointer is still readable during destruction; without it the callback could not
    // reach the wrapper.
    Wrapper* wrapper = static_cast<Wrapper*>(object->get_Xtra());
    ++wrapper->finalizeCalls;
    wrapper->variableSeenByFinalize = wrapper->variable;
    wrapper->backRefSeenByFinalize = object->get_BackRef();
    wrapper->objectSeenByFinalize = object;
}

TEST(ForeignPluginTest, DestructionClearsTheBackReferenceBeforeTheCallback)
{
    const struct
    {
        bool backRef;
        bool finalize;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases)
    {
        Wrapper wrapper;
        PluggedObject* object = new PluggedObject;
        // The count starts at 0, so this takes the one reference that the Release below drops.
        object->AddRef();
        I_ForeignPlugin* plugin = object;
        wrapper.variable = object;
        plugin->put_Xtra(&wrapper);
        if (c.backRef)
            plugin->put_BackRef(&wrapper.variable);
        if (c.finalize)
            plugin->put_Finalize(Finalize);
        EXPECT_EQ(plugin->get_Xtra(), &wrapper);

        object->Release();

        // Without a back reference the variable keeps the old address, which is only compared
        // here, as the object is gone.
        EXPECT_EQ(wrapper.variable, c.backRef ? nullptr : static_cast<void*>(object))
            << "back ref " << c.backRef << ", finalize " << c.finalize;
        EXPECT_EQ(wrapper.finalizeCalls, c.finalize ? 1 : 0);
        if (c.finalize)
        {
            EXPECT_EQ(wrapper.variableSeenByFinalize, c.backRef ? nullptr : static_cast<void*>(object));
            // Null even where a back reference was put: it is dropped before the callback runs.
            EXPECT_EQ(wrapper.backRefSeenByFinalize, nullptr);
            EXPECT_EQ(wrapper.objectSeenByFinalize, plugin);
        }
    }
}

void FinalizeThrowing(I_ForeignPlugin* object)
{
    // Records before throwing, so the test can still see that the call happened.
    Finalize(object);
    throw std::runtime_error("the host's finalizer failed");
}

TEST(ForeignPluginTest, ACallbackThatThrowsIsContainedByTheDestructor)
{
    Wrapper wrapper;
    PluggedObject* object = new PluggedObject;
    object->AddRef();
    wrapper.variable = object;
    object->put_Xtra(&wrapper);
    object->put_BackRef(&wrapper.variable);
    object->put_Finalize(FinalizeThrowing);

    // An exception that left a noexcept destructor would end the process, so it has to be caught
    // inside.
    EXPECT_NO_THROW(object->Release());
    EXPECT_EQ(wrapper.finalizeCalls, 1);
    EXPECT_EQ(wrapper.variable, nullptr);
}

TEST(ForeignPluginTest, TheStandAlonePlugInCountsFromZeroAndAnswersOnly608)
{
    Wrapper wrapper;
    ForeignPlugin* plugin = new ForeignPlugin;
    wrapper.variable = plugin;
    plugin->put_Xtra(&wrapper);
    plugin->put_BackRef(&wrapper.variable);
    plugin->put_Finalize(Finalize);

    EXPECT_EQ(plugin->AddRef(), 1);
    const struct
    {
        uint32_t id;
        bool answered;
    } cases[] = {{IID_I_ForeignPlugin, true},
                 {IID_I_Unknown, true},
                 {IID_I_Connectable, false},
                 {IID_I_Field, false},
                 {0, false},
                 {IID_I_Link, false}};
    for (const auto& c : cases)
        EXPECT_EQ(plugin->QueryInterface(c.id), c.answered ? static_cast<I_ForeignPlugin*>(plugin) : nullptr)
            << "id " << c.id;
    // A result of 2 shows that the successful queries above took no reference.
    EXPECT_EQ(plugin->AddRef(), 2);
    EXPECT_EQ(plugin->Release(), 1);
    EXPECT_EQ(wrapper.finalizeCalls, 0);
    // Nothing is cleared while a reference remains.
    EXPECT_EQ(wrapper.variable, plugin);

    EXPECT_EQ(plugin->Release(), 0);
    EXPECT_EQ(wrapper.finalizeCalls, 1);
    EXPECT_EQ(wrapper.objectSeenByFinalize, static_cast<I_ForeignPlugin*>(plugin));
    EXPECT_EQ(wrapper.variable, nullptr);
}

} // namespace
} // namespace qmx
