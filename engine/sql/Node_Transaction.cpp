/*
 * Prints the two transaction modes as plain numbers beneath a heading.
 */
#include "engine/sql/Node_Transaction.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{
namespace zsql
{

void Node_Transaction::Dump(I_OStream& stream)
{
    print(stream, "Transaction");
    stream.IndentRight();
    print(stream, static_cast<int>(IsolationLevel), "IsolationLevel");
    print(stream, static_cast<int>(AccessMode), "AccessMode");
    // Undoes the IndentRight above; without it, later output would stay shifted.
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
