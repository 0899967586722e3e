// The fixture of the tests that run routine bodies: a database whose table t(a LONG)
// the bodies' statements change, bodies built from BEGIN ... END text by both
// passes of the grammar, and a statement that counts loop passes in a user
// variable (no assignment statement needed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Get_Param.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/Node_Block.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

class RoutineRunTest : public SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("routine.db")));
        mDatabase->Create();
        mDatabase->SqlExecute(String("CREATE TABLE t (a LONG)"), smart_ptr<zsql::ValueList>());
        mTable = mDatabase->get_Tables()->get_ItemAt(mDatabase->get_Tables()->get_Count());
    }

    // The block of a text that is one BEGIN ... END, as a routine body (no upper block).
    static smart_ptr<zsql::Node_Block> Build(const std::string& text)
    {
        TextRecognisers recognisers(text);
        recognisers.Parser().compound_statement();
        recognisers.Parser().match(antlr::Token::EOF_TYPE);
        return recognisers.TreeParser().compound_statement(recognisers.Parser().getAST(), nullptr);
    }

    zsql::SqlEnvironment NewEnvironment()
    {
        return zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("q"), nullptr);
    }

    // Builds, prepares and runs the text in `environment`.
    smart_ptr<zsql::Node_Block> Run(const std::string& text, zsql::SqlEnvironment& environment)
    {
        const smart_ptr<zsql::Node_Block> block = Build(text);
        block->PreprocessSql(environment);
        block->ExecuteSql(environment, nullptr);
        return block;
    }
    void Run(const std::string& text)
    {
        zsql::SqlEnvironment environment = NewEnvironment();
        Run(text, environment);
    }

    // The values of t.a, record by record.
    std::vector<int64_t> Values() const
    {
        std::vector<int64_t> values;
        for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord())
            values.push_back(mTable->get_Field(1)->get_Value()->get_Long());
        return values;
    }

    static int64_t SystemLong(const char* name)
    {
        zsql::SqlEnvironment environment;
        return Get_Param(&environment, String(name))->llong_val(0);
    }

    ScratchFolder mFolder{"routinerun"};
    smart_ptr<MemorySchema> mSchema;
    smart_ptr<I_Table> mTable;
};

// The user variable of that name (its at-sign included).
inline smart_ptr<I_ENode> UserVariable(const char* name)
{
    zsql::SqlEnvironment environment;
    return Get_Param(&environment, String(name));
}

// A statement of a loop body that counts its runs in a user variable: each run
// assigns the variable its old value plus one (a NULL counts as 0).
class CountInVariable : public zsql::SqlNode
{
public:
    explicit CountInVariable(const char* name) : mVariable(UserVariable(name)) {}

    void ExecuteSql(zsql::SqlEnvironment&, smart_ptr<Node_Explain>) override
    {
        mVariable->Assign(smart_ptr<I_ENode>(new ENode_Int(mVariable->llong_val(0) + 1)));
    }

private:
    const smart_ptr<I_ENode> mVariable;
};

} // namespace test
} // namespace qmx
