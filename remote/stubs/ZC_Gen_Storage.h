// qmx::ZC_Gen_Storage: the stub of I_Storage. In the client it is the storage part
// of the link proxies, which answer the storage operations of I_Link with it, so
// they travel under the link's remote id. No call carries a parameter.
//
//   method           command     answer after 79
//   get_Exists       0x20AB33D9  bool   default false
//   get_IsOpen       0x39FAD6B7  bool   throws
//   get_IsReadOnly   0x28880717  bool   throws
//   get_Size         0x91F0FCA3  u64    default 0
//   Create           0x62604270  -      throws
//   Open             0x21D23452  -      throws
//   Close            0xC161314B  -      throws
//   Flush            0x48C7236D  -      throws
//   ThrowOut         0x5BD27680  -      throws
#pragma once

#include "base/io/I_Storage.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Storage : public I_Storage, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetExists;
        static const StubMethod kGetIsOpen;
        static const StubMethod kGetIsReadOnly;
        static const StubMethod kGetSize;
        static const StubMethod kCreate;
        static const StubMethod kOpen;
        static const StubMethod kClose;
        static const StubMethod kFlush;
        static const StubMethod kThrowOut;
    };

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

private:
    bool AskFlag(const StubMethod& method) const;
    void Command(const StubMethod& method);
};

} // namespace qmx
