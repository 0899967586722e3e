// qmx::ZC_Gen_FldApproximate: the stub of I_FldApproximate (Float and Double).
//
//   method          command     request     answer after 79
//   get_Precision   0xA6085363  -           u16      throws
//   put_Precision   0xFB63DC05  u16         -        throws
//   get_Scale       0xCD55861E  -           u16      throws
//   put_Scale       0xE3A9CD30  u16         -        throws
#pragma once

#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_FldApproximate : public I_FldApproximate, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetPrecision;
        static const StubMethod kPutPrecision;
        static const StubMethod kGetScale;
        static const StubMethod kPutScale;
    };

    uint16_t get_Precision() const override;
    void put_Precision(uint16_t precision) override;
    uint16_t get_Scale() const override;
    void put_Scale(uint16_t scale) override;
};

} // namespace qmx
