/*
 * Checks that a record's position is its rank, counted from 1, among the existing record ids in
 * ascending order. A fake table supplies the set of existing records and the physical slot count,
 * and the calculator is asked about ids inside, between and beyond them.
 */
#include "engine/database/PositionCalculator.h"

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// A table of `physical` record slots of which `records` exist.
class RecordsTable : public test::FakeTable
{
public:
    RecordsTable(uint32_t physical, std::initializer_list<uint32_t> records) : FakeTable(u"T"), mPhysical(physical)
    {
        mRecords = new BitSet(physical);
        for (uint32_t id : records)
            mRecords->Append(id);
    }
    uint32_t get_PhysicalRecordCount() const override { return mPhysical; }
    smart_ptr<BitSet> SelectAllRecords() const override { return smart_ptr<BitSet>(mRecords->Clone(true)); }

private:
    uint32_t mPhysical;
    smart_ptr<BitSet> mRecords;
};

TEST(PositionCalculatorTest, PositionsFollowAscendingRecordIds)
{
    test::InstallTestServices();
    smart_ptr<I_Table> table(new RecordsTable(4, {1, 3, 4}));
    PositionCalculator calculator(table);
    // With records 1, 3 and 4, id 3 is the second and gets 2; 0 means no such record, as for the
    // gap at 2 and for 5, past the four slots.
    const uint32_t expected[] = {0, 1, 0, 2, 3, 0}; // ids 0 to 5
    for (uint32_t id = 0; id < 6; ++id)
        EXPECT_EQ(expected[id], calculator.get_Position(id)) << "record " << id;

    PositionCalculator empty;
    EXPECT_EQ(0u, empty.get_Position(1));
    calculator.Init(smart_ptr<I_Table>());
    EXPECT_EQ(0u, calculator.get_Position(1)) << "a null table empties the calculator";
}

} // namespace
} // namespace qmx
