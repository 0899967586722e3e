// qmx::ZC_Gen_FldObjectPtr: the stub of I_FldObjectPtr, an ObjectPtr field that is
// also a link to its target table.
//
//   method            command     request                   answer after 79
//   RegisterAsLink    0x5A10D849  -                         -        throws
//   get_Target        0xA7F4F749  -                         id -> table  default null
//   put_Target        0xF4B8536F  id table                  -        default
//   get_OnDelete      0x84C087BE  -                         i16      default 0
//   put_OnDelete      0x8056D8BA  i16 rule                  -        throws
//   get_TargetValue   0x7B110C50  -                         u32      default 0
//   put_TargetValue   0xDC1FCB37  u32                       -        throws
//   ConvertFromRDB    0x911B4A10  id key field, id target   -        throws
//                                 key field
//
// A get_OnDelete of 0 (its default) names no rule: the rules are 1 to 4.
#pragma once

#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_FldObjectPtr : public I_FldObjectPtr, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kRegisterAsLink;
        static const StubMethod kGetTarget;
        static const StubMethod kPutTarget;
        static const StubMethod kGetOnDelete;
        static const StubMethod kPutOnDelete;
        static const StubMethod kGetTargetValue;
        static const StubMethod kPutTargetValue;
        static const StubMethod kConvertFromRDB;
    };

    void RegisterAsLink() override;
    smart_ptr<I_Table> get_Target() const override;
    void put_Target(smart_ptr<I_Table> table) override;
    EOnDeletion get_OnDelete() const override;
    void put_OnDelete(EOnDeletion rule) override;
    uint32_t get_TargetValue() const override;
    void put_TargetValue(uint32_t recID) override;
    void ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> targetKeyField) override;
};

} // namespace qmx
