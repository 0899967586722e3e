// Random small databases and random queries over them, each written twice: as
// the engine's dialect takes it and as SQLite gives the same answer. Where the
// dialect is specified to differ from SQLite, the SQLite text makes up for it:
//   - SUM is never NULL (0 over no value): SQLite's SUM is wrapped in COALESCE;
//   - AVG over no records is 0, over only NULLs NULL: SQLite's AVG is 0 when the
//     set is empty;
//   - text compares, sorts, groups and takes MIN and MAX by the engine's ICU
//     collator, and UPPER and LOWER map case by ICU: every text in SQLite carries
//     the collation "zk" (see Engines.h);
//   - HAVING names result columns by their aliases; an aggregate written in
//     HAVING is refused with 0x42510, which the case then expects;
//   - || binds as tightly as + and -: every operation is written in parentheses;
//   - SUM and AVG of a constant count records whatever DISTINCT says, and AVG of a
//     constant is the constant over no records: they take no constant argument;
//   - names avoid the dialect's keywords (x, date, value, count, key, level...);
//   - LIKE compares characters exactly (a string field's collator holds no two
//     different characters of the texts here equal) and takes the backslash as
//     its escape: SQLite runs with case_sensitive_like and the patterns hold no
//     backslash; LIKE stands in conditions only;
//   - ROUND rounds a half up (ROUND(-2.5) is -2): SQLite's is written with floor;
//     the dialect scales in a wider type, so ROUND takes values exact in binary;
//   - SUBSTR with a start or a count below 1 is the empty text, whatever the text
//     (NULL too): starts and counts are 1 or more;
//   - LOCATE(s, t) is SQLite's instr(t, s);
//   - a text longer than its VARCHAR column is cut to the column's length: an
//     UPDATE or INSERT ... SELECT of a text is cut with substr on SQLite's side;
//   - a SMALLINT column keeps the low 16 bits of the number an UPDATE stores
//     (ids multiplied over many rows reach beyond them): SQLite's is wrapped alike;
//   - CAST AS INTEGER of a real beyond the 32 bits of INTEGER gives the nearest
//     bound: SQLite's is clamped to them;
//   - UPDATE assigns its values in order, and a later value reads what an earlier
//     one set: no value names a field set before it in the same statement;
//   - the engine keeps its foreign keys, SQLite does not: the deletion of a parent
//     with children is refused (0x23502), so only parents without any are
//     deleted, and no key column is changed.
// Beside the two tables, a database has grandchildren (gc, pointing to the
// children by cid without a foreign key) and views; queries also read a WITH's
// table and derived tables joined with the tables, chains of three tables over
// RIGHT and FULL JOINs, and blocks without FROM. Where these differ:
//   - a WITH holds one table, its column list written, and stands before the
//     statement only (never in a subquery);
//   - a block without FROM is one row, and an aggregate there reads that row: an
//     aggregate of a constant is the same in both engines then, DISTINCT or not;
//     ORDER BY and LIMIT leave the row as it is, so such a block has no LIMIT;
//   - an aggregate over a join that reads no table or two is refused (0xA000), and
//     so is a view over such a query when it is made: a nested query's aggregates
//     over a join read one table each;
//   - GROUP BY of one column twice is refused (0x57502): a nested query's grouping
//     columns are different ones.
// These newer forms (kNewerForms) draw from a random stream of their own, and a
// query of the older forms is drawn even where a newer one takes its place: the
// older forms' queries of a seed do not depend on the newer ones, and leaving out
// every newer form gives the run of the older forms alone exactly.
// Features can be left out by name while a fault is chased (never in the run that
// the test suite makes).
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/sqldiff/DiffCase.h"

