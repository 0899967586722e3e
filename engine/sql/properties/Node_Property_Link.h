// SET PROPERTY and GET PROPERTY OF LINK name: the description of a link of the
// statement's database, read only through SQL, and its custom properties. Links take
// no localizable or encryptable properties: SET makes such names custom properties.
// A link of no such name is refused at preparation with xLinkError
// ERR_LINK_NOT_FOUND (0x81502) and the name, before the counts are compared.
//
// Own ids: 15 ID, 27 Size, 36 PropertyCount, 42 Kind, 44 Keys, 45 Ptrs, 46 LeftType,
// 47 RightType, 48 BranchCount, 49 OnDelete, 50 OnUpdate, 51 Owner,
// 52 LinkedTables. SET refuses every one of them with xZSQL_Semantic
// ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment"; GET refuses Keys and Ptrs of a link
// that is neither on values nor an object pointer, and LeftType and RightType of one
// without two sides, with xLinkError ERR_LINK_RESTRICT_VIOLATION (0x81521) and the
// link's name.
#pragma once

#include "base/text/String.h"
#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{

class I_Link;
class I_Link2;

namespace zsql
{

class Node_SetProperty_Link : public Node_SetProperty
{
public:
    explicit Node_SetProperty_Link(const String& name);
    ~Node_SetProperty_Link() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Link" and the name.
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }

private:
    const String mName;
    smart_ptr<I_Link> mLink;
};

class Node_GetProperty_Link : public Node_GetProperty
{
public:
    explicit Node_GetProperty_Link(const String& name);
    ~Node_GetProperty_Link() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }
    // A link on values (a foreign key) or an object-pointer link.
    bool IsLink_ObjectPtr_Or_RDB() const;

protected:
    smart_ptr<ENode> GetOwnProperty(int id) override;

private:
    const String mName;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_Link2> mLink2;
};

// SHOW PROPERTIES OF LINK name: the read-only rows that fit the link's kind, then
// the custom-property rows only.
class Node_ShowProperty_Link : public Node_ShowProperty
{
public:
    explicit Node_ShowProperty_Link(const String& name);
    ~Node_ShowProperty_Link() override;

    // "Show_Property_Link" and, one step deeper, the name.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;

private:
    const String mName;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_Link2> mLink2;
};

// The key and the pointer fields of a link as texts: a link on values gives the
// names of its key and of its pointer fields, each followed by one blank; an
// object-pointer link "RecID" and the name of its own field; any other link two empty
// texts and false.
bool LinkKeysPtrs2String(I_Link& link, String& keys, String& pointers);
// The names of the link's tables, each followed by one blank.
String LinkTables2String(I_Link& link);

} // namespace zsql
} // namespace qmx
