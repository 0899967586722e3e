// The ObjectsPtr field class, which nothing makes: through a counted subclass, its
// value is of type 31 whatever type it is asked for, and type 31 has no value class.
#include "engine/schema/fields/ZObjectsPtr.h"

#include <gtest/gtest.h>

#include "base/io/I_Property.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class CountedObjectsPtr : public ZObjectsPtr
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using ZObjectsPtr::ZObjectsPtr;
    using Field_Imp::get_PrevValue;

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)}, {0, 0}};
        return table;
    }
};

TEST(ZObjectsPtrTest, ItsValueIsOfTypeObjectsPtrWhichHasNoValueClass)
{
    test::InstallTestServices();
    internal::RegisterStandardValues();
    const smart_ptr<CountedObjectsPtr> field(new CountedObjectsPtr(String("links")));
    for (const uint32_t asked : {31u, 8u, 23u})
    {
        field->MakeValue(asked, 1, nullptr);
        EXPECT_FALSE(field->get_Value()) << asked;
        EXPECT_FALSE(field->get_PrevValue()) << asked;
    }
}

} // namespace
} // namespace qmx