namespace zk_sqldiff
{

enum class Kind
{
    kInteger,
    kReal,
    kText
};

struct Column
{
    std::string name;
    Kind kind;
    // The integer columns' SQL type where it is not 32 or 64 bits wide anyway:
    // "SMALLINT" keeps the low 16 bits of what is stored.
    std::string type = std::string();
    // The table whose ids the column holds ("pt", "ch" or "gc"), empty for other
    // values: a join pairs two columns of one key where it can.
    std::string key = std::string();
};

struct Table
{
    std::string name;
    std::vector<Column> columns;
    // Its text column is NOT NULL.
    bool textRequired = false;
};

// The features a query may use, each by a name for --without: those of the older
// forms, and those of the newer ones (leaving out all of these leaves out the
// grandchildren's table and the views too).
extern const char* const kFeatures[];
extern const char* const kNewerForms[];

class QueryGenerator
{
public:
    // The children's table of a database gets up to `childRows` rows (ids drawn
    // from at least 20), the parents' up to 6: a few rows reach every path of the
    // dialect, many reach the ones that span pages of the files and indexes.
    QueryGenerator(uint64_t seed, std::set<std::string> without, int childRows = 9);

    // A new database: the set-up of its tables, indexes and rows, and the changes
    // made to the rows after.
    std::vector<DiffCase::Statement> NewDatabase();
    // A query over the current database: the case's query fields (its set-up is
    // left empty), with the features it used in `used`.
    DiffCase NewQuery(std::set<std::string>& used);

private:
    struct Source
    {
        std::string alias;
        const Table* table;
    };
    struct Expr
    {
        std::string zsql;
        std::string sqlite;
        Kind kind;
        // No column anywhere in it (a subquery that runs once counts as constant).
        bool constant = true;
    };
    struct Scope
    {
        std::vector<Source> sources;
        // Columns that stand bare in the expression (all in a plain query, the
        // grouping columns in a grouped one).
        std::vector<std::pair<std::string, Kind>> bare;
        // Aggregates may appear, over every column of the sources.
        bool aggregates = false;
        bool subqueries = true;
    };

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(mRandom) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    template <class T> const T& OneOf(const std::vector<T>& items) { return items[size_t(Pick(int(items.size())))]; }
    bool Use(const char* feature, double p);
    // An integer half the time, a real or a text else (an integer for a kind left
    // out).
    Kind SomeKind();

    std::string IntegerLiteral();
    std::string RealLiteral();
    std::string TextLiteral();
    // A number beyond the range of an integer column's type.
    std::string WideLiteral();
    // `count` distinct ids of rows, not in order, drawn from at least 20.
    std::vector<int> Ids(int count);
    std::vector<std::string> RowOf(const Table& table, int id, const std::vector<int>& parents);
    // A LIKE pattern made from a text of the rows: a prefix, a suffix, a part, or
    // the text with characters replaced by '_'.
    std::string LikePattern();
    // CREATE INDEX statements over some columns of the two tables.
    std::vector<DiffCase::Statement> Indexes();
    // The grandchildren's table, its rows and indexes, and the views, after the
    // rest of the set-up.
    std::vector<DiffCase::Statement> NewerSetup();
    // An UPDATE or a DELETE over one of the tables, or an INSERT ... SELECT of the
    // children into either.
    DiffCase::Statement Change();
    // A column's new value of the column's kind, never NULL for a NOT NULL column,
    // never longer than the column.
    Expr Assigned(const Table& table, const Column& column, Scope& scope);

    Expr Of(Kind kind, Scope& scope, int depth);
    Expr Integer(Scope& scope, int depth);
    Expr Real(Scope& scope, int depth);
    // A real both engines compute without rounding: a real column or literal, or a
    // sum, difference or product of two of them (never a quotient or an average),
    // or an integer expression. The functions that jump at whole numbers (ROUND,
    // FLOOR, CEIL) take only these, as a last bit of difference would move them.
    Expr ExactReal(Scope& scope, int depth);
    Expr Text(Scope& scope, int depth);
    Expr Condition(Scope& scope, int depth);
    // A condition of WHERE: never a constant one (the dialect drops a WHERE that
    // folds to a constant, whatever its value).
    Expr Filter(Scope& scope, int depth);
    Expr Aggregate(Kind kind, Scope& scope, int depth);
    bool BareColumn(Kind kind, Scope& scope, Expr& out);
    Expr AnyColumn(Kind kind, const Scope& scope);
    Expr Subquery(Kind kind, Scope& scope);

