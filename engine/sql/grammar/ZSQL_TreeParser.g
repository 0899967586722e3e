// The tree parser of the SQL dialect: walks the trees that ZSQL_Parser builds and
// makes the statement and expression nodes. The build appends every treeparser/*.g
// file, in name order, to this one and generates ZSQL_TreeParser.{hpp,cpp}.
//
// Its vocabulary is the one ZSQL_Parser exports, so both share every number and an
// identical tokenNames table.

header "post_include_hpp"
{
#include <string>

#include "engine/sql/grammar/RecognitionErrorReport.h"

namespace qmx
{
class I_OStream;
}
}

options
{
    language = "Cpp";
    namespace = "qmx::zsql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class ZSQL_TreeParser extends TreeParser;

options
{
    importVocab = ZSQL;
    exportVocab = ZSQL_TreeParser;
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
    // The NEW and OLD aliases of the trigger being walked, lower-cased; empty otherwise.
    // A column qualifier is matched against them with Compare2String.
    std::string mNewAlias;
    std::string mOldAlias;
    qmx::I_OStream* mErrorLog = nullptr;
}
