// The text of a calculated field over arbitrary bytes, as the catalogue hands it
// back: taken as UTF-8, parsed by ParseCommand (scanner, parser and tree parser)
// and, when it gives a tree, evaluated once. ParseCommand never throws: every
// failure of the text means "no tree".
#include <string>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/fields/Method_SQL.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void ParseMethodText(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const qmx::String text(bytes.c_str(), static_cast<int32_t>(bytes.size()), "UTF-8");
    qmx::smart_ptr<qmx::I_ENode> node;
    try
    {
        node = qmx::ParseCommand(nullptr, text.c_str() ? text.c_str() : u"");
    }
    catch (...)
    {
        qmx::fuzz::Finding("ParseCommand let an exception out");
    }
    if (!node)
        return;
    try
    {
        (void)node->long_val(1);
    }
    catch (const qmx::xException&)
    {
        // An expression may refuse its arguments.
    }
}

} // namespace

ZK_FUZZ_HARNESS(method_text, ParseMethodText, nullptr)
