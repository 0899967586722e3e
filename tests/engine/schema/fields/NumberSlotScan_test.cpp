// The scan of number slots against the record walk of the field's searches: every
// comparison (=, <>, both ends of a range, included or not, open or not) over every
// type the scan reads, with the types' extremes, NaN, -0 and the infinities, NULL
// records, deleted records, runs of records longer than one read, and selections of
// every kind (none, plain, with stray bits, constant, sparse) must give the same
// records and count the same reads.
#include "engine/schema/fields/NumberSlotScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/sets/BitSet.h"
#include "base/sets/BitSet_01.h"
#include "base/sets/Range.h"
#include "base/values/TypeCodes.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/schema/fields/FieldSearchKit.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kRecords = 5000;
// Given to every search here, so that NumberSlotScan::put_Allowed is the only thing that differs
// between the two answers being compared.
constexpr ESearch kByScan = kSearch_Scan;

// The extremes of the 16, 32 and 64 bit types. For a narrower type the wide ones pass through the
// value's own conversion, so two samples may end up equal; the comparisons allow for that, as they
// expect agreement and not fixed ids.
const std::vector<int64_t> kSignedSamples = {INT64_MIN, INT32_MIN, -32768, -1, 0, 1, 7, 32767, INT32_MAX, INT64_MAX};
// 32768, 2147483648 and 1 << 63 have just the top bit of their width set. Read as signed they
// would be negative, so a scan that compared with the wrong sign would find other records than the
// walk.
const std::vector<uint64_t> kUnsignedSamples = {0, 1, 7, 32768, 65535, 2147483648u, UINT32_MAX, 1ull << 63,
                                                UINT64_MAX};
// The two zeros compare equal though their bits differ, and NaN is unequal even to itself, so
// comparing slots by their bytes would go wrong on both. 1e300 lies beyond the range of float.
const std::vector<double> kDoubleSamples = {-std::numeric_limits<double>::infinity(),
                                            -1.5,
                                            -0.0,
                                            0.0,
                                            0.1,
                                            1.5,
                                            7,
                                            1e300,
                                            std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN()};

// Filled adds its field to whatever table the member holds, under the fixed name x. A test that
// fills more than once must therefore put a new table there first.
class NumberSlotScanTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        table = MakeTable();
    }

    void TearDown() override
    {
        // The switch is static and each comparison leaves it off, so it is turned on again for the
        // tests that follow. The table is let go before the base class tears down.
        NumberSlotScan::put_Allowed(true);
        table = nullptr;
        TableFixture::TearDown();
    }

    // The type's samples, each as a value of the type (integers converted as a put
    // converts them).
    static std::vector<smart_ptr<I_Value>> Samples(uint32_t type)
    {
        std::vector<smart_ptr<I_Value>> samples;
        // Makes a fresh value of the type and lets the caller's function put the number in, so
        // each group of types can use the put that fits its samples: unsigned ones such as
        // UINT64_MAX never pass through a signed argument.
        const auto add = [&](const auto& put)
        {
            smart_ptr<I_Value> value(internal::CreateValue(type, 0));
            put(*value);
            samples.push_back(value);
        };
        if (type == kTypeFloat || type == kTypeDouble)
            for (const double d : kDoubleSamples)
                add([d](I_Value& v) { v.put_Double(d); });
        else if (type == kTypeUShort || type == kTypeULong || type == kTypeULLong)
            for (const uint64_t u : kUnsignedSamples)
                add([u](I_Value& v) { v.put_ULLong(u); });
        else
            for (const int64_t s : kSignedSamples)
                add([s](I_Value& v) { v.put_LLong(s); });
        return samples;
    }

    // A nullable field of the type over kRecords records: the samples in turn, NULL
    // every eleventh record, every thirteenth record deleted.
    smart_ptr<I_FieldEx> Filled(uint32_t type, const std::vector<smart_ptr<I_Value>>& samples)
    {
        const smart_ptr<I_FieldEx> field = FieldEx(table->CreateField(String(u"x"), type, kFldNullable, nullptr));
        for (uint32_t i = 1; i <= kRecords; ++i)
        {
            // The step of 7 shares no factor with the 10 or 9 samples, so successive records run
            // through all of them: with ten samples the indexes go 7, 4, 1, 8, 5, 2, 9, 6, 3, 0.
            // AddRecord then takes the field's current value into the new record.
            if (i % 11 == 0)
                field->put_IsNull(true, kPlain);
            else
                field->get_Value(kPlain)->Assign(*samples[(i * 7) % samples.size()]);
            table->AddRecord();
        }
        // The deletions wait until the table is full, so no added record can take a freed id and i
        // stays the record's number during the fill. Record 143, being 11 * 13, is both NULL and
        // deleted.
        for (uint32_t i = 13; i <= kRecords; i += 13)
            table->DeleteRecord(i);
        return field;
    }

    // The search's answer and what it counted, with the scan allowed or not.
    template <class Search> std::string Answer(I_FieldEx& field, bool scan, const Search& search)
    {
        // The statistics keep counting over the field's life, so the counts are taken before the
        // search and subtracted after it. Ids and both counts go into one text, and a single
        // string comparison covers them all.
        NumberSlotScan::put_Allowed(scan);
        Field_Statistics& statistics = *field.get_Statistics();
        const int64_t walks = statistics.Get(Field_Statistics::kFindNotIndexed);
        const int64_t reads = statistics.Get(Field_Statistics::kReadValue);
        const std::string ids = test::Ids(smart_ptr<qmx::Set>(search().get()));
        return ids + " walks " + std::to_string(statistics.Get(Field_Statistics::kFindNotIndexed) - walks) +
               " reads " + std::to_string(statistics.Get(Field_Statistics::kReadValue) - reads);
    }

    // The walk runs second, which leaves the scan switched off on return.
    template <class Search> void ExpectSameBothWays(I_FieldEx& field, const std::string& what, const Search& search)
    {
        const std::string scanned = Answer(field, true, search);
        const std::string walked = Answer(field, false, search);
        EXPECT_EQ(walked, scanned) << what;
    }

    // A null pointer for a bound means that the range is open on that side; the callers pass false
    // as the flag of an open side.
    static smart_ptr<const Range> RangeOf(bool leftIncluded, const smart_ptr<I_Value>& left,
                                          const smart_ptr<I_Value>& right, bool rightIncluded)
    {
        return smart_ptr<const Range>(new Range(leftIncluded, left, right, rightIncluded));
    }

    smart_ptr<Table> table;
};

