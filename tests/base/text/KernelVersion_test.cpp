/*
 * Pins the exact text, so a new release number must be entered here too.
 */
#include "base/text/KernelVersion.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(KernelVersion, IsTheReleaseNumberWithOneTrailingBlank)
{
    EXPECT_STREQ(GetKernelVersionString(), "3.5.3 ");
}

} // namespace
} // namespace qmx
