// The factories of the tree walk for LINK and UNLINK of records. Like the other
// statement factories they check nothing and look nothing up: the node resolves its
// tables, link and records when it is prepared and run.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"

namespace qmx
{
namespace zsql
{

class Node_LinkRecords;
class Node_Link_ListOfRecords;

// The statement that links the records of the first list, in the first table, with
// those of the second list, in the second; `linkName` empty when USING is absent.
smart_ptr<Node_LinkRecords> make_link_records(const smart_ptr<Node_Link_ListOfRecords>& firstRecords,
                                              const std::string& firstTable,
                                              const smart_ptr<Node_Link_ListOfRecords>& secondRecords,
                                              const std::string& secondTable, bool each, const std::string& linkName);
// The same statement unlinking them.
smart_ptr<Node_LinkRecords> make_unlink_records(const smart_ptr<Node_Link_ListOfRecords>& firstRecords,
                                                const std::string& firstTable,
                                                const smart_ptr<Node_Link_ListOfRecords>& secondRecords,
                                                const std::string& secondTable, bool each, const std::string& linkName);

} // namespace zsql
} // namespace qmx
