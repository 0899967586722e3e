// The statements that move link data from one form of link into another, over links
// and fields that exist already: CONVERT RDBLINK (an ObjectPtr field filled from a
// link by key values) and the three forms of COPY LINKS (one link into another, two
// links meeting in one table into one Many/Many link, one link split into two).
// Links and fields are found and checked when the statement is prepared.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{

class ENode_Field_Desc;
class I_Field;
class I_FldObjectPtr;
class I_Link;

namespace zsql
{

// CONVERT RDBLINK table1.key = table2.pointer INTO objectptr_column.
class Node_Convert_RDBLink : public SqlNode
{
public:
    Node_Convert_RDBLink(smart_ptr<ENode_Field_Desc> key, smart_ptr<ENode_Field_Desc> pointer,
                         smart_ptr<ENode_Field_Desc> objectPtr);
    ~Node_Convert_RDBLink() override;

    // The three references resolved; the last must be an ObjectPtr field
    // (xFieldError ERR_FIELD_WRONG_TYPE 0x8050A, its name and its type's name).
    void PreprocessSql(SqlEnvironment& environment) override;
    // The ObjectPtr field filled from the key and pointer fields; the schema-changed
    // query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Convert_RDBLink", then two levels deeper the three references.
    void Dump(I_OStream& stream) override;

    // The field a reference names; a reference that is no plain column (a link path,
    // say) throws xFieldError ERR_FIELD_NOT_FOUND (0x8050B) with its text.
    smart_ptr<I_Field> Field_Preprocess(smart_ptr<ENode_Field_Desc> column, SqlEnvironment& environment);

    const smart_ptr<ENode_Field_Desc> mKeyColumn;
    const smart_ptr<ENode_Field_Desc> mPointerColumn;
    const smart_ptr<ENode_Field_Desc> mObjectPtrColumn;
    smart_ptr<I_Field> mKeyField;
    smart_ptr<I_Field> mPointerField;
    smart_ptr<I_FldObjectPtr> mObjectPtrField;
};

// COPY LINKS FROM source TO target: the work routine by the kinds of the two links.
class Node_Convert_Link : public SqlNode
{
public:
    Node_Convert_Link(const String& source, const String& target);
    ~Node_Convert_Link() override;

    // Both links found (xLinkError ERR_LINK_NOT_FOUND 0x81502, the name), then
    // checked for the copy.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Node_Convert_Link", then the two names.
    void Dump(I_OStream& stream) override;

    const String mSourceName;
    const String mTargetName;
    smart_ptr<I_Link> mSource;
    smart_ptr<I_Link> mTarget;
};

// COPY LINKS FROM source1 AND source2 TO target.
class Node_Concat_Links : public SqlNode
{
public:
    Node_Concat_Links(const String& first, const String& second, const String& target);
    ~Node_Concat_Links() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Node_Concat_Links", then the three names.
    void Dump(I_OStream& stream) override;

    const String mFirstName;
    const String mSecondName;
    const String mTargetName;
    smart_ptr<I_Link> mFirst;
    smart_ptr<I_Link> mSecond;
    smart_ptr<I_Link> mTarget;
};

// COPY LINKS FROM source TO target1 AND target2.
class Node_Split_Link : public SqlNode
{
public:
    Node_Split_Link(const String& source, const String& first, const String& second);
    ~Node_Split_Link() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Node_Split_Link", then the three names.
    void Dump(I_OStream& stream) override;

    const String mSourceName;
    const String mFirstName;
    const String mSecondName;
    smart_ptr<I_Link> mSource;
    smart_ptr<I_Link> mFirst;
    smart_ptr<I_Link> mSecond;
};

// The factories of the administration grammar; names are the statement's UTF-8 text.
smart_ptr<SqlNode> make_convertRDBLink(smart_ptr<ENode_Field_Desc> key, smart_ptr<ENode_Field_Desc> pointer,
                                       smart_ptr<ENode_Field_Desc> objectPtr);
smart_ptr<SqlNode> make_convert_links(const std::string& source, const std::string& target);
smart_ptr<SqlNode> make_concat_links(const std::string& first, const std::string& second, const std::string& target);
smart_ptr<SqlNode> make_split_links(const std::string& source, const std::string& first, const std::string& second);

} // namespace zsql
} // namespace qmx
