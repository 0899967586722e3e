#include "engine/exchange/dump/Dumper.h"

#include <utility>

namespace qmx
{

namespace
{

constexpr int32_t kBufferRoom = 1024;

} // namespace

Dumper::Dumper(smart_ptr<I_FileIterator> file, OS_Type osType)
    : mFile(std::move(file)), mBuffer(kBufferRoom, u' ', 0), mOSType(osType)
{
}

Dumper::~Dumper() = default;

const INTERFACE_ITEM* Dumper::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Dumper, OffsetOf<I_Dumper>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
