// A plug-in library whose _Initialize registers one value plug-in for
// test::kPluginTypeCode: its values are 32-bit signed numbers reporting that code.
#include "base/values/Value_Numeric.h"
#include "engine/startup/I_PluginHost.h"
#include "tests/engine/startup/plugins/PluginFixture.h"

namespace qmx
{
namespace
{

// Storage and arithmetic come from the base for kTypeLong; only the reported type code differs.
class PluginValue : public Value_Numeric<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>
{
public:
    uint32_t get_Type() const override { return test::kPluginTypeCode; }
};

// Ignores its three arguments, so each value starts as the default constructor leaves it.
I_Value* MakeValue(bool, const void*, const void*)
{
    return new PluginValue();
}

class ValuePlugin : public I_Plugin_Value
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The {0, 0} entry ends the table. It is built once, on the first call, and serves all
        // instances because the offset is the same in each.
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    uint32_t get_Kind() const override { return kPluginKind_Value; }
    const char* get_Name() const override { return "test value"; }
    const char* get_Vendor() const override { return "tests"; }
    uint32_t get_Version() const override { return 1; }
    const char* get_Description() const override { return "32-bit numbers under a type code of their own"; }
    // Must equal what PluginValue::get_Type reports, hence the shared constant.
    uint32_t get_TypeCode() const override { return test::kPluginTypeCode; }
    ValueFactory get_Factory() const override { return &MakeValue; }
};

} // namespace
} // namespace qmx

// C linkage keeps the exported name unmangled, so it can be found as "_Initialize". The host is
// used unchecked and must not be null.
extern "C" void _Initialize(qmx::smart_ptr<qmx::I_PluginHost> host)
{
    host->Register(qmx::smart_ptr<qmx::I_Plugin>(new qmx::ValuePlugin()));
}
