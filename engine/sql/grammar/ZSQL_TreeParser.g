// The tree parser of the SQL dialect: walks the trees that ZSQL_Parser builds and
// makes the statement and expression nodes. The build appends every treeparser/*.g
// file, in name order, to this one and generates ZSQL_TreeParser.{hpp,cpp}.
//
// Its vocabulary is the one ZSQL_Parser exports, so both share every number and an
// identical tokenNames table.

header "post_include_hpp"
{
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/sql/query/PredicateCodes.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/query/QueryFactories.h"
#include "engine/sql/grammar/RecognitionErrorReport.h"
#include "engine/sql/grammar/SourceSpan.h"
#include "engine/sql/grammar/TokenSet.h"
#include "engine/sql/schema/DropBehavior.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"
#include "engine/sql/schema/Node_TabledDef.h"
#include "engine/expr/ENode_TimeInterval.h"
#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/routines/Node_Trigger.h"
#include "engine/sql/routines/Node_Procedure_Def.h"

namespace qmx
{
class I_DatabaseEx;
class I_OStream;

// Switches on the SQL tree log of the front end and, with it, the routing of the
// tree parser's recognition reports. A host may change it before it creates SQL
// objects; nothing inside the system does.
extern bool gProduceTreeParserLog;

class I_XNode;
class ENode_Field;
class ENode_Func_SearchedCase;
class ENode_Func_SimpleCase;
class ENode_TypeDef;
class ColumnName_List;
class Name_List;
class TableName_List;
class VariableName_List;
class ViewName_List;
class ENode_Const;
class ENode_Field_Desc;

namespace zsql
{
class Node_AlterAction;
class Node_FieldDef;
class Fld_References_Specification;
class Node_QueryExpr;
class SelectList_Elem;
class Node_Insert_Action;
class Node_Link_ListOfRecords;
class Node_Transaction;
class Node_Block;
class Node_EcxeptionWhen;
class Node_If;
class Node_Function_Def;
class Node_Return;
enum ECursor_FetchDirection : int32_t;

// One entry per statement of a text, in text order; null for a statement whose
// family rule built no node.
using StatementArray = ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>;
using StatementArrayPtr = smart_ptr<StatementArray>;
using SqlNodePtr = smart_ptr<SqlNode>;
using ENodePtr = smart_ptr<I_ENode>;
using PredPtr = smart_ptr<ENode_Pred>;
// The elements of a row, the values of an IN list, the terms of a chain.
using ENodeArray = ArrayOfSmartPtrs<ENodePtr>;
using QueryPtr = smart_ptr<Node_QueryExpr>;
// The elements of the select list being built, and its XML output node.
using SelectListPtr = smart_ptr<ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>>;
using XNodePtr = smart_ptr<I_XNode>;
// The link path of a column reference.
using PathNames = ArrayOfClasses<std::string>;
// The field expressions of a column list or of table.column pairs.
using ColumnFieldArray = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;
// The ORDER BY elements of a SELECT statement.
using OrderByArray = Node_Select::OrderByArray;
} // namespace zsql
}
}

