#include "tests/support/FakeLink.h"

namespace qmx
{
namespace test
{

template class FakeLinkOf<I_Link>;

} // namespace test
} // namespace qmx
