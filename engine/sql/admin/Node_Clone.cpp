/*
 * Carries a path from the statement to the database's CloneDB. PreprocessSql turns it into
 * mTargetLocation and ExecuteSql passes that on with the data flag, so preparation has to come
 * first or the location would still be null.
 */
#include "engine/sql/admin/Node_Clone.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/admin/Node_Maintenance.h"

namespace qmx
{
namespace zsql
{

Node_Clone::Node_Clone(const String& targetPath, bool withData) : mTargetPath(targetPath), mWithData(withData) {}

void Node_Clone::Dump(I_OStream& stream)
{
    print(stream, "Clone");
    stream.IndentRight();
    try
    {
        if (!mTargetPath.isEmpty())
            print(stream, mTargetPath);
        if (mWithData)
            printIf(stream, 1, "WithData");
    }
    catch (...)
    {
        // Undoes the indentation before rethrowing, so the caller's stream is not left one level
        // deeper.
        stream.IndentLeft();
        throw;
    }
    stream.IndentLeft();
}

void Node_Clone::PreprocessSql(SqlEnvironment&)
{
    // Makes no check of its own on the path.
    mTargetLocation = smart_ptr<I_Location>(CreateDiskLocation(mTargetPath.c_str()));
}

void Node_Clone::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    maintenance::DatabaseOf(environment).CloneDB(mTargetLocation, mWithData);
}

smart_ptr<SqlNode> make_clone(const std::string& targetPath, bool withData)
{
    return smart_ptr<SqlNode>(new Node_Clone(String(targetPath.c_str()), withData));
}

} // namespace zsql
} // namespace qmx