const uint32_t kTypes[] = {kTypeShort, kTypeUShort, kTypeLong,  kTypeULong,
                           kTypeLLong, kTypeULLong, kTypeFloat, kTypeDouble};

TEST_F(NumberSlotScanTest, EveryComparisonOfEveryTypeFindsWhatTheWalkFinds)
{
    for (const uint32_t type : kTypes)
    {
        SCOPED_TRACE(type);
        const std::vector<smart_ptr<I_Value>> samples = Samples(type);
        table = MakeTable();
        const smart_ptr<I_FieldEx> x = Filled(type, samples);
        // The last comparison of the previous type left the scan off.
        NumberSlotScan::put_Allowed(true);
        // Without this check the test could pass while proving nothing: if the scan declined the
        // type, both answers would come from the walk and agree.
        ASSERT_TRUE(NumberSlotScan::OfValue(type, x->get_NumberSlotSize(), *samples[0], false))
            << "the field's searches scan its slots";
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const smart_ptr<I_Value>& b = samples[i];
            // The last sample is paired with the first, so one range has its bounds reversed, such
            // as INT64_MAX to INT64_MIN. With doubles NaN comes to stand at either end.
            const smart_ptr<I_Value>& next = samples[(i + 1) % samples.size()];
            const std::string at = std::to_string(i);
            ExpectSameBothWays(*x, "= " + at, [&] { return x->FindValue(b, nullptr, kByScan); });
            ExpectSameBothWays(*x, "<> " + at, [&] { return x->FindNotValue(b, nullptr, kByScan); });
            for (const bool included : {false, true})
            {
                const std::string flag = included ? " included" : " excluded";
                ExpectSameBothWays(*x, "above " + at + flag,
                                   [&] { return x->FindRange(RangeOf(included, b, nullptr, false), nullptr, kByScan); });
                ExpectSameBothWays(*x, "below " + at + flag,
                                   [&] { return x->FindRange(RangeOf(false, nullptr, b, included), nullptr, kByScan); });
                // The right flag is the opposite of the left, so the two passes try both half-open
                // forms, (b, next] and [b, next).
                ExpectSameBothWays(*x, "from " + at + " to the next" + flag,
                                   [&] { return x->FindRange(RangeOf(included, b, next, !included), nullptr, kByScan); });
            }
        }
    }
}

