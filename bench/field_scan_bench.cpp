// Per-record steps of expressions and of scans without an index: an operator chain
// evaluated for each record, and a search formula testing each value with a range
// or a LIKE predicate.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/EngineBinding.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "engine/schema/fields/Predicate_Field_Like.h"
#include "engine/schema/fields/Predicate_Field_Range.h"
#include "engine/schema/fields/SearchFormulas.h"

namespace
{

using qmx::I_ENode;
using qmx::I_Value;
using qmx::smart_ptr;

// The engine's routines bound into the base library and the value classes
// registered, whichever benchmark a filter runs first.
void BindEngine()
{
    // The comma expression runs both calls in order and yields true, so the one-time
    // initialisation of the static does the work and later calls only pass its guard.
    static const bool bound = (InitBackpointers(), qmx::internal::RegisterStandardValues(), true);
    (void)bound;
}

// Wraps a constant as a leaf node, already held by a smart_ptr so that it can go straight into
// make_enode as an operand.
smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new qmx::ENode_Int(value));
}

// ((r + 7) * 3 - 1) / 2 % 1000 over constants, as a WHERE clause evaluates it.
void BM_OperatorChain(benchmark::State& state)
{
    BindEngine();
    // Built from the inside out, with 5 standing for r: 5 + 7 = 12, times 3 is 36, minus 1 is 35,
    // which is then divided by 2 and taken modulo 1000.
    const smart_ptr<I_ENode> chain(qmx::make_enode(
        qmx::kENode_Mod,
        smart_ptr<I_ENode>(qmx::make_enode(
            qmx::kENode_Div,
            smart_ptr<I_ENode>(qmx::make_enode(
                qmx::kENode_Minus,
                smart_ptr<I_ENode>(qmx::make_enode(qmx::kENode_Mult,
                                                   smart_ptr<I_ENode>(qmx::make_enode(qmx::kENode_Plus, Int(5), Int(7))),
                                                   Int(3))),
                Int(1))),
            Int(2))),
        Int(1000)));
    // Incremented before use, so the first evaluation gets record 1. The leaves are constants, so
    // the id does not change the result.
    uint32_t recId = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(chain->llong_val(++recId));
}
BENCHMARK(BM_OperatorChain);

// Multiples of 7 wrapped at 1000: entry 142 is 994 and entry 143 is 1. As 7 and 1000 share no
// factor, the first 1000 entries are all different and repeats start at entry 1000.
std::vector<smart_ptr<I_Value>> Longs(int32_t count)
{
    std::vector<smart_ptr<I_Value>> values;
    for (int32_t i = 0; i < count; ++i)
    {
        // A new value for each entry: the vector holds pointers, so a reused one would leave every
        // entry showing the last number.
        smart_ptr<I_Value> value(qmx::CreateValueLong());
        value->put_Long(i * 7 % 1000);
        values.push_back(value);
    }
    return values;
}

// Records 1 .. n hold the values; one walk per iteration.
void Scan(benchmark::State& state, qmx::SearchByFormula& search, const std::vector<smart_ptr<I_Value>>& values)
{
    for (auto _ : state)
    {
        // Called ahead of every walk, so no iteration goes over the records without it.
        search.CleanUp();
        for (uint32_t r = 1; r <= values.size(); ++r)
            search.DoFormula(r, *values[r - 1]);
    }
    // Counts records, not walks, so the reported rate is per tested value.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_ScanRange(benchmark::State& state)
{
    BindEngine();
    const auto values = Longs(1024);
    smart_ptr<I_Value> low(qmx::CreateValueLong()), high(qmx::CreateValueLong());
    low->put_Long(100);
    high->put_Long(600);
    // Of the 1024 values, 508 lie strictly between 100 and 600 and each bound occurs once, so the
    // test splits the records about in half.
    const smart_ptr<qmx::Range> range(new qmx::Range(true, smart_ptr<const I_Value>(low.get()),
                                                     smart_ptr<const I_Value>(high.get()), false));
    const smart_ptr<qmx::BitSet> bits(new qmx::BitSet(1024));
    qmx::SearchByFormula search(bits, qmx::MakeRangePredicate(range), true);
    Scan(state, search, values);
}
BENCHMARK(BM_ScanRange);

void BM_ScanLike(benchmark::State& state)
{
    BindEngine();
    std::vector<smart_ptr<I_Value>> values;
    for (int32_t i = 0; i < 1024; ++i)
    {
        smart_ptr<I_Value> value(qmx::internal::CreateValue_String(0, 40, nullptr));
        // Zero to 16 letters x between fixed ends give texts of 18 to 34 characters, within the 40
        // passed to CreateValue_String.
        const std::u16string text = u"customer name " + std::u16string(size_t(i % 17), u'x') + u" end";
        value->put_String(text.data(), text.data() + text.size());
        values.push_back(value);
    }
    smart_ptr<I_Value> pattern(qmx::internal::CreateValue_String(0, 40, nullptr));
    // Needs three x in a row, so texts with i % 17 of 0, 1 or 2 fail: 183 of the 1024, leaving 841
    // matches.
    const std::u16string like = u"cust%xxx%end";
    pattern->put_String(like.data(), like.data() + like.size());
    const smart_ptr<qmx::BitSet> bits(new qmx::BitSet(1024));
    qmx::SearchByFormula search(
        bits, new qmx::Predicate_Field_Like_Value_String(smart_ptr<const I_Value>(pattern.get()), u'\\', nullptr),
        true);
    Scan(state, search, values);
}
BENCHMARK(BM_ScanLike);

} // namespace
