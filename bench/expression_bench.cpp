// Per-record evaluation of operator nodes, bound parameters and built-in functions
// made by name, as a scan over many records reads them: none of these may allocate
// per record (the date functions read their calendar, not a new one).
#include <initializer_list>
#include <string>

#include <benchmark/benchmark.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "base/values/DTFormat.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Environment.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/Log10.h"
#include "engine/expr/functions/ENode_Func_DateTime.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/query/ENode_Const_Bind.h"

namespace
{

using qmx::I_ENode;
using qmx::smart_ptr;

// Strings and the text routines are the engine's, as after loading the library, and
// the value classes are registered, as at engine start.
// The built-in names and the powers of ten are there too.
const bool gBound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), qmx::register_standart_funcs(),
                     qmx::init_log10(), true);

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

void BM_ShiftLeft(benchmark::State& state)
{
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_ShiftLeft, Int(3), Int(5)));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_ShiftLeft);

void BM_Neg(benchmark::State& state)
{
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_Neg, Int(42)));
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_Neg);

// The buffer form of '||' over two 16-character texts into one caller's buffer.
void BM_Concat_Buffer(benchmark::State& state)
{
    const std::string half(16, 'x');
    smart_ptr<I_ENode> node(qmx::make_enode(qmx::kENode_Concat, smart_ptr<I_ENode>(new qmx::ENode_Str(half.c_str(), false)),
                                            smart_ptr<I_ENode>(new qmx::ENode_Str(half.c_str(), false))));
    qmx::UChar buffer[64];
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->str_val(++recId, buffer, 64));
}
BENCHMARK(BM_Concat_Buffer);

// A prepared parameter re-reads the array entry per record; the same object costs
// no type work.
void BM_BoundParameter(benchmark::State& state)
{
    smart_ptr<qmx::Environment::ValueList> values(new qmx::Environment::ValueList(10, true));
    smart_ptr<qmx::I_Value> value(qmx::internal::CreateValue(qmx::kTypeLong, 1));
    value->put_Long(7);
    values->AddItem(value);
    qmx::Environment environment(nullptr, values);
    smart_ptr<I_ENode> node(qmx::zsql::make_node_binding(1));
    node->Preprocess(&environment);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_BoundParameter);

// A built-in made by name over the arguments, as a call in a query is.
smart_ptr<qmx::ENode_Func> ByName(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments)
{
    smart_ptr<qmx::ENode_Func::ArgArray> args(new qmx::ENode_Func::ArgArray(4, true));
    for (const smart_ptr<I_ENode>& argument : arguments)
        args->AddItem(argument);
    return qmx::make_func(name, args, smart_ptr<qmx::I_DatabaseEx>());
}

void BM_Builtin_Round(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func> node =
        ByName("round", {smart_ptr<I_ENode>(new qmx::ENode_Double(2.83567)), Int(2)});
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->double_val(++recId));
}
BENCHMARK(BM_Builtin_Round);

void BM_Builtin_Sqrt(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func> node = ByName("sqrt", {Int(1764)});
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->double_val(++recId));
}
BENCHMARK(BM_Builtin_Sqrt);

void BM_Builtin_BitCount(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func> node = ByName("bit_count", {Int(0x123456789ABCDEF)});
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->llong_val(++recId));
}
BENCHMARK(BM_Builtin_BitCount);

// The text form of HEX into a caller's buffer.
void BM_Builtin_Hex_Buffer(benchmark::State& state)
{
    const smart_ptr<qmx::ENode_Func> node = ByName("hex", {Int(0xBEEF)});
    qmx::UChar buffer[32];
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->str_val(++recId, buffer, 32));
}
BENCHMARK(BM_Builtin_Hex_Buffer);

// Date functions prepared with a format of their own: the year of a date text
// (parsed per record) and the day of week through the node's calendar.
smart_ptr<qmx::ENode_Func> DateNode(const char* name, const smart_ptr<I_ENode>& date, const qmx::DTFormat& format)
{
    const smart_ptr<qmx::ENode_Func> node = ByName(name, {date});
    static_cast<qmx::ENode_Func_DateTime*>(node.get())->InitSelf(&format);
    return node;
}

void BM_Builtin_YearOfText(benchmark::State& state)
{
    qmx::DTFormat format;
    format.DateFormat = qmx::kYMD;
    format.DateSep = u'-';
    const smart_ptr<qmx::ENode_Func> node =
        DateNode("year", smart_ptr<I_ENode>(new qmx::ENode_Str("2005-07-14", false)), format);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}
BENCHMARK(BM_Builtin_YearOfText);

void BM_Builtin_WeekDayOfText(benchmark::State& state)
{
    qmx::DTFormat format;
    format.DateFormat = qmx::kYMD;
    format.DateSep = u'-';
    const smart_ptr<qmx::ENode_Func> node =
        DateNode("weekday", smart_ptr<I_ENode>(new qmx::ENode_Str("2005-07-14", false)), format);
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(node->long_val(++recId));
}
BENCHMARK(BM_Builtin_WeekDayOfText);

} // namespace
