// COPY LINKS: the record pairs of one link copied into a link of another kind
// (Node_Convert_Link), of two links that meet in one table merged into one
// Many/Many link (Node_Concat_Links), or of one link split into two
// (Node_Split_Link). Preparation finds every link by name, in statement order (the
// first missing one throws xLinkError ERR_LINK_NOT_FOUND (0x81502) with its name),
// then runs the conversion's checks; execution copies. The sources never change.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_Link;

namespace zsql
{

class Node_Convert_Link : public SqlNode
{
public:
    Node_Convert_Link(const String& source, const String& target);

    // "Node_Convert_Link", then the two names one level deeper.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // The copy that the target's kind (and for a link on key values, the source's)
    // calls for; a pair of kinds without one copies nothing.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

private:
    String mSourceName;
    String mTargetName;
    smart_ptr<I_Link> mSource;
    smart_ptr<I_Link> mTarget;
};

class Node_Concat_Links : public SqlNode
{
public:
    Node_Concat_Links(const String& first, const String& second, const String& target);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

private:
    String mFirstName;
    String mSecondName;
    String mTargetName;
    smart_ptr<I_Link> mFirst;
    smart_ptr<I_Link> mSecond;
    smart_ptr<I_Link> mTarget;
};

class Node_Split_Link : public SqlNode
{
public:
    Node_Split_Link(const String& source, const String& first, const String& second);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

private:
    String mSourceName;
    String mFirstName;
    String mSecondName;
    smart_ptr<I_Link> mSource;
    smart_ptr<I_Link> mFirst;
    smart_ptr<I_Link> mSecond;
};

// The names are UTF-8 text, in statement order.
smart_ptr<SqlNode> make_convert_links(const std::string& source, const std::string& target);
smart_ptr<SqlNode> make_concat_links(const std::string& first, const std::string& second, const std::string& target);
smart_ptr<SqlNode> make_split_links(const std::string& source, const std::string& first, const std::string& second);

} // namespace zsql
} // namespace qmx
