// qmx::ZC_Gen_IndexStyle: the stub of I_IndexStyle, used unchanged by the
// index-style proxy. get_Name answers one string shared by every index-style
// proxy of the process: "0" until a call succeeds, then the last name read.
//
//   method            command     request     answer after 79
//   get_ID            0x77451AD8  -           u32      default 0
//   get_Name          0xB5B9E0D0  -           string   default: the shared string
//   get_IsTemporary   0xEA5CD10F  -           bool     default false
//   put_Name          0x32B06620  string      -        throws
#pragma once

#include "base/object/I_IndexStyle.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_IndexStyle : public I_IndexStyle, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetID;
        static const StubMethod kGetName;
        static const StubMethod kGetIsTemporary;
        static const StubMethod kPutName;
    };

    uint32_t get_ID() const override;
    const String& get_Name() const override;
    bool get_IsTemporary() const override;
    void put_Name(const String& name) override;
};

} // namespace qmx