header "post_include_cpp"
{
#include "engine/interfaces/I_XNode.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_Like.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/search/predicates/ENode_Pred_RegEx.h"
#include "engine/search/predicates/ENode_Pred_Test.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"
#include "engine/sql/query/PredicateFactory.h"
#include "engine/sql/query/ENode_Const_Bind.h"
#include "engine/sql/query/ENode_QExpr.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/SelectList_Elem.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/grammar/LiteralNumbers.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/expr/functions/ENode_Func_Cast.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/sql/grammar/TypeParameters.h"
#include "engine/expr/ENode_Current.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/References_Clause.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/grammar/ColumnConstraintParts.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/datachange/Node_Delete.h"
#include "engine/sql/datachange/Node_Update.h"
#include "engine/sql/datachange/Node_Insert.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Node_TabledDef_FromSelect.h"
#include "engine/sql/schema/SchemaFactories.h"
#include "engine/sql/datachange/Node_LinkRecords.h"
#include "engine/sql/datachange/LinkRecordsFactories.h"
#include "engine/sql/routines/Node_Print.h"
#include "engine/sql/admin/Node_Diagnose.h"
#include "engine/sql/admin/Node_Maintenance.h"
#include "engine/sql/admin/Node_Backup.h"
#include "engine/sql/admin/Node_Clone.h"
#include "engine/sql/admin/Node_UseDB.h"
#include "engine/sql/datachange/Node_CopyLinks.h"
#include "engine/sql/datachange/Node_Convert_RDBLink.h"
#include "engine/sql/admin/Node_ShowFactories.h"
#include "engine/sql/admin/Node_Show_Statistics.h"
#include "engine/sql/admin/Node_Transaction.h"
#include "engine/sql/query/QueryFormRefusal.h"
#include "engine/sql/events/Node_Event.h"
#include "engine/sql/events/Node_EventSchedule.h"
#include "engine/sql/events/Node_EventsShowDef.h"
#include "engine/exchange/CreateXmlNode.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_EcxeptionWhen.h"
#include "engine/sql/routines/Node_Jumps.h"
#include "engine/sql/routines/Node_If.h"
#include "engine/sql/routines/Node_Loops.h"
#include "engine/sql/routines/Node_RaiseError.h"
#include "engine/sql/grammar/RoutineWalkEnd.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/sql/routines/Node_Function_Def.h"
#include "engine/sql/routines/Node_Return.h"
#include "engine/sql/routines/RoutineFactories.h"
#include "engine/sql/routines/Node_VariableDef.h"
#include "engine/sql/routines/Node_AssignStatementDef.h"
#include "engine/sql/routines/Node_AssignCursorDef.h"
#include "engine/sql/routines/Node_CursorStatements.h"
#include "engine/sql/properties/Node_PropertyFactories.h"
#include "engine/sql/properties/Node_ShowProperty.h"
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
    // Decisions test node types one by one, so the generator makes no node-type sets
    // of its own: the class's sets are the seven below, which rules test by name.
    codeGenBitsetTestThreshold = 1000;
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

    // The database whose user-defined functions a call by name may reach; not owned,
    // null for the built-in functions alone.
    void put_Database(qmx::I_DatabaseEx* database) { mDatabase = database; }
    qmx::I_DatabaseEx* get_Database() const { return mDatabase; }

    // The text that the tree was parsed from and the condition spans its parser kept;
    // neither owned, null for none. Each CHECK constraint then keeps its condition's
    // text, which the table stores with it.
    void put_ConditionSource(const std::string* text, const NodeSpans* spans)
    {
        mSourceText = text;
        mConditionSpans = spans;
    }

    // The node-type sets that rules test the current node's type against
    // (TreeParserTokenSets.cpp):
    // the parameter nodes after a data type's type node;
    static const TokenSet _tokenSet_0;
    // the actions of ALTER TABLE;
    static const TokenSet _tokenSet_1;
    // what begins a procedure parameter;
    static const TokenSet _tokenSet_2;
    // the statements of a compound statement;
    static const TokenSet _tokenSet_3;
    // the words of SET TRANSACTION;
    static const TokenSet _tokenSet_4;
    // the value operands of the XML functions;
    static const TokenSet _tokenSet_5;
    // the constants of a values list.
    static const TokenSet _tokenSet_6;

    bool get_InTrigger() const { return mInTrigger; }
    const std::string& get_NewAlias() const { return mNewAlias; }
    const std::string& get_OldAlias() const { return mOldAlias; }
    // The text with A to Z made a to z, every other byte as it is: the form the
    // REFERENCING aliases are kept in.
    static std::string LowerAscii(const std::string& text);

private:
    // The trigger state lives for one statement: a CREATE TRIGGER whose walk threw
    // must not lend its aliases to the statements after it.
    void BeginStatement()
    {
        mInTrigger = false;
        mNewAlias.clear();
        mOldAlias.clear();
    }

    // The integer that a truth value stands for in a value expression: its value for
    // record 0, so TRUE is 1 and FALSE and UNKNOWN are a non-null 0.
    static ENodePtr TruthAsInteger(qmx::I_ENode& truth);

    // A name of a column reference's pointer path, after those before it; the list
    // is made with the first, as most references have no path.
    static void AddPathName(smart_ptr<PathNames>& path, const std::string& name);
    // t.c, t.c->path, or inside a trigger the NEW or OLD form when t is one of its
    // aliases (a qualified reference with a path is never a trigger row). `path` may
    // be none: no path.
    ENodePtr QualifiedColumn(const std::string& qualifier, const std::string& column,
                             const smart_ptr<PathNames>& path) const;

    static ENodePtr MakeOperator(int32_t code, const ENodePtr& operand);
    static ENodePtr MakeOperator(int32_t code, const ENodePtr& left, const ENodePtr& right);

    // One more operand of an AND or OR chain whose first operand is `first`: the
    // list of the operands in written order is made when the second comes, so that
    // a chain of one makes none.
    static void ChainOperand(smart_ptr<ENodeArray>& operands, const PredPtr& first, const PredPtr& operand);
    // The rows compared, or tested and bounded, pair their elements by position:
    // rows of different lengths throw xCardinalitySQLError ERR_CARDINALITY_VIOLATION
    // (0x21000) without parameters.
    static void CheckSameLength(const ENodeArray& left, const ENodeArray& right);
    // The table reference not offered yet (TreeParserQueryRefusals.cpp): throws
    // xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) with "Natural join".
    [[noreturn]] static void RefuseNaturalJoin();
    // The XML value functions (XmlFunctionWalk.cpp): a value appended to the select
    // list being built (nothing without one), and the refusal of a missing value
    // where an expression needs one: xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000)
    // with "XML value function as a value".
    static void AppendSelectElement(const SelectListPtr& selectList, const ENodePtr& value, const std::string& alias);
    static void RequireValue(const ENodePtr& value);
    // The count of an interval (EventSchedules.cpp): the decimal text, at most 65535;
    // a larger one throws xScheduleError ERR_INTERVAL_ERROR (0x65504) with the text.
    static uint16_t IntervalCount(const std::string& text);
    // The unit a word names ("year" ... "second", any letter case); any other word is
    // antlr::NoViableAltException at its node.
    static ETimeIntervalType IntervalUnit(antlr::RefAST word);

protected:
    // True while a CREATE TRIGGER tree is walked: column qualifiers are then matched
    // against the aliases below.
    bool mInTrigger = false;
    // The NEW and OLD aliases of the trigger being walked, lower-cased; empty otherwise.
    // A column qualifier is matched against them with Compare2String.
    std::string mNewAlias;
    std::string mOldAlias;

private:
    // The condition text kept for the CHECK node; empty without a source or a span.
    std::string ConditionTextOf(const antlr::RefAST& check) const
    {
        if (!mSourceText || !mConditionSpans)
            return std::string();
        const auto found = mConditionSpans->find(check.get());
        return found != mConditionSpans->end() ? found->second.Of(*mSourceText) : std::string();
    }

    qmx::I_OStream* mErrorLog = nullptr;
    qmx::I_DatabaseEx* mDatabase = nullptr;
    const std::string* mSourceText = nullptr;
    const NodeSpans* mConditionSpans = nullptr;
}
