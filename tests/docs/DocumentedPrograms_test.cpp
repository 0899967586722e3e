// Every C++ example of the README and of docs/ is a whole program kept as a file of
// the tree: its block is opened by "```cpp" and the file's path, and holds the file
// character for character. The documentation test against an installed prefix
// (DocumentedPrograms_test.sh) builds and runs those files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CodeBlock
{
    std::string document;
    size_t line = 0;
    std::string path; // empty when the opening names no file
    std::string text;
};

// The blocks opened by "```cpp" in the document, in order.
std::vector<CodeBlock> CppBlocks(const std::filesystem::path& document, const std::string& name)
{
    std::ifstream in(document);
    std::vector<CodeBlock> blocks;
    size_t number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (line.compare(0, 6, "```cpp") != 0)
            continue;
        CodeBlock block;
        block.document = name;
        block.line = number;
        if (line.size() > 7 && line[6] == ' ')
            block.path = line.substr(7);
        for (std::string body; std::getline(in, body) && body != "```";)
        {
            ++number;
            block.text += body + "\n";
        }
        ++number;
        blocks.push_back(block);
    }
    return blocks;
}

TEST(DocumentedPrograms, EveryCppBlockIsTheFileItNames)
{
    const std::filesystem::path source(ZK_SOURCE_DIR);
    std::vector<CodeBlock> blocks = CppBlocks(source / "README.md", "README.md");
    for (const auto& entry : std::filesystem::directory_iterator(source / "docs"))
    {
        if (entry.path().extension() != ".md")
            continue;
        for (const CodeBlock& block : CppBlocks(entry.path(), "docs/" + entry.path().filename().string()))
            blocks.push_back(block);
    }
    // The README's first programs of the engine and of the client, and the
    // reference's text exchange.
    ASSERT_GE(blocks.size(), 3u);
    for (const CodeBlock& block : blocks)
    {
        SCOPED_TRACE(block.document + ":" + std::to_string(block.line));
        ASSERT_FALSE(block.path.empty()) << "the block names no file";
        const std::string program = ReadFile(source / block.path);
        ASSERT_FALSE(program.empty()) << "no file " << block.path;
        EXPECT_EQ(program, block.text);
    }
}

} // namespace
