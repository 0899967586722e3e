// Shared set-up of the statement-runner tests: SQL databases in RAM, scripted
// statement nodes that record what the runner does with them, a parser whose tree
// walk hands out scripted nodes in place of the grammar's (so texts still parse
// and fail as the grammar says), and plans built by hand for the plan pool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/frontend/SqlParser.h"
#include "engine/sql/frontend/SqlPlan.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace test
{

// What the scripted statements of a test did, in order: "prepare <n>" and
// "execute <n> <first bound value or ->" lines.
struct StatementLog
{
    std::vector<std::string> events;

    int32_t Count(const std::string& prefix) const
    {
        int32_t n = 0;
        for (const std::string& event : events)
            n += event.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
};

// A statement node that logs its preparation and execution and then does its
// action (which may set the environment's result or throw).
class ScriptedStatement : public zsql::SqlNode
{
public:
    using Action = std::function<void(zsql::SqlEnvironment&)>;

    ScriptedStatement(StatementLog& log, uint32_t number, Action action)
        : mLog(log), mNumber(number), mAction(std::move(action))
    {
    }

    void PreprocessSql(zsql::SqlEnvironment&) override { mLog.events.push_back("prepare " + std::to_string(mNumber)); }

    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        const zsql::ValueList* values = environment.mBoundValues.get();
        const std::string bound =
            values && values->get_Count() > 0 ? std::to_string(values->get_ItemAt(1)->get_Long()) : "-";
        mLog.events.push_back("execute " + std::to_string(mNumber) + " " + bound);
        if (mAction)
            mAction(environment);
    }

private:
    StatementLog& mLog;
    uint32_t mNumber;
    Action mAction;
};

// The action of statement n (1-based) of every text the parser reads.
using Script = std::function<void(uint32_t n, zsql::SqlEnvironment&)>;

// Parses as the grammar does and then gives statement n a ScriptedStatement that
// runs script(n, ...).
class ScriptedParser : public zsql::SqlParser
{
public:
    ScriptedParser(StatementLog& log, Script script) : mLog(log), mScript(std::move(script)) {}

    int32_t mTreeWalks = 0;

protected:
    zsql::StatementArrayPtr BuildStatements(zsql::I_SqlDatabaseEx& database) override
    {
        ++mTreeWalks;
        const zsql::StatementArrayPtr parsed = SqlParser::BuildStatements(database);
        const zsql::StatementArrayPtr scripted(new zsql::StatementArray(10, true));
        for (uint32_t i = 1; i <= parsed->get_Count(); ++i)
        {
            Script script = mScript;
            scripted->AddItem(
                smart_ptr<zsql::I_SqlNode>(new ScriptedStatement(mLog, i,
                                                                 [script, i](zsql::SqlEnvironment& environment)
                                                                 {
                                                                     if (script)
                                                                         script(i, environment);
                                                                 })));
        }
        return scripted;
    }

private:
    StatementLog& mLog;
    Script mScript;
};

// A new SQL database in RAM, neither created nor open.
inline smart_ptr<zsql::SqlDatabase> NewSqlDatabase()
{
    const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_RAM);
    return smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
}

inline int64_t Counter(zsql::SqlDatabase& database, uint32_t counter)
{
    return database.get_Statistics()->Get(counter);
}

// Bound values of type Long.
inline smart_ptr<zsql::ValueList> Longs(zsql::SqlDatabase& database, std::initializer_list<int32_t> longs)
{
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(10, true));
    for (int32_t n : longs)
    {
        const smart_ptr<I_Value> value = database.CreateValue(8, 0, nullptr);
        value->put_Long(n);
        values->AddItem(value);
    }
    return values;
}

// A plan of the text whose statements are the given scripted ones, put into the
// database's pool as a prepared run with bound values would leave it.
inline void CachePlan(zsql::SqlDatabase& database, const char* text, StatementLog& log,
                      std::vector<ScriptedStatement::Action> actions)
{
    const smart_ptr<zsql::SqlEnvironmentArray> environments(new zsql::SqlEnvironmentArray(10, true));
    uint32_t n = 0;
    for (ScriptedStatement::Action& action : actions)
    {
        auto* environment =
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(&database), String(text), nullptr);
        environment->mNode = smart_ptr<zsql::I_SqlNode>(new ScriptedStatement(log, ++n, std::move(action)));
        environments->AddItem(environment);
    }
    database.get_PlansPool()->put_SqlPlan(new zsql::SqlPlan(environments, String(text)));
}

class SqlRunTest : public ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = NewSqlDatabase();
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
    StatementLog mLog;
};

} // namespace test
} // namespace qmx
