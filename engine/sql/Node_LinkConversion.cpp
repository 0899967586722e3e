/*
 * Implements the statements that move link data between links and fields that already exist. Each
 * node keeps the names or column references as written, resolves them in PreprocessSql into the
 * link or field members, and uses those members in ExecuteSql, so preparation has to come first.
 * The three link-copying nodes share one lookup and leave the compatibility checks and the copying
 * to the conversion routines, while the RDB form works on fields and hands the work to the
 * ObjectPtr field itself.
 */
#include "engine/sql/Node_LinkConversion.h"

#include "base/io/I_Stream.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "engine/database/I_DatabaseEx.h"
#include "engine/database/WarningLog.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/I_FieldEx.h"
#include "engine/sql/SqlEnvironment.h"
#include "engine/startup/EngineErrors.h"
#include "engine/startup/LinkConversion.h"
#include "engine/startup/LinkSplit.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrFieldNotFound = 0x8050B;  // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;   // ERR_LINK_NOT_FOUND
constexpr uint16_t kSchemaChanged = 1;

// Finds a link by name or throws, so callers never receive null. Warnings are off just for the
// lookup, and the miss is reported by the exception instead.
smart_ptr<I_Link> FindLink(const SqlEnvironment& environment, const String& name)
{
    I_Database* database = static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database));
    smart_ptr<I_Link> link;
    {
        const WarningsOff quiet;
        link = database->get_Link(name);
    }
    if (!link)
        throw xLinkError(kErrLinkNotFound, name.c_str());
    return link;
}

// Takes pointers to the node's own name members, so no String is copied into the list.
void DumpNames(I_OStream& stream, const char* label, std::initializer_list<const String*> names)
{
    print(stream, label);
    stream.IndentRight();
    for (const String* name : names)
        print(stream, *name);
    stream.IndentLeft();
}
} // namespace

Node_Convert_RDBLink::Node_Convert_RDBLink(smart_ptr<ENode_Field_Desc> key, smart_ptr<ENode_Field_Desc> pointer,
                                           smart_ptr<ENode_Field_Desc> objectPtr)
    : mKeyColumn(key), mPointerColumn(pointer), mObjectPtrColumn(objectPtr)
{
}

Node_Convert_RDBLink::~Node_Convert_RDBLink() = default;

// Resolves the reference through the expression layer and accepts the result only if it is a field
// node that has a field. The dynamic_cast gives null for another node type and for a null result
// alike, so both end in the not-found error, which quotes the reference as the statement wrote it.
smart_ptr<I_Field> Node_Convert_RDBLink::Field_Preprocess(smart_ptr<ENode_Field_Desc> column,
                                                          SqlEnvironment& environment)
{
    const smart_ptr<I_ENode> resolved = column->Preprocess(&environment);
    const ENode_Field* leaf = dynamic_cast<const ENode_Field*>(resolved.get());
    if (!leaf || !leaf->get_Field())
        throw xFieldError(kErrFieldNotFound, toString(column->get_FieldName()).c_str());
    // The field gets its own smart pointer because the resolved node is released on return.
    return smart_ptr<I_Field>(leaf->get_Field());
}

void Node_Convert_RDBLink::PreprocessSql(SqlEnvironment& environment)
{
    mKeyField = Field_Preprocess(mKeyColumn, environment);
    mPointerField = Field_Preprocess(mPointerColumn, environment);
    const smart_ptr<I_Field> target = Field_Preprocess(mObjectPtrColumn, environment);
    // Asking for the interface is the type test: null means the field is not an ObjectPtr field.
    // The message is therefore built from target, which is still a valid plain field.
    mObjectPtrField = smart_ptr<I_FldObjectPtr>(static_cast<I_FldObjectPtr*>(target->QueryInterface(IID_I_FldObjectPtr)));
    if (!mObjectPtrField)
        throw xFieldError(kErrFieldWrongType, target->get_Name().c_str(), target->get_TypeString("en_US").c_str());
}

void Node_Convert_RDBLink::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // Relies on the three fields that PreprocessSql stored. The flag follows the conversion, so it
    // is not set here if the conversion throws.
    mObjectPtrField->ConvertFromRDB(mKeyField, mPointerField);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Convert_RDBLink::Dump(I_OStream& stream)
{
    print(stream, "Convert_RDBLink");
    stream.IndentRight();
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mKeyColumn.get()));
    print(stream, smart_ptr<I_Node>(mPointerColumn.get()));
    print(stream, smart_ptr<I_Node>(mObjectPtrColumn.get()));
    // Two steps back, matching the two steps in above.
    stream.IndentLeft();
    stream.IndentLeft();
}

