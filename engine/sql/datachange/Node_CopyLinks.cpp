/*
 * Implements the three statements that copy record pairs between links. Each node starts with
 * names only; PreprocessSql replaces them with link objects and runs the checks for that
 * conversion, and ExecuteSql passes the stored links to the conversion functions. Execution
 * neither looks up a name nor repeats a check, so it depends on a completed preparation. Dump uses
 * the names and therefore works before the links are found.
 */
#include "engine/sql/datachange/Node_CopyLinks.h"

#include <initializer_list>

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/links/LinkConversion.h"
#include "engine/schema/links/LinkSplit.h"
#include "engine/sql/admin/Node_Maintenance.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrLinkNotFound = 0x81502; // ERR_LINK_NOT_FOUND

constexpr ELinkKind kKindObjectPtr = kLinkKind_ObjectPtr;
constexpr ELinkKind kKindBinary = kLinkKind_Binary;
constexpr ELinkKind kKindOnValues = kLinkKind_OnValues;

smart_ptr<I_Link> FindLink(SqlEnvironment& environment, const String& name)
{
    // A missing link becomes an exception here, so callers can store the result and use it without
    // a null test.
    smart_ptr<I_Link> link = maintenance::DatabaseOf(environment).get_Link(name);
    if (!link)
        throw xLinkError(kErrLinkNotFound, name.c_str());
    return link;
}

// Shared by the three Dump methods. The names are passed as pointers to the node's members, which
// avoids copying the strings; the list is used only during the call.
void DumpNames(I_OStream& stream, const char* title, std::initializer_list<const String*> names)
{
    print(stream, title);
    stream.IndentRight();
    for (const String* name : names)
        print(stream, *name);
    stream.IndentLeft();
}

} // namespace

Node_Convert_Link::Node_Convert_Link(const String& source, const String& target)
    : mSourceName(source), mTargetName(target)
{
}

void Node_Convert_Link::Dump(I_OStream& stream) { DumpNames(stream, "Node_Convert_Link", {&mSourceName, &mTargetName}); }

void Node_Convert_Link::PreprocessSql(SqlEnvironment& environment)
{
    mSource = FindLink(environment, mSourceName);
    mTarget = FindLink(environment, mTargetName);
    // The checks need both link objects, so they come after both lookups. If they throw, the
    // statement fails in preparation, before data is copied.
    ConvertLink_Checks(mSource, mTarget);
}

void Node_Convert_Link::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    const ELinkKind target = mTarget->get_Kind();
    const ELinkKind source = mSource->get_Kind();
    // The target's kind decides first. For ObjectPtr and Binary targets the source's kind is not
    // examined here; for an OnValues target it picks the routine. A Binary source with an OnValues
    // target, for example, fails the first two tests and reaches Convert_LinkOnRecIDsData_To_RDB,
    // while two OnValues links reach Convert_RDBData_To_RDB.
    if (target == kKindObjectPtr)
        Convert_LinkData_To_ObjectPtr(mSource, mTarget);
    else if (target == kKindBinary)
        Convert_LinkData_To_BinaryLink(mSource, mTarget);
    else if (target == kKindOnValues && (source == kKindBinary || source == kKindObjectPtr))
        Convert_LinkOnRecIDsData_To_RDB(mSource, mTarget);
    else if (target == kKindOnValues && source == kKindOnValues)
        Convert_RDBData_To_RDB(mSource, mTarget);
}

Node_Concat_Links::Node_Concat_Links(const String& first, const String& second, const String& target)
    : mFirstName(first), mSecondName(second), mTargetName(target)
{
}

void Node_Concat_Links::Dump(I_OStream& stream)
{
    DumpNames(stream, "Node_Concat_Links", {&mFirstName, &mSecondName, &mTargetName});
}

void Node_Concat_Links::PreprocessSql(SqlEnvironment& environment)
{
    mFirst = FindLink(environment, mFirstName);
    mSecond = FindLink(environment, mSecondName);
    mTarget = FindLink(environment, mTargetName);
    // The order of arguments carries the roles: the two sources, then the target. ExecuteSql uses
    // the same order.
    ConvertLinks_To_MM_Checks(mFirst, mSecond, mTarget);
}

void Node_Concat_Links::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    Convert_LinksData_To_MM(mFirst, mSecond, mTarget);
}

Node_Split_Link::Node_Split_Link(const String& source, const String& first, const String& second)
    : mSourceName(source), mFirstName(first), mSecondName(second)
{
}

void Node_Split_Link::Dump(I_OStream& stream)
{
    DumpNames(stream, "Node_Split_Link", {&mSourceName, &mFirstName, &mSecondName});
}

void Node_Split_Link::PreprocessSql(SqlEnvironment& environment)
{
    mSource = FindLink(environment, mSourceName);
    mFirst = FindLink(environment, mFirstName);
    mSecond = FindLink(environment, mSecondName);
    // Here the single source comes first and the two targets follow, the reverse of the layout in
    // Node_Concat_Links.
    ConvertLink_Split_Checks(mSource, mFirst, mSecond);
}

void Node_Split_Link::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    Convert_LinksData_Split_From_SingleLink(mSource, mFirst, mSecond);
}

smart_ptr<SqlNode> make_convert_links(const std::string& source, const std::string& target)
{
    return smart_ptr<SqlNode>(new Node_Convert_Link(toString(source), toString(target)));
}

smart_ptr<SqlNode> make_concat_links(const std::string& first, const std::string& second, const std::string& target)
{
    return smart_ptr<SqlNode>(new Node_Concat_Links(toString(first), toString(second), toString(target)));
}

smart_ptr<SqlNode> make_split_links(const std::string& source, const std::string& first, const std::string& second)
{
    return smart_ptr<SqlNode>(new Node_Split_Link(toString(source), toString(first), toString(second)));
}

} // namespace zsql
} // namespace qmx
