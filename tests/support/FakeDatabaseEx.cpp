/*
 * Keeps the index registry of the engine database double and notes dump calls as text. The
 * registry is two parallel vectors, mIndexes and mIndexMakers: a made index has a null maker, an
 * unmade one a null index and the storage that makes it. Each change must touch both, or the
 * places no longer match. get_Indexes asks the remaining makers to make their indexes, and
 * OnMakeListedIndex is where such an index is entered.
 */
#include "tests/support/FakeDatabaseEx.h"

#include <algorithm>
#include <cstddef>

#include "base/text/String.h"

namespace qmx
{
namespace test
{

FakeDatabaseEx::FakeDatabaseEx() : FakeDatabase(u"expr.zdb") {}

FakeDatabaseEx::~FakeDatabaseEx()
{
    // The bases are destroyed in reverse order, so TestLocalizable would be gone before
    // FakeDatabase drops its tables; both holders are emptied here while it still stands. This
    // mTables is the array from put_Tables, while ReleaseObjects clears the base's own list from
    // AddTable.
    mTables = nullptr;
    ReleaseObjects();
}

const INTERFACE_ITEM* FakeDatabaseEx::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_TableEx> FakeDatabaseEx::get_TableEx(uint32_t index) const
{
    return smart_ptr<I_TableEx>(get_Table(index));
}

void FakeDatabaseEx::OnCreateIndex(const smart_ptr<I_Index>& index)
{
    mIndexes.push_back(index);
    mIndexMakers.push_back(nullptr);
}

void FakeDatabaseEx::OnDropIndex(const smart_ptr<I_Index>& index)
{
    const auto found = std::find(mIndexes.begin(), mIndexes.end(), index);
    // A null index would match the place of an index not made yet and remove that listing.
    if (!index || found == mIndexes.end())
        return;
    // The offset needs found, so this goes before the erase that invalidates it.
    mIndexMakers.erase(mIndexMakers.begin() + (found - mIndexes.begin()));
    mIndexes.erase(found);
}

void FakeDatabaseEx::OnListIndex(const smart_ptr<I_FldStorage>& storage)
{
    mIndexes.push_back(nullptr);
    mIndexMakers.push_back(storage);
}

void FakeDatabaseEx::OnMakeListedIndex(const I_FldStorage* storage, const smart_ptr<I_Index>& index)
{
    // A null storage would match the first index already made, as its maker is null.
    for (size_t i = 0; storage && i < mIndexMakers.size(); ++i)
    {
        if (mIndexMakers[i].get() == storage)
        {
            mIndexes[i] = index;
            mIndexMakers[i] = nullptr;
            return;
        }
    }
}

void FakeDatabaseEx::OnDropListedIndex(const I_FldStorage* storage)
{
    for (size_t i = 0; storage && i < mIndexMakers.size(); ++i)
    {
        if (mIndexMakers[i].get() == storage)
        {
            mIndexes.erase(mIndexes.begin() + static_cast<std::ptrdiff_t>(i));
            mIndexMakers.erase(mIndexMakers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

const std::vector<smart_ptr<I_Index>>& FakeDatabaseEx::get_Indexes() const
{
    for (size_t i = 0; i < mIndexMakers.size(); ++i)
    {
        // The copy keeps the storage alive when OnMakeListedIndex clears its place during the
        // call.
        if (const smart_ptr<I_FldStorage> maker = mIndexMakers[i])
            maker->MakeListedIndex();
    }
    return mIndexes;
}

size_t FakeDatabaseEx::get_UnmadeIndexCount() const
{
    return static_cast<size_t>(std::count_if(mIndexMakers.begin(), mIndexMakers.end(),
                                             [](const smart_ptr<I_FldStorage>& maker) { return maker != nullptr; }));
}

namespace
{

std::string TableText(const smart_ptr<I_TableEx>& table)
{
    if (!table)
        return "null";
    const String& name = table->get_Name();
    std::string text;
    // Keeps one char per UTF-16 unit, which is exact for ASCII names.
    for (int32_t i = 0; i < name.length(); ++i)
        text += static_cast<char>(name.charAt(i));
    return text;
}

} // namespace

void FakeDatabaseEx::DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind,
                               EDumpData data, bool formatted, OS_Type lineEnds, const char* encoding)
{
    // The numbers are written as digits: formatted gives 1 or 0. A null encoding becomes the word
    // null, as appending a null char pointer is undefined.
    mDumpCalls.push_back("DumpTable " + TableText(table) + (target ? " location " : " null ") +
                         std::to_string(kind) + " " + std::to_string(data) + " " + std::to_string(formatted) + " " +
                         std::to_string(lineEnds) + " " + (encoding ? encoding : "null"));
}

void FakeDatabaseEx::LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                                   const char* encoding)
{
    mDumpCalls.push_back("LoadDumpTable " + TableText(table) + (dump ? " location " : " null ") +
                         std::to_string(kind) + " " + (encoding ? encoding : "null"));
}

} // namespace test
} // namespace qmx