Node_Convert_Link::Node_Convert_Link(const String& source, const String& target)
    : mSourceName(source), mTargetName(target)
{
}

Node_Convert_Link::~Node_Convert_Link() = default;

void Node_Convert_Link::PreprocessSql(SqlEnvironment& environment)
{
    // The source is looked up first, so if both names are unknown the error names the source. The
    // checks need both links and therefore come last.
    mSource = FindLink(environment, mSourceName);
    mTarget = FindLink(environment, mTargetName);
    ConvertLink_Checks(mSource, mTarget);
}

void Node_Convert_Link::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    const ELinkKind source = mSource->get_Kind();
    // The target's kind chooses the routine, and the source's kind matters only for an OnValues
    // target. For example, Binary into OnValues goes through Convert_LinkOnRecIDsData_To_RDB,
    // OnValues into OnValues through Convert_RDBData_To_RDB, and Binary into ObjectPtr straight to
    // the first case. A target kind without a case copies nothing.
    switch (mTarget->get_Kind())
    {
    case kLinkKind_ObjectPtr:
        Convert_LinkData_To_ObjectPtr(mSource, mTarget);
        break;
    case kLinkKind_Binary:
        Convert_LinkData_To_BinaryLink(mSource, mTarget);
        break;
    case kLinkKind_OnValues:
        if (source == kLinkKind_Binary || source == kLinkKind_ObjectPtr)
            Convert_LinkOnRecIDsData_To_RDB(mSource, mTarget);
        else if (source == kLinkKind_OnValues)
            Convert_RDBData_To_RDB(mSource, mTarget);
        break;
    default:
        break;
    }
}

void Node_Convert_Link::Dump(I_OStream& stream)
{
    DumpNames(stream, "Node_Convert_Link", {&mSourceName, &mTargetName});
}

Node_Concat_Links::Node_Concat_Links(const String& first, const String& second, const String& target)
    : mFirstName(first), mSecondName(second), mTargetName(target)
{
}

Node_Concat_Links::~Node_Concat_Links() = default;

void Node_Concat_Links::PreprocessSql(SqlEnvironment& environment)
{
    // Looked up in the order written, so the first unknown name is the one reported; the joint
    // check runs once all three are found.
    mFirst = FindLink(environment, mFirstName);
    mSecond = FindLink(environment, mSecondName);
    mTarget = FindLink(environment, mTargetName);
    ConvertLinks_To_MM_Checks(mFirst, mSecond, mTarget);
}

void Node_Concat_Links::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // The argument order, both sources and then the target, is the same as in the checks.
    Convert_LinksData_To_MM(mFirst, mSecond, mTarget);
}

void Node_Concat_Links::Dump(I_OStream& stream)
{
    DumpNames(stream, "Node_Concat_Links", {&mFirstName, &mSecondName, &mTargetName});
}

Node_Split_Link::Node_Split_Link(const String& source, const String& first, const String& second)
    : mSourceName(source), mFirstName(first), mSecondName(second)
{
}

Node_Split_Link::~Node_Split_Link() = default;

void Node_Split_Link::PreprocessSql(SqlEnvironment& environment)
{
    mSource = FindLink(environment, mSourceName);
    mFirst = FindLink(environment, mFirstName);
    mSecond = FindLink(environment, mSecondName);
    // Here the single source comes first and the two targets follow, the reverse of the concat
    // form.
    ConvertLink_Split_Checks(mSource, mFirst, mSecond);
}

void Node_Split_Link::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    Convert_LinksData_Split_From_SingleLink(mSource, mFirst, mSecond);
}

void Node_Split_Link::Dump(I_OStream& stream)
{
    DumpNames(stream, "Node_Split_Link", {&mSourceName, &mFirstName, &mSecondName});
}

smart_ptr<SqlNode> make_convertRDBLink(smart_ptr<ENode_Field_Desc> key, smart_ptr<ENode_Field_Desc> pointer,
                                       smart_ptr<ENode_Field_Desc> objectPtr)
{
    return smart_ptr<SqlNode>(new Node_Convert_RDBLink(key, pointer, objectPtr));
}

// Converts the names to String and looks nothing up, so an unknown link is reported when the
// statement is prepared, not when its node is built. The two factories below work the same way.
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
