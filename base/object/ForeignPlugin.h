// Foreign plug-in data: lets a wrapper written for a host language attach its own
// pointer to a system object, learn through a back reference when the object dies,
// and have a finalize callback run at that moment.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_ForeignPlugin;

// Runs while the object is being destroyed: only get_Xtra and get_BackRef may be
// called on it then (its reference counting is already gone).
using ForeignPluginFinalize = void (*)(I_ForeignPlugin* object);

class I_ForeignPlugin : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ForeignPlugin;

    // The wrapper's own data; the system never interprets it.
    virtual void* get_Xtra() const = 0;
    virtual void put_Xtra(void* xtra) = 0;
    // The address of a pointer variable owned by the wrapper, set to null when the
    // object dies.
    virtual void** get_BackRef() const = 0;
    virtual void put_BackRef(void** backRef) = 0;
    virtual void put_Finalize(ForeignPluginFinalize finalize) = 0;
};

// The plug-in data of a concrete class, which supplies AddRef, Release and
// QueryInterface.
class ForeignPlugin_imp : public I_ForeignPlugin
{
public:
    ForeignPlugin_imp() = default;
    // First nulls the wrapper's variable and forgets the back reference (so the
    // callback already sees both null), then runs the finalize callback, then
    // forgets the extra data. Whatever the callback throws stays here: it runs
    // inside a destructor, where an exception would end the host process.
    ~ForeignPlugin_imp() override;

    ForeignPlugin_imp(const ForeignPlugin_imp&) = delete;
    ForeignPlugin_imp& operator=(const ForeignPlugin_imp&) = delete;

    void* get_Xtra() const override { return mXtra; }
    void put_Xtra(void* xtra) override { mXtra = xtra; }
    void** get_BackRef() const override { return mBackRef; }
    void put_BackRef(void** backRef) override { mBackRef = backRef; }
    void put_Finalize(ForeignPluginFinalize finalize) override { mFinalize = finalize; }

private:
    void** mBackRef = nullptr;
    void* mXtra = nullptr;
    ForeignPluginFinalize mFinalize = nullptr;
};

// A plug-in object of its own, for an object that hands out plug-in data which may
// outlive it (the link side of an ObjectPtr field): a reference count from 0 and
// nothing but I_ForeignPlugin (608), which also answers id 1.
class ForeignPlugin final : public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

} // namespace qmx
