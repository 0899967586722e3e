// The README shows the first program whole: its code block is the file that the
// installation test builds and runs, character for character.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReadmeFirstProgram, CodeBlockIsTheExampleFile)
{
    const std::string readme = ReadFile(std::string(ZK_SOURCE_DIR) + "/README.md");
    const std::string program = ReadFile(std::string(ZK_SOURCE_DIR) + "/examples/first/first.cpp");
    ASSERT_FALSE(program.empty());
    const std::string opening = "```cpp examples/first/first.cpp\n";
    const size_t start = readme.find(opening);
    ASSERT_NE(std::string::npos, start) << "the README has no block opened by " << opening;
    const size_t body = start + opening.size();
    const size_t end = readme.find("\n```\n", body);
    ASSERT_NE(std::string::npos, end);
    EXPECT_EQ(program, readme.substr(body, end + 1 - body));
}

} // namespace
