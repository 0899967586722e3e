/*
 * Finds tables by linear search, by name or by identity. The name searches over FROM entries share
 * one loop that also reports the position, while those over plain table arrays share a template
 * that logs a miss.
 */
#include "engine/expr/FindTableEx.h"

#include "engine/diagnostics/WarningLog.h"

namespace qmx
{

namespace
{

template <class Table>
smart_ptr<Table> FindByName(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Table>>>& tables, const String& name)
{
    const uint32_t count = tables ? tables->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<Table>& table = tables->get_ItemAt(i);
        if (table && table->get_Name().caseCompare(name) == 0)
            return table;
    }
    // Reached only after the whole array was searched, or when there is no array; the FROM entry
    // searches give no such warning.
    if (gWarningsMode == 1)
    {
        String text("No table with name ");
        text += name;
        LogWarning("Get Table", text.c_str(), true);
    }
    return nullptr;
}

} // namespace

smart_ptr<I_TableEx> FindTableEx(smart_ptr<TableOrAliasArray> entries, const String& name, uint32_t& place)
{
    // Cleared first, so that each exit without a match leaves 0.
    place = 0;
    if (!entries)
        return nullptr;
    const uint32_t count = entries->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = entries->get_ItemAt(i);
        // Null entries are skipped but still counted: in a list of null, A, B, the place of B is
        // 3.
        if (entry && entry->get_Name().caseCompare(name) == 0)
        {
            place = i;
            return entry->get_Table();
        }
    }
    return nullptr;
}

smart_ptr<I_TableEx> FindTable(smart_ptr<TableOrAliasArray> entries, const String& name)
{
    uint32_t place = 0;
    // The by-value pointer is handed on instead of being copied and counted again.
    return FindTableEx(std::move(entries), name, place);
}

uint32_t FindTable(smart_ptr<TableOrAliasArray> entries, const smart_ptr<I_Table>& table)
{
    const uint32_t count = entries ? entries->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = entries->get_ItemAt(i);
        // Compares objects, not names, so an alias plays no part; with one table listed twice, the
        // first position is given. A null table matches nothing.
        if (entry && table && static_cast<I_Table*>(entry->get_Table().get()) == table.get())
            return i;
    }
    return 0;
}

smart_ptr<I_TableEx> FindTableEx(const smart_ptr<TableExArray>& tables, const String& name)
{
    return FindByName(tables, name);
}

smart_ptr<I_Table> FindTable(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Table>>>& tables, const String& name)
{
    return FindByName(tables, name);
}

} // namespace qmx
