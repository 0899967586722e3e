// Search conditions: the per-record evaluation of LIKE, REGEX, IN and BETWEEN, and
// the parse and walk of a WHERE-sized condition, trial parses included.
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/search/ENode_Pred_Between.h"
#include "engine/search/ENode_Pred_In.h"
#include "engine/search/ENode_Pred_Like.h"
#include "engine/search/ENode_Pred_RegEx.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Strings and the text routines are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), true);

smart_ptr<I_ENode> Text(const char* text)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Str(text, false));
}

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

void Evaluate(benchmark::State& state, I_ENode* predicate)
{
    const smart_ptr<I_ENode> node(predicate);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}

void BM_Like(benchmark::State& state)
{
    Evaluate(state, new qmx::ENode_Pred_Like(Text("the quick brown fox jumps"), Text("%brown%ju_ps"), nullptr, false));
}
BENCHMARK(BM_Like);

void BM_RegEx(benchmark::State& state)
{
    Evaluate(state, new qmx::ENode_Pred_RegEx(Text("the quick brown fox jumps"), Text("b[a-z]+n"), false));
}
BENCHMARK(BM_RegEx);

void BM_In_Int(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func::ArgArray> items(new qmx::ENode_Func::ArgArray(8, true));
    for (int64_t i = 1; i <= 8; ++i)
        items->AddItem(Int(i * 10));
    Evaluate(state, new qmx::ENode_Pred_In(Int(75), items, false));
}
BENCHMARK(BM_In_Int);

void BM_Between_Int(benchmark::State& state)
{
    Evaluate(state, new qmx::ENode_Pred_Between(Int(5), Int(1), Int(10), false));
}
BENCHMARK(BM_Between_Int);

void BM_ParseAndWalkCondition(benchmark::State& state)
{
    const std::string text = "(a = 1 OR b <> 'x') AND c BETWEEN 1 AND 10 AND d IN (1, 2, 3) AND NOT e LIKE 'a%' "
                             "AND (f, g) IS NOT NULL AND h = ANY (SELECT z FROM t)";
    for (auto _ : state)
    {
        std::istringstream input(text);
        qmx::zsql::LexTokenStream tokens(input);
        qmx::zsql::ZSQL_Parser parser(tokens);
        antlr::ASTFactory factory;
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.search_condition();
        qmx::zsql::ZSQL_TreeParser walker;
        benchmark::DoNotOptimize(walker.search_condition(parser.getAST()));
    }
}
BENCHMARK(BM_ParseAndWalkCondition);

} // namespace
