// Search conditions: the per-record evaluation of LIKE, REGEX, IN and BETWEEN, of
// IN over a subquery of a stored table, and the parse and walk of a WHERE-sized
// condition, trial parses included.
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_Like.h"
#include "engine/search/predicates/ENode_Pred_RegEx.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Strings and the text routines are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);

smart_ptr<I_ENode> Text(const char* text)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Str(text, false));
}

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

// Takes over a freshly made node: the caller passes the bare result of new and must not delete it
// or use it afterwards. The operands the callers build are constants, so the rising record number
// selects no data and only stands in for a scan.
void Evaluate(benchmark::State& state, I_ENode* predicate)
{
    const smart_ptr<I_ENode> node(predicate);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}

void BM_Like(benchmark::State& state)
{
    // The pattern matches: the first % takes "the quick ", the second " fox ", and _ takes the m
    // of "jumps".
    Evaluate(state, new qmx::ENode_Pred_Like(Text("the quick brown fox jumps"), Text("%brown%ju_ps"), nullptr, false));
}
BENCHMARK(BM_Like);

void BM_RegEx(benchmark::State& state)
{
    // Only one stretch of the text fits the expression: b, then "row" for the class, then n, in
    // "brown".
    Evaluate(state, new qmx::ENode_Pred_RegEx(Text("the quick brown fox jumps"), Text("b[a-z]+n"), false));
}
BENCHMARK(BM_RegEx);

void BM_In_Int(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func::ArgArray> items(new qmx::ENode_Func::ArgArray(8, true));
    for (int64_t i = 1; i <= 8; ++i)
        items->AddItem(Int(i * 10));
    // The list is 10, 20 and so on to 80. 75 falls between 70 and 80 and equals none of them, so
    // this measures a miss, where no match can end the search early.
    Evaluate(state, new qmx::ENode_Pred_In(Int(75), items, false));
}
BENCHMARK(BM_In_Int);

void BM_Between_Int(benchmark::State& state)
{
    // 5 lies inside 1 to 10, so neither bound alone settles the answer: passing the lower one
    // still leaves the upper one to test.
    Evaluate(state, new qmx::ENode_Pred_Between(Int(5), Int(1), Int(10), false));
}
BENCHMARK(BM_Between_Int);

void BM_ParseAndWalkCondition(benchmark::State& state)
{
    // An opening parenthesis starts a nested condition in the first term but a row of two values
    // in "(f, g) IS NOT NULL", so the parenthesis alone does not tell the parser which rule
    // applies. The names need no tables, because the result is neither preprocessed nor evaluated
    // here.
    const std::string text = "(a = 1 OR b <> 'x') AND c BETWEEN 1 AND 10 AND d IN (1, 2, 3) AND NOT e LIKE 'a%' "
                             "AND (f, g) IS NOT NULL AND h = ANY (SELECT z FROM t)";
    for (auto _ : state)
    {
        // The parse uses up its input, so stream, parser, factory and walker are made anew in each
        // pass, and their construction and destruction are part of the measured time.
        std::istringstream input(text);
        qmx::zsql::LexTokenStream tokens(input);
        qmx::zsql::ZSQL_Parser parser(tokens);
        antlr::ASTFactory factory;
        // ANTLR needs both calls before a rule runs: this one registers the grammar's node types
        // with the factory, the next gives the parser the factory it creates tree nodes through.
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.search_condition();
        qmx::zsql::ZSQL_TreeParser walker;
        benchmark::DoNotOptimize(walker.search_condition(parser.getAST()));
    }
}
BENCHMARK(BM_ParseAndWalkCondition);

// The condition as the tree walk builds it.
smart_ptr<qmx::ENode_Pred> WalkCondition(const std::string& text)
{
    std::istringstream input(text);
    qmx::zsql::LexTokenStream tokens(input);
    qmx::zsql::ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.search_condition();
    qmx::zsql::ZSQL_TreeParser walker;
    // Only the built condition leaves this function; the token stream, parser and factory end
    // here. The caller still has to preprocess the condition against an environment before
    // evaluating it.
    return walker.search_condition(parser.getAST());
}

// A stored table of one Long column "k" holding 1 .. count.
smart_ptr<qmx::I_TableEx> MakeTable(qmx::zsql::SqlDatabase& database, const char* name, int32_t count)
{
    const smart_ptr<qmx::I_TableEx> table =
        database.CreateTableEx(qmx::String(name), qmx::kTblPermanent, qmx::kStorage_Default, 1);
    const smart_ptr<qmx::I_Field> field = table->CreateField(qmx::String("k"), 8, 0, nullptr);
    for (int32_t k = 1; k <= count; ++k)
    {
        // Blanking comes before the value is set, since it works on the same pending values that
        // get_Value addresses; the other way round it would wipe k before AddRecord stores it.
        table->SetBlank(qmx::kValueAccess_Completion);
        field->get_Value(qmx::kValueAccess_Completion)->put_Long(k);
        table->AddRecord();
    }
    return table;
}

// k IN (SELECT k FROM inner) evaluated for each record of an outer table, with a
// subquery result of state.range(0) values: one lookup in the sorted result per
// record, after the subquery ran once.
void BM_InSubquery_PerRecord(benchmark::State& state)
{
    // Declared first, so it is destroyed last, after the database and everything else made below.
    const qmx::test::ScratchFolder folder("condition_bench");
    const smart_ptr<qmx::zsql::I_SqlDatabase> made = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const smart_ptr<qmx::zsql::SqlDatabase> database(dynamic_cast<qmx::zsql::SqlDatabase*>(made.get()));
    const smart_ptr<qmx::test::MemorySchema> schema(new qmx::test::MemorySchema(database.get()));
    database->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation("condition_bench.db")));
    database->Create();
    constexpr int32_t kOuterRecords = 1000;
    const smart_ptr<qmx::I_TableEx> outer = MakeTable(*database, "outer_t", kOuterRecords);
    // The returned pointer can be dropped because the subquery finds this table by name through
    // the database.
    MakeTable(*database, "inner_t", static_cast<int32_t>(state.range(0)));

    qmx::zsql::SqlEnvironment environment(smart_ptr<qmx::zsql::I_SqlDatabaseEx>(database.get()), qmx::String(),
                                          nullptr);
    // The outer table has to be in the environment before Preprocess, which resolves the k on the
    // left of IN against it. The k inside the subquery belongs to inner_t, so the subquery does
    // not depend on the outer record and one run serves them all.
    environment.mTables->AddItem(smart_ptr<qmx::TableOrAlias>(new qmx::TableOrAlias(outer, qmx::String())));
    const smart_ptr<qmx::ENode_Pred> condition = WalkCondition("k IN (SELECT k FROM inner_t)");
    condition->Preprocess(&environment);
    uint32_t recId = 0;
    for (auto _ : state)
    {
        // Here the number picks a real record, so it must stay within 1 to 1000: 0 becomes 1, 999
        // becomes 1000, and 1000 wraps to 1.
        recId = recId % kOuterRecords + 1;
        benchmark::DoNotOptimize(condition->long_val(recId));
    }
}
// With 10 inner values only the outer values 1 to 10 are found and the other 990 miss; with 1000
// or 100000 every outer value is found.
BENCHMARK(BM_InSubquery_PerRecord)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace
