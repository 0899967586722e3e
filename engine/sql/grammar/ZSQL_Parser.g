// The LL(2) parser of the SQL dialect. The build appends every parser/*.g file, in
// name order, to this one and generates ZSQL_Parser.{hpp,cpp} from the result, so
// each family of rules keeps a file of its own there.
//
// There is no default error handler and no resynchronisation: a token that no
// alternative admits leaves the entry rule as the runtime's NoViableAltException or
// MismatchedTokenException, and only trial parses (syntactic predicates) catch them.
// Actions that change parser state run only while inputState->guessing is 0.

header "post_include_hpp"
{
#include <cstdint>

#include "engine/sql/grammar/RecognitionErrorReport.h"

namespace qmx
{
class I_OStream;
}
}

header "post_include_cpp"
{
#include "base/values/TypeCodes.h"
}

options
{
    language = "Cpp";
    namespace = "qmx::zsql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class ZSQL_Parser extends Parser;

options
{
    k = 2;
    importVocab = ZSQLDefs;
    exportVocab = ZSQL;
    buildAST = true;
    defaultErrorHandler = false;
}

{
public:
    // Off unless the owner turns it on: a library writes nothing to the host's
    // standard output by itself.
    static inline bool print_error_to_console = false;

    // Where reportError writes; not owned, null for nowhere.
    void put_ErrorLog(qmx::I_OStream* log) { mErrorLog = log; }
    qmx::I_OStream* get_ErrorLog() const { return mErrorLog; }

    void reportError(const antlr::RecognitionException& ex) override
    {
        ReportRecognitionError(ex, mErrorLog, print_error_to_console);
    }

private:
    // The tree of a data type: DATA_TYPE ("DATA_TYPE") over the type-code node, whose
    // node type is the engine type code itself (text "TypeValue").
    antlr::RefAST MakeTypeTree(uint32_t typeCode)
    {
        antlr::RefAST tree = astFactory->create(DATA_TYPE, "DATA_TYPE");
        tree->addChild(astFactory->create(static_cast<int>(typeCode), "TypeValue"));
        return tree;
    }

    antlr::RefAST MakeTypeTree(uint32_t typeCode, int parameterType, const std::string& text)
    {
        antlr::RefAST tree = MakeTypeTree(typeCode);
        AddTypeParameter(tree, parameterType, text);
        return tree;
    }

    // Appends a parameter child (MAX_LENGTH, SCALE, PRECISION or ZONE) to a type tree.
    void AddTypeParameter(antlr::RefAST typeTree, int parameterType, const std::string& text)
    {
        typeTree->addChild(astFactory->create(parameterType, text));
    }

    // The same with the text of a number's leaf; nothing when the number was not written.
    void AddTypeParameter(antlr::RefAST typeTree, int parameterType, antlr::RefAST number)
    {
        if (number)
            AddTypeParameter(typeTree, parameterType, number->getText());
    }

    // "?" parameters met so far in the current statement: the statement rule sets it
    // to 0 and the parameter rule numbers each parameter with the increased count.
    int32_t mParameterCount = 0;
    qmx::I_OStream* mErrorLog = nullptr;
}
