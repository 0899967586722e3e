// Running routine bodies: a block's work around each of its statements (the count
// reset, the text copy and the results folded into the caller's environment), and a
// loop pass that ends with LEAVE or ITERATE (a thrown signal taken by the loop).
#include <string>

#include <benchmark/benchmark.h>

#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Jumps.h"
#include "engine/sql/routines/Node_Loops.h"

namespace
{

using qmx::smart_ptr;
using qmx::String;
namespace zsql = qmx::zsql;

const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

// A plain list of `count` statements that do nothing, then `last` when given.
smart_ptr<zsql::Node_Block> List(int count, zsql::SqlNode* last = nullptr)
{
    const smart_ptr<zsql::SqlStatementArray> statements(new zsql::SqlStatementArray(10, true));
    for (int i = 0; i < count; ++i)
        statements->AddItem(smart_ptr<zsql::I_SqlNode>(new zsql::SqlNode()));
    if (last)
        statements->AddItem(smart_ptr<zsql::I_SqlNode>(last));
    const smart_ptr<zsql::Node_Block> block(new zsql::Node_Block());
    block->put_ArrayOfStatements(statements);
    return block;
}

struct Run
{
    Run() : database(zsql::CreateSqlDatabase(qmx::kStorage_RAM)) {}

    zsql::SqlEnvironment NewEnvironment() const
    {
        return zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(database), String("BEGIN ... END"), nullptr);
    }

    smart_ptr<zsql::I_SqlDatabase> database;
};

void BM_BlockOfStatements(benchmark::State& state)
{
    const Run run;
    zsql::SqlEnvironment environment = run.NewEnvironment();
    const smart_ptr<zsql::Node_Block> block = List(static_cast<int>(state.range(0)));
    block->put_IsRealBlock(true);
    block->PreprocessSql(environment);
    for (auto _ : state)
        block->ExecuteSql(environment, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockOfStatements)->Arg(1)->Arg(10)->Arg(100);

// One pass of LOOP over a body of three statements and LEAVE.
void BM_LoopPassEndedByLeave(benchmark::State& state)
{
    const Run run;
    zsql::SqlEnvironment environment = run.NewEnvironment();
    const smart_ptr<zsql::Node_Loop> loop(
        new zsql::Node_Loop(smart_ptr<zsql::SqlNode>(List(3, new zsql::Node_Leave("")))));
    loop->PreprocessSql(environment);
    for (auto _ : state)
        loop->ExecuteSql(environment, nullptr);
}
BENCHMARK(BM_LoopPassEndedByLeave);

} // namespace
