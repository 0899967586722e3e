// Hot paths of the engine's string class: comparisons of names and field values,
// appends while building texts, case-insensitive name lookups, and a string made
// and dropped.
#include <string>

#include <benchmark/benchmark.h>

#include "base/text/String.h"
#include "engine/database/StringFactory.h"
#include "engine/database/String_ICU.h"

namespace
{

using qmx::smart_ptr;
using qmx::String_ICU;

smart_ptr<String_ICU> Make(const std::u16string& text)
{
    return smart_ptr<String_ICU>(new String_ICU(text.data(), int32_t(text.size())));
}

std::u16string Name(int64_t length, char16_t last)
{
    std::u16string text(size_t(length), u'n');
    text.back() = last;
    return text;
}

void BM_Compare(benchmark::State& state)
{
    auto a = Make(Name(state.range(0), u'a'));
    smart_ptr<const qmx::I_String> b(Make(Name(state.range(0), u'b')).get());
    for (auto _ : state)
        benchmark::DoNotOptimize(a->Compare(b));
}
BENCHMARK(BM_Compare)->Arg(8)->Arg(32)->Arg(256);

void BM_CaseCompare(benchmark::State& state)
{
    auto a = Make(Name(state.range(0), u'a'));
    const std::u16string upper(size_t(state.range(0)), u'N');
    for (auto _ : state)
        benchmark::DoNotOptimize(a->CaseCompare(upper.data(), int32_t(upper.size()), 0));
}
BENCHMARK(BM_CaseCompare)->Arg(8)->Arg(32)->Arg(256);

void BM_AppendUnits(benchmark::State& state)
{
    const std::u16string piece = u"field_";
    for (auto _ : state)
    {
        String_ICU s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.Append(piece.data(), int32_t(piece.size()));
        benchmark::DoNotOptimize(s.GetBufferU());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendUnits)->Arg(16)->Arg(1024);

void BM_AppendOneUnit(benchmark::State& state)
{
    for (auto _ : state)
    {
        String_ICU s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.Append(char16_t(u'a' + i % 26));
        benchmark::DoNotOptimize(s.GetBufferU());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendOneUnit)->Arg(16)->Arg(4096);

// The same comparison through the qmx::String handle, as the engine's callers make it.
void BM_StringHandleCompare(benchmark::State& state)
{
    qmx::String::sFactory = qmx::GetStringFactory();
    const std::u16string name = Name(state.range(0), u'a');
    qmx::String a(name.data(), int32_t(name.size()));
    qmx::String b(name.data(), int32_t(name.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StringHandleCompare)->Arg(8)->Arg(32);

// A text value read by the host: a string made from the units and dropped, as every
// get_String of a cursor's field does.
void BM_StringMadeAndDropped(benchmark::State& state)
{
    qmx::String::sFactory = qmx::GetStringFactory();
    const std::u16string text = Name(state.range(0), u'a');
    for (auto _ : state)
    {
        qmx::String made(text.data(), int32_t(text.size()));
        benchmark::DoNotOptimize(made.c_str());
    }
}
BENCHMARK(BM_StringMadeAndDropped)->Arg(3)->Arg(16)->Arg(64);

} // namespace