    // FROM: its text for both engines and the sources it brings into scope.
    struct From
    {
        std::string zsql;
        std::string sqlite;
        std::vector<Source> sources;
        // A condition that WHERE must hold (a join written as a FROM list, a test
        // of one side of an outer join), for each engine.
        std::string zWhere = std::string();
        std::string sWhere = std::string();
        // The WITH that the statement begins with, for each engine.
        std::string zWith = std::string();
        std::string sWith = std::string();
    };
    From MakeFrom();

    // A query read as a table: a view of the database, the table of a WITH or a
    // derived table.
    struct Nested
    {
        Table table;
        // Its query, each column of the select list with the alias that names it
        // (a WITH names them in its column list instead when `aliased` was false).
        std::string zsql;
        std::string sqlite;
        // The features its query used, which every query that reads it uses.
        std::set<std::string> features;
    };
    // A query over one of the tables or a join of two, perhaps DISTINCT, filtered
    // or grouped, whose columns are named by where they come from (ck is ch.id, cp
    // ch.pid) or e1, e2, ... for expressions; one of them at least is an integer.
    Nested NewNested(const std::string& name, bool aliased);
    // The newer forms' FROM: a view alone or joined with a table, a WITH's table or
    // a derived table alone or joined, or a chain of three tables.
    From NewerFrom();
    // A table joined with `nested` by ON, either first, by JOIN or LEFT JOIN.
    From Joined(const Source& nested, const std::string& zsql, const std::string& sqlite);
    // pt, ch and gc in a chain of JOIN, LEFT, RIGHT and FULL JOIN, with tests of
    // one side in WHERE; with chain-parenthesised a join may stand in parentheses as
    // the right operand of another, and a second ch (cx, whose columns are not read) then joins the last table.
    From Chain();
    // The ON condition of two sources: columns of one key, else of one kind.
    std::string Pairing(const Source& a, const Source& b);
    // A further conjunct of ON over one of the sources (never one over none, which
    // the dialect refuses).
    Expr OnConjunct(const std::vector<Source>& sources);
    // The FROM kinds of the newer forms that are not left out.
    std::vector<const char*> NewerFromKinds() const;

    DiffCase OlderQuery();
    DiffCase NewerQuery();
    DiffCase Plain(const From& f);
    DiffCase Grouped(const From& f);
    DiffCase Totals(const From& f);
    // SELECT of constants, expressions and aggregates of them, without FROM.
    DiffCase NoFrom();
    DiffCase SetOperation();
    // Every column of one table in the order of its ids: what the changes left.
    DiffCase Contents();
    // ORDER BY every column (the rows then have one order), perhaps LIMIT unless
    // `limits` is false.
    void OrderAndLimit(DiffCase& c, size_t columns, bool limits = true);

    // The newer forms draw from mNewerRandom while this lives: it swaps the two.
    class NewerDraws;

    std::mt19937_64 mRandom;
    std::mt19937_64 mNewerRandom;
    std::set<std::string> mWithout;
    int mChildRows;
    std::set<std::string>* mUsed = nullptr;
    Table mParent;
    Table mChild;
    // A derived table over the child, fixed per database.
    Table mDerived;
    Table mGrandchild;
    // The children's ids as inserted, which the grandchildren point to.
    std::vector<int> mChildIds;
    // The columns Indexes() gave an index, as table.column.
    std::set<std::string> mIndexed;
    std::vector<Nested> mViews;
    // The WITH's or derived table of the current query.
    Nested mNested;
    // The features the current database's set-up used (indexes, changes).
    std::set<std::string> mDatabaseUsed;
    // Above every id of the database's rows (an INSERT ... SELECT doubles it).
    int mNextId = 0;
};

} // namespace zk_sqldiff
