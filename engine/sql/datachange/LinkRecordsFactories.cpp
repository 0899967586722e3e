/*
 * Builds the node for a statement that links or unlinks records. Both public factories hand their
 * arguments on unchanged to one helper and differ only in its last flag, true to link and false to
 * unlink, so the two statements share a node class and one constructor call. A new argument
 * therefore has to be threaded through all three functions.
 */
#include "engine/sql/datachange/LinkRecordsFactories.h"

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/datachange/Node_LinkRecords.h"

namespace qmx
{
namespace zsql
{

namespace
{

smart_ptr<Node_LinkRecords> MakeLinkStatement(const smart_ptr<Node_Link_ListOfRecords>& firstRecords,
                                              const std::string& firstTable,
                                              const smart_ptr<Node_Link_ListOfRecords>& secondRecords,
                                              const std::string& secondTable, bool each, const std::string& linkName,
                                              bool link)
{
    // The constructor wants the link name first and each table name before its list, while the
    // parameters put each list before its table. Swapping the first and second pair would still
    // compile, because their types match.
    return smart_ptr<Node_LinkRecords>(new Node_LinkRecords(toString(linkName), toString(firstTable), firstRecords,
                                                            toString(secondTable), secondRecords, each, link));
}

} // namespace

smart_ptr<Node_LinkRecords> make_link_records(const smart_ptr<Node_Link_ListOfRecords>& firstRecords,
                                              const std::string& firstTable,
                                              const smart_ptr<Node_Link_ListOfRecords>& secondRecords,
                                              const std::string& secondTable, bool each, const std::string& linkName)
{
    return MakeLinkStatement(firstRecords, firstTable, secondRecords, secondTable, each, linkName, true);
}

smart_ptr<Node_LinkRecords> make_unlink_records(const smart_ptr<Node_Link_ListOfRecords>& firstRecords,
                                                const std::string& firstTable,
                                                const smart_ptr<Node_Link_ListOfRecords>& secondRecords,
                                                const std::string& secondTable, bool each, const std::string& linkName)
{
    return MakeLinkStatement(firstRecords, firstTable, secondRecords, secondTable, each, linkName, false);
}

} // namespace zsql
} // namespace qmx
