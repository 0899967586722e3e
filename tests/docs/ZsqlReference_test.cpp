// Runs every example of the ZSQL reference and compares its answer with the one the
// document shows. An example is a block opened by "```zsql", its statements separated
// by blank lines, followed at once by a block opened by "```answer": the table of
// each SELECT, GET PROPERTY or SHOW, and "error 0x<code>: <message>" for a statement
// that fails, in order. A statement whose line ends with the comment "-- bound: " and
// a list of values (texts in single quotes, numbers) runs with those values bound to
// its parameters, as a host binds them.
// Each example runs in a database of its own, in a scratch folder.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"

namespace zk_host
{
namespace
{

struct Example
{
    size_t line = 0;
    std::vector<std::string> statements;
    std::string answer;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The examples in the order of the document; an example without its answer block
// gets the answer "(no answer block)", which no run prints.
std::vector<Example> ReadExamples(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<Example> examples;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] != "```zsql")
            continue;
        Example example;
        example.line = i + 1;
        std::string statement;
        for (++i; i < lines.size() && lines[i] != "```"; ++i)
        {
            if (lines[i].empty())
            {
                if (!statement.empty())
                    example.statements.push_back(statement);
                statement.clear();
            }
            else
                statement += (statement.empty() ? "" : "\n") + lines[i];
        }
        if (!statement.empty())
            example.statements.push_back(statement);
        if (i + 1 < lines.size() && lines[i + 1] == "```answer")
        {
            for (i += 2; i < lines.size() && lines[i] != "```"; ++i)
                example.answer += lines[i] + "\n";
        }
        else
            example.answer = "(no answer block)";
        examples.push_back(example);
    }
    return examples;
}

bool IsQuery(const std::string& statement)
{
    std::string head;
    for (char c : statement.substr(0, 6))
        head += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return head == "SELECT" || StartsWith(head, "GET") || StartsWith(head, "SHOW") || StartsWith(statement, "(");
}

// The values of a statement's "-- bound: " comment, in order; a statement without
// one binds nothing.
std::unique_ptr<Values> BoundValues(const std::string& statement)
{
    const std::string mark = "-- bound: ";
    const size_t start = statement.find(mark);
    if (start == std::string::npos)
        return nullptr;
    std::unique_ptr<Values> values(new Values());
    std::istringstream list(statement.substr(start + mark.size()));
    for (char c; list >> c;)
    {
        if (c == ',')
            continue;
        if (c == '\'')
        {
            std::string text;
            for (char d; list.get(d);)
            {
                if (d == '\'' && list.peek() != '\'')
                    break;
                if (d == '\'')
                    list.get(d);
                text += d;
            }
            values->Text(text);
            continue;
        }
        list.unget();
        std::string number;
        list >> number;
        if (!number.empty() && number.back() == ',')
            number.pop_back();
        if (number.find_first_of(".eE") == std::string::npos)
            values->Long(std::stoi(number));
        else
            values->Double(std::stod(number));
    }
    return values;
}

std::string RunExample(const Example& example, const std::string& folder)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const qmx::smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    base->put_Location(DiskLocation(folder + "/example.db"));
    base->Create();
    std::string answer;
    for (const std::string& statement : example.statements)
    {
        try
        {
            const std::unique_ptr<Values> values = BoundValues(statement);
            if (IsQuery(statement))
                answer += FormatRows(Select(*database, statement, values.get()), 1000);
            else
                Execute(*database, statement, values.get());
        }
        catch (const qmx::xException& error)
        {
            char code[32];
            std::snprintf(code, sizeof code, "error 0x%X: ", unsigned(error.get_ErrorCode()));
            answer += code + Utf8(error.get_ErrorString()) + "\n";
        }
    }
    base->Close();
    return answer;
}

class ZsqlReference : public ::testing::Test
{
protected:
    void SetUp() override { StartEngine(ZK_COMPONENTS_DIR); }
    void TearDown() override { StopEngine(); }
};

TEST_F(ZsqlReference, EveryExampleGivesTheAnswerShown)
{
    const std::vector<Example> examples = ReadExamples(std::string(ZK_SOURCE_DIR) + "/docs/ZSQL.md");
    ASSERT_FALSE(examples.empty());
    char pattern[] = "/tmp/zk_zsql_doc_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    for (const Example& example : examples)
    {
        SCOPED_TRACE("docs/ZSQL.md:" + std::to_string(example.line));
        EXPECT_EQ(example.answer, RunExample(example, folder));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zk_host
