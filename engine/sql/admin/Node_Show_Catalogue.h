// The stored procedures and triggers of a database as its schema catalogue holds
// them: the items of kind 9 ("Procedure") and 14 ("Trigger") under the database's
// item, in item order, which is the order of their creation. Texts of more than 503
// characters lie in an item's long-text column; the readers take the short value
// first and the long text when the short one is empty.
//
// Procedure items read: 111 "Name", 113 "ProcText". Trigger items read: 134
// "IsEnable", 135 "IsForEachRow", 136 "Name", 137 "TriggeredTime", 138
// "TriggeredEvents", 139 "TriggeringObjectType" (1 table, 2 view), 140
// "TriggeringObject" (the table's or view's ID), 141 "TriggerText".
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"

namespace qmx
{

class I_DatabaseEx;

namespace zsql
{

struct StoredProcedureItem
{
    String name;
    String text;
};

struct TriggerItem
{
    String name;
    String text;
    bool enabled = false;
    bool forEachRow = false;
    uint32_t time = 0;
    uint32_t events = 0;
    uint32_t objectType = 0;
    int32_t objectId = 0;
};

// Empty for a database without a catalogue or whose catalogue is closed.
std::vector<StoredProcedureItem> ReadStoredProcedures(I_DatabaseEx& database);
std::vector<TriggerItem> ReadTriggers(I_DatabaseEx& database);

} // namespace zsql
} // namespace qmx