TEST_F(NumberSlotScanTest, EveryKindOfSelectionFindsWhatTheWalkFinds)
{
    const std::vector<smart_ptr<I_Value>> samples = Samples(kTypeLong);
    const smart_ptr<I_FieldEx> x = Filled(kTypeLong, samples);
    smart_ptr<BitSet> third = table->SelectNoneRecords();
    for (uint32_t id = 1; id <= kRecords; id += 3)
        third->Append(id);
    // Stray bits past MaxValue, in the buffer's last bytes and above a lowered MaxValue.
    smart_ptr<BitSet> lowered = table->SelectNoneRecords();
    // All bits are set before the maximum is lowered, which is what leaves bits standing above it.
    // 4099 is not a multiple of eight, so the cut falls inside a byte.
    lowered->SetAll();
    lowered->put_MaxValue(4099);
    smart_ptr<BitSet> sparse = table->SelectNoneRecords();
    // The ids lie far apart, so most of the records between them are unselected, and the last is
    // the table's final record.
    for (const uint32_t id : {2u, 4097u, kRecords})
        sparse->Append(id);
    // A selection wider than the table: ids past its records are never found.
    smart_ptr<BitSet> wider(new BitSet(kRecords + 100));
    wider->SetAll();
    const struct
    {
        const char* name;
        smart_ptr<BitSet> selection;
    } selections[] = {
        {"every third record", third},
        {"all ids up to 4099", lowered},
        {"three records", sparse},
        {"every id of a wider set", wider},
        {"all ids, constant", smart_ptr<BitSet>(new BitSet_01(true, kRecords))},
        {"no id, constant", smart_ptr<BitSet>(new BitSet_01(false, kRecords))},
        {"nothing", table->SelectNoneRecords()},
    };
    // Sample 6 is the number 7, held by the records where i * 7 ends in 6: 8, 18, 28 and so on. Of
    // these 88 is NULL and 78 is deleted. The first that is also in every third record is 28.
    const smart_ptr<I_Value>& seven = samples[6];
    for (const auto& s : selections)
    {
        SCOPED_TRACE(s.name);
        const smart_ptr<const BitSet> selection(s.selection.get());
        ExpectSameBothWays(*x, "=", [&] { return x->FindValue(seven, selection, kByScan); });
        ExpectSameBothWays(*x, "<>", [&] { return x->FindNotValue(seven, selection, kByScan); });
        ExpectSameBothWays(*x, "<=",
                           [&] { return x->FindRange(RangeOf(false, nullptr, seven, true), selection, kByScan); });
    }
}

// A NULL constant and a constant of another type are left to the walk, which answers.
TEST_F(NumberSlotScanTest, LeavesNullAndForeignConstantsToTheWalk)
{
    // A value that holds NULL is not a null pointer: as a bound it is a real constant, while the
    // pointer would leave the range open.
    const smart_ptr<I_Value> null(internal::CreateValue(kTypeLong, kFldNullable));
    null->put_IsNull(true);
    smart_ptr<I_Value> wide(internal::CreateValue(kTypeLLong, 0));
    wide->put_LLong(7);
    EXPECT_FALSE(NumberSlotScan::OfValue(kTypeLong, 4, *null, false));
    // The number 7 would fit a long, but the constant's type has to be the slot's own type.
    EXPECT_FALSE(NumberSlotScan::OfValue(kTypeLong, 4, *wide, false));
    EXPECT_FALSE(NumberSlotScan::OfRange(kTypeLong, 4, *RangeOf(true, nullptr, null, true)));
    EXPECT_FALSE(NumberSlotScan::OfValue(kTypeLLong, 4, *wide, false)) << "a slot of another width";
    EXPECT_FALSE(NumberSlotScan::OfValue(kTypeDate, 4, *wide, false));
    // The case that is accepted: constant and slot have the same type, and the width of 8 bytes is
    // that type's.
    EXPECT_TRUE(NumberSlotScan::OfValue(kTypeLLong, 8, *wide, true));

    const smart_ptr<I_FieldEx> x = Filled(kTypeLong, Samples(kTypeLong));
    // The scan declines these constants, so both runs take the walk; the comparison shows that
    // allowing the scan changes neither the ids nor the counts.
    ExpectSameBothWays(*x, "<= NULL",
                       [&] { return x->FindRange(RangeOf(false, nullptr, null, true), nullptr, kByScan); });
    ExpectSameBothWays(*x, "<> NULL", [&] { return x->FindNotValue(null, nullptr, kByScan); });
}

} // namespace
} // namespace qmx
