// The ZSQL scanner over arbitrary bytes: every token up to the end of input, with
// its text, line and column read. The scanner's own failure (an unclosed quoted
// form, a fatal scanner error) is antlr::TokenStreamIOException, a normal outcome.
#include <antlr/TokenStreamIOException.hpp>

#include <sstream>
#include <string>

#include "engine/sql/grammar/LexTokenStream.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void ScanTokens(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream echo;
    qmx::zsql::LexTokenStream stream(text);
    stream.put_Echo(&echo);
    try
    {
        // Every token consumes at least one byte, so the end comes within size + 1 calls.
        for (size_t calls = 0; calls <= size + 1; ++calls)
        {
            const antlr::RefToken token = stream.nextToken();
            if (token->getType() == antlr::Token::EOF_TYPE)
                return;
            (void)token->getText().size();
            (void)token->getLine();
            (void)token->getColumn();
        }
    }
    catch (const antlr::TokenStreamIOException&)
    {
        return;
    }
    qmx::fuzz::Finding("the scanner gave more tokens than the text has bytes");
}

} // namespace

ZK_FUZZ_HARNESS(scanner, ScanTokens, nullptr)
