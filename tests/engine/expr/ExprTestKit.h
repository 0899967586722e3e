// Shared set-up of the expression-layer tests: the test string factory and text
// routines, the standard value classes, and a recording text stream.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/I_Node.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

// The text as 8-bit characters (the tests use ASCII only).
inline std::string Narrow(const String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i));
    return out;
}

class ExprTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestServices();
        internal::RegisterStandardValues();
    }

    // What the node's Dump writes, from indentation level 0.
    static std::string DumpOf(I_Node& node)
    {
        RecordingTextStream stream;
        node.Dump(stream);
        EXPECT_EQ(0, stream.get_Level()) << "the dump must leave the indentation as it found it";
        return stream.get_Text();
    }
};

} // namespace test
} // namespace qmx
