// qmx::zsql::Node_Clone: CLONE DATABASE [DATA | STRUCTURE] TO 'path'. A new database
// at the path with the statement's database's schema and, unless STRUCTURE is said,
// its records. The path is the statement's text, used as a file path only: it is
// never handed to a shell or expanded. A path where a database exists already is
// refused by the clone, which then changes nothing there.
#pragma once

#include <string>

#include "base/io/I_Location.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Clone : public SqlNode
{
public:
    Node_Clone(const String& targetPath, bool withData);

    // "Clone", then the path and "WithData = 1" one level deeper.
    void Dump(I_OStream& stream) override;
    // The target location: a disk location made from the path.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The database's CloneDB to the target location with the with-data flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const String& get_TargetPath() const { return mTargetPath; }
    bool get_WithData() const { return mWithData; }
    const smart_ptr<I_Location>& get_TargetLocation() const { return mTargetLocation; }

private:
    String mTargetPath;
    bool mWithData;
    smart_ptr<I_Location> mTargetLocation;
};

// The path is 8-bit text; `withData` false for STRUCTURE.
smart_ptr<SqlNode> make_clone(const std::string& targetPath, bool withData);

} // namespace zsql
} // namespace qmx
