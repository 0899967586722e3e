/*
 * Draws random databases, changes and queries, and writes each as a pair of texts: one in the
 * engine's dialect, one for SQLite, meant to give the same answer. NewDatabase comes first, since
 * it sets the tables, ids and views that the queries of NewQuery name. Expressions grow
 * recursively, each an Expr that carries both texts, a kind and a constant flag, from the columns
 * its Scope offers. Use decides whether a form may appear and notes it in the set mUsed points to.
 * A second random stream serves the newer forms, so that they leave the draws of the older ones
 * alone.
 */
#include "tests/sqldiff/QueryGenerator.h"

#include <algorithm>
#include <numeric>

namespace zk_sqldiff
{

// These are the same strings that Use and the tests of mWithout take. A name spelt differently in
// the two places still compiles, but switching off the listed name would then leave the form in
// play. The null pointer ends the list, so a new name goes before it.
const char* const kFeatures[] = {"join",         "left-join",    "derived",         "distinct", "group",
                                 "having",       "totals",       "union",           "order",    "limit",
                                 "case",         "cast",         "subquery",        "in",       "text",
                                 "real",         "division",     "constant-column", "index",    "change",
                                 "contents",     "like",         "text-function",   "round",    "order-keys",
                                 "join-columns", "wide-integer", "number-function", nullptr};

// What each newer feature brings:
//   view               a view of the database read alone (each database has one to three);
//   view-joined        a view joined with a table by ON, by JOIN or LEFT JOIN;
//   grouped-view       GROUP BY over a view, alone or joined;
//   cte, cte-joined    the table of a WITH, alone or joined with a table;
//   derived-joined     a derived table joined with a table;
//   nested-join, nested-distinct, nested-where, nested-group
//                      the query of a view, a WITH or a derived table reads a join (or
//                      a LEFT JOIN, with left-join), is DISTINCT, has a WHERE, groups;
//   chain, right-join, full-join, chain-parenthesised
//                      three tables in a chain of joins, with RIGHT and FULL JOINs; a
//                      join in parentheses as the right operand of another, with a
//                      second ch under an alias when both operands are joins;
//   no-from, no-from-aggregate
//                      a block without FROM, and aggregates of constants in it.
const char* const kNewerForms[] = {"view",         "view-joined",         "grouped-view", "cte",
                                   "cte-joined",   "derived-joined",      "nested-join",  "nested-distinct",
                                   "nested-where", "nested-group",        "chain",        "right-join",
                                   "full-join",    "chain-parenthesised", "no-from",      "no-from-aggregate",
                                   nullptr};

namespace
{

// The engine's aggregate-in-HAVING refusal.
constexpr uint32_t kAggregateInHaving = 0x42510;

// Each entry is the inside of an SQL literal, not the text itself: a quote is already doubled, so
// o''k stands for o'k, and TextLiteral only adds the outer quotes. Unquoted must undo the doubling
// before a text is cut up. One entry is split into two C++ literals because a \x escape takes
// every hex digit after it, and the d that follows \x96 would be one. All entries fit the 12
// characters of the text columns.
const std::vector<std::string> kTexts = {"",
                                         "al",
                                         "Al",
                                         "bob",
                                         "b",
                                         "cy",
                                         "\xC3\xA9mile",
                                         "ann",
                                         "zz",
                                         "o''k",
                                         "B",
                                         "a b",
                                         "\xC3\x96"
                                         "d\xC3\xB6n",
                                         "\xE6\x97\xA5\xE6\x9C\xAC",
                                         " al",
                                         "bob "};
// Each value is a sum of powers of two and so exact as a double; 0.1 would not be. The decimal
// point matters as well: SQLite reads 3.0 as a real, and 3.0 / 2 is 1.5 where 3 / 2 is 1.
const std::vector<std::string> kReals = {"-10.0", "-1.5", "0.0", "0.25", "2.5", "3.0", "1000.5", "-0.125"};
const std::vector<std::string> kIntegerTypes = {"INTEGER", "BIGINT", "SMALLINT", "MEDIUMINT"};

// SQLite compares every text by the engine's collator (registered as "zk").
std::string Collated(const std::string& sqlite)
{
    // In SQLite a literal or a function's result has no collation of its own and would be compared
    // by its bytes, so the wrapping is repeated around every text that is built. The outer
    // parentheses keep COLLATE bound to this operand wherever the text is put.
    return "(" + sqlite + " COLLATE zk)";
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();)
    {
        // Bytes of the form 10xxxxxx continue a character, so they join the byte before them: C3
        // A9 is taken as one piece of two bytes. Since n starts at 1, the loop moves on even at a
        // stray continuation byte.
        size_t n = 1;
        while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// A text as an SQL literal, its quotes doubled.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char ch : text)
        out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// A literal of kTexts as the text it stands for.
std::string Unquoted(const std::string& literal)
{
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i)
    {
        out += literal[i];
        // The first quote of a pair was just copied, and the second is stepped over: o''k, four
        // characters, becomes o'k.
        if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'')
            ++i;
    }
    return out;
}

// The cells are SQL literals in the order of the table's columns, and there may not be more of
// them than columns. Both sides get the same text, because plain literals need no translation.
DiffCase::Statement InsertOf(const Table& table, const std::vector<std::string>& row)
{
    std::string names;
    std::string values;
    for (size_t i = 0; i < row.size(); ++i)
    {
        names += (i ? ", " : "") + table.columns[i].name;
        values += (i ? ", " : "") + row[i];
    }
    const std::string sql = "INSERT INTO " + table.name + " (" + names + ") VALUES (" + values + ")";
    return {sql, sql};
}

// The name of a nested query's column that is a column of a table: the table's
// first letter, then k for its id, p for the id it points to, else the column's
// first letter (ck is ch.id, cp ch.pid, pn pt.nm). No two columns of the tables
// get one name, and none is a keyword or a column of a table.
std::string OriginName(const std::string& table, const std::string& column)
{
    const std::string last = column == "id" ? "k" : column == "pid" || column == "cid" ? "p" : column.substr(0, 1);
    return table.substr(0, 1) + last;
}

} // namespace

// While an object of this class lives, every draw through mRandom comes from the newer stream; its
// destructor swaps the streams back, also when the scope is left by an exception. Two of them must
// not be nested: the inner one would swap the older stream back in, and the newer forms would then
// use up the older forms' draws.
class QueryGenerator::NewerDraws
{
public:
    explicit NewerDraws(QueryGenerator& generator) : mGenerator(generator)
    {
        std::swap(mGenerator.mRandom, mGenerator.mNewerRandom);
    }
    ~NewerDraws() { std::swap(mGenerator.mRandom, mGenerator.mNewerRandom); }
    // A copy would swap the streams once more when destroyed and leave them exchanged.
    NewerDraws(const NewerDraws&) = delete;
    NewerDraws& operator=(const NewerDraws&) = delete;

private:
    QueryGenerator& mGenerator;
};

// Flipping fixed bits of the seed gives the second stream a seed that differs from the first for
// every seed, so the newer forms do not repeat the older ones' sequence of draws.
QueryGenerator::QueryGenerator(uint64_t seed, std::set<std::string> without, int childRows)
    : mRandom(seed), mNewerRandom(seed ^ 0x9E3779B97F4A7C15ull), mWithout(std::move(without)), mChildRows(childRows)
{
}

// One draw decides: 0 to 2 give an integer, 3 and 4 a real, 5 a text. With "real" off, 3 and 4
// become texts, and with "text" off too they become integers. The number of draws stays one
// whatever is switched off.
Kind QueryGenerator::SomeKind()
{
    const int k = Pick(6);
    return k < 3                              ? Kind::kInteger
           : k < 5 && !mWithout.count("real") ? Kind::kReal
           : !mWithout.count("text")          ? Kind::kText
                                              : Kind::kInteger;
}

// A feature that is off returns before Chance is called, so it takes no draw, and switching one
// off shifts all later draws of that stream. The feature is noted at the moment of the decision,
// so a caller should ask only when it will then write the form. mUsed is null once NewQuery has
// returned, and what is drawn for the next database is then not noted here; NewDatabase notes its
// own features in mDatabaseUsed.
bool QueryGenerator::Use(const char* feature, double p)
{
    if (mWithout.count(feature) || !Chance(p))
        return false;
    if (mUsed)
        mUsed->insert(feature);
    return true;
}

// Gives -3 to 9, a range that covers the small integers RowOf stores, so that comparisons with
// columns are often met.
std::string QueryGenerator::IntegerLiteral()
{
    return std::to_string(Pick(13) - 3);
}

std::string QueryGenerator::RealLiteral()
{
    return OneOf(kReals);
}

std::string QueryGenerator::WideLiteral()
{
    // Beyond SMALLINT, INTEGER or every integer type, their low bits those of a small
    // value (65539 is 3 in 16 bits, 4294967299 in 32), or a fraction beyond them.
    return OneOf(std::vector<std::string>{"65539", "-65533", "4294967299", "-4294967293", "2147483648", "65538.5",
                                          "10000000000.0"});
}

std::string QueryGenerator::TextLiteral()
{
    return "'" + OneOf(kTexts) + "'";
}

// Builds the pattern from one of the stored texts, so that it has a fair chance to match. For
// "bob" with a cut of 2 the forms are bo%, %b, %b%, bob with some characters replaced by _, and
// bo_ or bo%. It works on whole characters, as _ stands for one character and a cut inside a
// multi-byte one would leave broken UTF-8.
std::string QueryGenerator::LikePattern()
{
    std::vector<std::string> chars = Characters(Unquoted(OneOf(kTexts)));
    const size_t n = chars.size();
    const size_t cut = n == 0 ? 0 : size_t(Pick(int(n) + 1));
    std::string pattern;
    switch (Pick(6))
    {
    case 0:
    case 1:
        // A prefix: the search an index can answer.
        chars.resize(cut);
        chars.push_back("%");
        break;
    case 2:
        chars.erase(chars.begin(), chars.begin() + long(cut));
        chars.insert(chars.begin(), "%");
        break;
    case 3:
        // The cut may equal n, one past the last character, hence the remainder. An empty or
        // one-character text stays as it is and makes a pattern without a wildcard.
        if (n > 1)
            chars = {"%", chars[cut % n], "%"};
        break;
    case 4:
        for (std::string& c : chars)
            if (Chance(0.4))
                c = "_";
        break;
    default:
        // With the cut at the end nothing is replaced, and the pattern is the whole text.
        if (cut < n)
            chars[cut] = Chance(0.5) ? "_" : "%";
        break;
    }
    for (const std::string& c : chars)
        pattern += c;
    return Quoted(pattern);
}

// ------------------------------------------------------------------ the database

std::vector<std::string> QueryGenerator::RowOf(const Table& table, int id, const std::vector<int>& parents)
{
    // Gives one literal per column, in table order. Columns with a rule of their own are picked
    // out by name before the kinds are looked at: pid has to be an id of pt or NULL because of the
    // foreign key, so it is NULL when pt is empty, and n is declared NOT NULL and never gets one.
    // A text may be NULL unless the table requires it.
    std::vector<std::string> row;
    for (const Column& c : table.columns)
    {
        if (c.name == "id")
            row.push_back(std::to_string(id));
        else if (c.name == "pid")
            row.push_back(parents.empty() || Chance(0.2) ? "NULL" : std::to_string(OneOf(parents)));
        else if (c.name == "cid")
            // Mostly a child inserted (the changes may have removed it since), else
            // NULL or an id that may be no child's.
            row.push_back(Chance(0.15)                       ? "NULL"
                          : mChildIds.empty() || Chance(0.2) ? std::to_string(1 + Pick(std::max(20, mChildRows)))
                                                             : std::to_string(OneOf(mChildIds)));
        else if (c.name == "n")
            row.push_back(std::to_string(Pick(8) - 2));
        else if (Chance(0.15) && !(c.kind == Kind::kText && table.textRequired))
            row.push_back("NULL");
        else if (c.kind == Kind::kInteger)
            row.push_back(std::to_string(Pick(10) - 3));
        else if (c.kind == Kind::kReal)
            row.push_back(RealLiteral());
        else
            row.push_back(TextLiteral());
    }
    return row;
}

std::vector<int> QueryGenerator::Ids(int count)
{
    // Shuffling 1 to the upper bound and keeping the first ones gives ids that are distinct and in
    // random order, as primary keys need. The count may not exceed the bound: resize would fill
    // the rest with zeros. A count of 0 gives an empty table.
    std::vector<int> all(size_t(std::max(20, mChildRows)));
    std::iota(all.begin(), all.end(), 1);
    std::shuffle(all.begin(), all.end(), mRandom);
    all.resize(size_t(count));
    return all;
}

// Draws a new schema and its rows, and forgets what belonged to the database before: its indexes,
// views, id bound and features. The statements must run in the order returned, since tables come
// before rows, parents before children, and the changes and views after the rows they read.
// Queries drawn later refer to the tables kept in the members here, so they fit only the latest
// database.
std::vector<DiffCase::Statement> QueryGenerator::NewDatabase()
{
    const bool nameRequired = Chance(0.3);
    const bool textRequired = Chance(0.3);
    const std::string g = OneOf(kIntegerTypes);
    const std::string a = OneOf(kIntegerTypes);
    // The last field of a column names the table whose id it holds: pt.id and ch.pid both carry
    // "pt", which is how Pairing and Joined find columns that belong together. The third is the
    // declared type where it varies, and Assigned reads it to treat SMALLINT apart.
    mParent = {"pt",
               {{"id", Kind::kInteger, "", "pt"}, {"g", Kind::kInteger, g}, {"nm", Kind::kText}, {"d", Kind::kReal}},
               nameRequired};
    mChild = {"ch",
              {{"id", Kind::kInteger, "", "ch"},
               {"pid", Kind::kInteger, "", "pt"},
               {"a", Kind::kInteger, a},
               {"n", Kind::kInteger},
               {"t", Kind::kText},
               {"w", Kind::kReal}},
              textRequired};
    // These columns must match, in name and order, the select list that MakeFrom writes for dt.
    // They carry no key, as dt is read alone.
    mDerived = {"dt", {{"id", Kind::kInteger}, {"pid", Kind::kInteger}, {"a", Kind::kInteger}, {"t", Kind::kText}}};

    mDatabaseUsed.clear();
    mIndexed.clear();
    // No id made by Ids is above this number, which lets Change form new ids by adding it to
    // existing ones.
    mNextId = std::max(20, mChildRows);
    std::vector<DiffCase::Statement> setup;
    const auto text = [](bool required, const char* collate)
    { return std::string("VARCHAR(12)") + collate + (required ? " NOT NULL" : ""); };
    // The tables are created once for each side, because only SQLite's text columns name the
    // collation. In both rounds pt comes before ch, whose foreign key refers to it.
    for (const char* collate : {"", " COLLATE zk"})
    {
        const std::string parent =
            "CREATE TABLE pt (id INTEGER PRIMARY KEY, g " + g + ", nm " + text(nameRequired, collate) + ", d DOUBLE)";
        const std::string child = "CREATE TABLE ch (id INTEGER PRIMARY KEY, pid INTEGER, a " + a +
                                  ", n INTEGER NOT NULL, t " + text(textRequired, collate) +
                                  ", w DOUBLE, CONSTRAINT fk FOREIGN KEY (pid) REFERENCES pt(id))";
        if (*collate == '\0')
        {
            setup.push_back({parent, std::string()});
            setup.push_back({child, std::string()});
        }
        else
        {
            setup.push_back({std::string(), parent});
            setup.push_back({std::string(), child});
        }
    }

    // An empty table now and then.
    const std::vector<int> parents = Ids(Chance(0.08) ? 0 : 1 + Pick(6));
    const std::vector<int> children = Ids(Chance(0.08) ? 0 : 1 + Pick(mChildRows));
    // RowOf draws most of the grandchildren's cid values from these ids, so they have to be stored
    // before NewerSetup runs.
    mChildIds = children;
    const auto insert = [&setup](const Table& table, const std::vector<std::string>& row)
    { setup.push_back(InsertOf(table, row)); };
    // Indexes made before the rows are kept up by each insert; made after, they are
    // built from the rows.
    std::vector<DiffCase::Statement> indexes;
    if (!mWithout.count("index") && Chance(0.5))
    {
        indexes = Indexes();
        mDatabaseUsed.insert("index");
    }
    const bool indexesFirst = Chance(0.5);
    if (indexesFirst)
        setup.insert(setup.end(), indexes.begin(), indexes.end());
    // Parents go in first: a child's pid must name a row that is already there.
    for (int id : parents)
        insert(mParent, RowOf(mParent, id, parents));
    for (int id : children)
        insert(mChild, RowOf(mChild, id, parents));
    if (!indexesFirst)
        setup.insert(setup.end(), indexes.begin(), indexes.end());
    if (!mWithout.count("change") && Chance(0.4))
    {
        // This note also opens the way for OlderQuery to draw Contents, which reads a changed
        // table back.
        mDatabaseUsed.insert("change");
        for (int i = 0, n = 1 + Pick(3); i < n; ++i)
            setup.push_back(Change());
    }
    mViews.clear();
    // The newer tables and views come last and from the other stream, so the statements before
    // them are the same whether or not the newer forms are on. With all of them switched off
    // nothing is added.
    if (!NewerFromKinds().empty() || !mWithout.count("no-from"))
    {
        const NewerDraws newer(*this);
        const std::vector<DiffCase::Statement> more = NewerSetup();
        setup.insert(setup.end(), more.begin(), more.end());
    }
    return setup;
}

std::vector<DiffCase::Statement> QueryGenerator::Indexes()
{
    // One field each (an index of several is not a feature of the dialect); the
    // foreign key's field has its index already.
    std::vector<std::pair<const Table*, std::string>> columns;
    // Seven columns remain, g, nm and d of pt and a, n, t and w of ch, so the one to four indexes
    // below never run out of them. The shuffle keeps two indexes from falling on one column.
    for (const Table* t : {&mParent, &mChild})
        for (const Column& c : t->columns)
            if (c.name != "id" && c.name != "pid")
                columns.push_back({t, c.name});
    std::shuffle(columns.begin(), columns.end(), mRandom);
    std::vector<DiffCase::Statement> out;
    for (size_t i = 0, n = size_t(1 + Pick(4)); i < n; ++i)
    {
        const std::string sql = "CREATE INDEX ix" + std::to_string(i + 1) + " ON " + columns[i].first->name + " (" +
                                columns[i].second + ")";
        out.push_back({sql, sql});
        // NewerSetup skips the columns noted here, so that no column is indexed twice.
        mIndexed.insert(columns[i].first->name + "." + columns[i].second);
    }
    return out;
}

// Adds the grandchildren's table with its indexes and rows, then the views. mGrandchild is filled
// before any view is drawn, because NewNested may read it, and the CREATE TABLE must name the same
// columns with the same types as that member.
std::vector<DiffCase::Statement> QueryGenerator::NewerSetup()
{
    // No foreign key: the changes delete children that grandchildren point to, and
    // a join of gc follows no link of its own.
    const bool textRequired = Chance(0.3);
    const std::string q = OneOf(kIntegerTypes);
    mGrandchild = {"gc",
                   {{"id", Kind::kInteger, "", "gc"},
                    {"cid", Kind::kInteger, "", "ch"},
                    {"q", Kind::kInteger, q},
                    {"u", Kind::kText}},
                   textRequired};
    const std::string table = "CREATE TABLE gc (id INTEGER PRIMARY KEY, cid INTEGER, q " + q + ", u VARCHAR(12)";
    const std::string required = textRequired ? " NOT NULL)" : ")";
    std::vector<DiffCase::Statement> setup = {{table + required, table + " COLLATE zk" + required}};

    // Indexes over the grandchildren's columns, above all the one that joins them,
    // and over columns of the other tables that have none yet.
    std::vector<DiffCase::Statement> indexes;
    if (Use("index", 0.5))
    {
        std::vector<std::pair<const Table*, std::string>> columns;
        for (const Table* t : {&mParent, &mChild, &mGrandchild})
            for (const Column& c : t->columns)
                if (c.name != "id" && c.name != "pid" && c.name != "cid" && !mIndexed.count(t->name + "." + c.name))
                    columns.push_back({t, c.name});
        std::shuffle(columns.begin(), columns.end(), mRandom);
        // gc.cid was left out of the candidates and is put in front after the shuffle, so when it
        // is drawn it is sure to be among the indexes made, even if there is just one.
        if (Chance(0.6))
            columns.insert(columns.begin(), {&mGrandchild, "cid"});
        for (size_t i = 0, n = std::min(columns.size(), size_t(1 + Pick(3))); i < n; ++i)
        {
            // The prefix ixn keeps these names apart from ix1 to ix4 of Indexes.
            const std::string sql = "CREATE INDEX ixn" + std::to_string(i + 1) + " ON " + columns[i].first->name +
                                    " (" + columns[i].second + ")";
            indexes.push_back({sql, sql});
        }
        mDatabaseUsed.insert("index");
    }
    const bool indexesFirst = Chance(0.5);
    if (indexesFirst)
        setup.insert(setup.end(), indexes.begin(), indexes.end());
    for (int id : Ids(Chance(0.08) ? 0 : 1 + Pick(mChildRows)))
        setup.push_back(InsertOf(mGrandchild, RowOf(mGrandchild, id, {})));
    if (!indexesFirst)
        setup.insert(setup.end(), indexes.begin(), indexes.end());

    // The views are va, vb and vc. A CREATE VIEW is written without a column list here, so
    // NewNested is told to name each column by AS. mViews grows only in this loop, before any
    // query is drawn; the queries point into it, and a later push_back could move its elements
    // away.
    if (!mWithout.count("view"))
        for (int i = 0, n = 1 + Pick(3); i < n; ++i)
        {
            mViews.push_back(NewNested(std::string("v") + char('a' + i), true));
            setup.push_back({"CREATE VIEW " + mViews.back().table.name + " AS " + mViews.back().zsql,
                             "CREATE VIEW " + mViews.back().table.name + " AS " + mViews.back().sqlite});
        }
    return setup;
}

// Writes a value for one column of an UPDATE or an INSERT, with SQLite's text corrected to what
// the column would store. SQLite does not hold a column to its declared size. For a SMALLINT the
// wrapping is spelt out: 70000 + 32768 is 102768, its low 16 bits are 37232, and less 32768 that
// gives 4464, which is 70000 - 65536. Likewise 40000 becomes -25536.
QueryGenerator::Expr QueryGenerator::Assigned(const Table& table, const Column& column, Scope& scope)
{
    Expr e = Of(column.kind, scope, Pick(2));
    if (column.kind == Kind::kText)
        e.sqlite = "substr(" + e.sqlite + ", 1, 12)";
    // A SMALLINT keeps the low 16 bits of a product of the ids of many rows; SQLite
    // keeps the number.
    if (column.type == "SMALLINT")
        e.sqlite = "(((" + e.sqlite + ") + 32768) & 65535) - 32768";
    const bool required = column.name == "n" || (column.kind == Kind::kText && table.textRequired);
    if (required)
    {
        // The literal is drawn once and put into both texts, as two draws would make the sides
        // store different values. It replaces a NULL that the NOT NULL column would refuse, and it
        // stands outside the cut and the wrapping, being small enough to need neither.
        const std::string literal = column.kind == Kind::kText ? TextLiteral() : IntegerLiteral();
        e.zsql = "COALESCE(" + e.zsql + ", " + literal + ")";
        e.sqlite = "COALESCE(" + e.sqlite + ", " + literal + ")";
    }
    return e;
}

// Half of the changes are UPDATEs, a quarter DELETEs and a quarter INSERTs that select from ch.
// All keep the foreign key intact: pid is never assigned by an UPDATE, a parent with children is
// not deleted, and a new child copies the pid of an existing one.
DiffCase::Statement QueryGenerator::Change()
{
    const Table& table = Chance(0.6) ? mChild : mParent;
    // The two flags at the end of a Scope allow aggregates and subqueries, in this order. A change
    // uses neither.
    Scope scope{{{table.name, &table}}, {}, false, false};
    for (const Column& c : table.columns)
        scope.bare.push_back({table.name + "." + c.name, c.kind});
    std::vector<const Column*> values;
    for (const Column& c : table.columns)
        if (c.name != "id" && c.name != "pid")
            values.push_back(&c);
    std::shuffle(values.begin(), values.end(), mRandom);
    // Joining with a bare AND works because Condition puts an OR in parentheses of its own.
    // Without a drawn filter the extra test becomes the whole WHERE, so a DELETE of parents never
    // goes without it.
    const auto where = [&](const std::string& more)
    {
        DiffCase::Statement w;
        if (Chance(0.85))
        {
            const Expr f = Filter(scope, 1 + Pick(2));
            w = {" WHERE " + f.zsql, " WHERE " + f.sqlite};
        }
        if (!more.empty())
        {
            w.zsql += (w.zsql.empty() ? " WHERE " : " AND ") + more;
            w.sqlite += (w.sqlite.empty() ? " WHERE " : " AND ") + more;
        }
        return w;
    };
    switch (Pick(4))
    {
    case 0:
    case 1:
    {
        // The dialect assigns the values in their order, and a later value reads
        // the field an earlier one set: a value never names a field set before it.
        std::string zSet;
        std::string sSet;
        Scope unset = scope;
        for (size_t i = 0, n = size_t(1 + Pick(2)); i < n; ++i)
        {
            const Expr e = Assigned(table, *values[i], unset);
            const std::string set = table.name + "." + values[i]->name;
            // The column leaves the scope only after its own value was drawn, so a = a + 1 stays
            // possible. SQLite reads the old record for every value of the SET, so if a is set
            // first, a value for n that named a would differ between the sides.
            unset.bare.erase(std::remove_if(unset.bare.begin(), unset.bare.end(),
                                            [&set](const std::pair<std::string, Kind>& b) { return b.first == set; }),
                             unset.bare.end());
            zSet += (i ? ", " : "") + values[i]->name + " = " + e.zsql;
            sSet += (i ? ", " : "") + values[i]->name + " = " + e.sqlite;
        }
        const DiffCase::Statement w = where("");
        return {"UPDATE " + table.name + " SET " + zSet + w.zsql, "UPDATE " + table.name + " SET " + sSet + w.sqlite};
    }
    case 2:
    {
        // A parent keeps its children: only parents without any are deleted.
        const DiffCase::Statement w =
            where(&table == &mParent ? "NOT EXISTS (SELECT q.id FROM ch AS q WHERE q.pid = pt.id)" : "");
        return {"DELETE FROM " + table.name + w.zsql, "DELETE FROM " + table.name + w.sqlite};
    }
    default:
        break;
    }
    // New children or parents from the children, their ids above every id there
    // is: the children's ids plus a bound of all ids, which then doubles.
    const Table& target = Chance(0.3) ? mParent : mChild;
    // The rows are read from ch whichever table receives them, so the values may name only columns
    // of ch.
    Scope source{{{"ch", &mChild}}, {}, false, false};
    for (const Column& c : mChild.columns)
        source.bare.push_back({"ch." + c.name, c.kind});
    std::string names;
    std::string zValues;
    std::string sValues;
    for (const Column& c : target.columns)
    {
        Expr e;
        // With a bound of 20 the children 1 to 20 give new ids 21 to 40, which neither table holds
        // yet. A new child always copies its pid, as a drawn number might name no parent; its
        // other columns are copied half of the time.
        if (c.name == "id")
            e.zsql = e.sqlite = "(ch.id + " + std::to_string(mNextId) + ")";
        else if (&target == &mChild && (c.name == "pid" || Chance(0.5)))
            e.zsql = e.sqlite = "ch." + c.name;
        else
            e = Assigned(target, c, source);
        names += (names.empty() ? "" : ", ") + c.name;
        zValues += (zValues.empty() ? "" : ", ") + e.zsql;
        sValues += (sValues.empty() ? "" : ", ") + e.sqlite;
    }
    // The highest id is now at most twice the old bound: after ids up to 40 the bound is 40, and
    // the next insert gives at most 80. It is doubled for both targets, since one bound serves the
    // ids of both tables.
    mNextId *= 2;
    std::string zWhere;
    std::string sWhere;
    if (Chance(0.7))
    {
        const Expr f = Filter(source, 1);
        zWhere = " WHERE " + f.zsql;
        sWhere = " WHERE " + f.sqlite;
    }
    const std::string into = "INSERT INTO " + target.name + " (" + names + ") SELECT ";
    return {into + zValues + " FROM ch" + zWhere, into + sValues + " FROM ch" + sWhere};
}

// ------------------------------------------------------------------ expressions

bool QueryGenerator::BareColumn(Kind kind, Scope& scope, Expr& out)
{
    // Without a column of the kind this returns false and leaves out untouched, and the caller
    // falls back to a literal. The positions are gathered first so that the choice is even among
    // the fitting columns.
    std::vector<size_t> fit;
    for (size_t i = 0; i < scope.bare.size(); ++i)
        if (scope.bare[i].second == kind)
            fit.push_back(i);
    if (fit.empty())
        return false;
    const std::string& name = scope.bare[OneOf(fit)].first;
    out = {name, name, kind, false};
    return true;
}

// Unlike BareColumn, this reads the columns of the sources and not the scope's bare list, so it
// also serves where no bare column is allowed. The result can be an integer although another kind
// was asked for, and a caller that depends on the kind has to look at it. There must be at least
// one source.
QueryGenerator::Expr QueryGenerator::AnyColumn(Kind kind, const Scope& scope)
{
    std::vector<std::string> fit;
    for (const Source& s : scope.sources)
        for (const Column& c : s.table->columns)
            if (c.kind == kind)
                fit.push_back(s.alias + "." + c.name);
    if (fit.empty())
    {
        // The first integer column (every source has one; a table's is its id).
        const Source& first = scope.sources.front();
        const auto integer = std::find_if(first.table->columns.begin(), first.table->columns.end(),
                                          [](const Column& c) { return c.kind == Kind::kInteger; });
        const std::string name = first.alias + "." + integer->name;
        return {name, name, Kind::kInteger, false};
    }
    const std::string name = OneOf(fit);
    return {name, name, kind, false};
}

QueryGenerator::Expr QueryGenerator::Of(Kind kind, Scope& scope, int depth)
{
    switch (kind)
    {
    case Kind::kInteger:
        return Integer(scope, depth);
    case Kind::kReal:
        return Real(scope, depth);
    case Kind::kText:
        break;
    }
    return Text(scope, depth);
}

// Each operand is drawn with a depth one lower, and at depth 0 only a column, a literal or an
// aggregate is left, so the recursion ends. A case whose feature is off or not drawn breaks out of
// the switch and takes such a simple value instead. Real, Text and Condition follow the same plan.
QueryGenerator::Expr QueryGenerator::Integer(Scope& scope, int depth)
{
    Expr e;
    if (scope.aggregates && Chance(0.35))
        return Aggregate(Kind::kInteger, scope, depth);
    if (depth <= 0 || Chance(0.3))
    {
        if (Chance(0.7) && BareColumn(Kind::kInteger, scope, e))
            return e;
        const std::string literal = IntegerLiteral();
        return {literal, literal, Kind::kInteger, true};
    }
    // The operator and its parentheses are the same on both sides, and the result counts as
    // constant only if both operands do.
    const auto binary = [](const Expr& l, const char* op, const Expr& r)
    {
        return Expr{"(" + l.zsql + " " + op + " " + r.zsql + ")", "(" + l.sqlite + " " + op + " " + r.sqlite + ")",
                    Kind::kInteger, l.constant && r.constant};
    };
    switch (Pick(13))
    {
    case 0:
    case 1:
    {
        static const char* const ops[] = {"+", "-", "*"};
        return binary(Integer(scope, depth - 1), ops[Pick(3)], Integer(scope, depth - 1));
    }
    case 2:
        if (Use("division", 0.8))
        {
            const Expr divisor =
                Chance(0.5) ? Expr{std::to_string(OneOf(std::vector<int>{1, 2, 3, -2})), "", Kind::kInteger, true}
                            : Integer(scope, depth - 1);
            // The literal divisors carry just the dialect's text, which is copied here for SQLite.
            // They leave out 0, while the other half of the divisors are free expressions and may
            // be 0, for which SQLite gives NULL.
            Expr d = divisor;
            if (d.sqlite.empty())
                d.sqlite = d.zsql;
            return binary(Integer(scope, depth - 1), Chance(0.7) ? "/" : "%", d);
        }
        break;
    case 3:
        if (Use("case", 0.9))
        {
            const Expr c = Condition(scope, depth - 1);
            const Expr t = Integer(scope, depth - 1);
            const Expr f = Integer(scope, depth - 1);
            return {"CASE WHEN " + c.zsql + " THEN " + t.zsql + " ELSE " + f.zsql + " END",
                    "CASE WHEN " + c.sqlite + " THEN " + t.sqlite + " ELSE " + f.sqlite + " END", Kind::kInteger,
                    c.constant && t.constant && f.constant};
        }
        break;
    case 4:
        if (Use("case", 0.6))
        {
            const Expr v = Integer(scope, depth - 1);
            const std::string w = IntegerLiteral();
            const Expr t = Integer(scope, depth - 1);
            const Expr f = Integer(scope, depth - 1);
            return {"CASE " + v.zsql + " WHEN " + w + " THEN " + t.zsql + " ELSE " + f.zsql + " END",
                    "CASE " + v.sqlite + " WHEN " + w + " THEN " + t.sqlite + " ELSE " + f.sqlite + " END",
                    Kind::kInteger, v.constant && t.constant && f.constant};
        }
        break;
    case 5:
    {
        const Expr l = Integer(scope, depth - 1);
        const Expr r = Integer(scope, depth - 1);
        return {"COALESCE(" + l.zsql + ", " + r.zsql + ")", "COALESCE(" + l.sqlite + ", " + r.sqlite + ")",
                Kind::kInteger, l.constant && r.constant};
    }
    case 6:
    {
        const Expr v = Integer(scope, depth - 1);
        return {"ABS(" + v.zsql + ")", "ABS(" + v.sqlite + ")", Kind::kInteger, v.constant};
    }
    case 7:
        if (Use("cast", 0.5))
        {
            // The dialect's INTEGER is 32 bits wide: a real beyond it (a cube of a real
            // that an UPDATE made large) becomes the nearest bound.
            const Expr v = Real(scope, depth - 1);
            return {"CAST(" + v.zsql + " AS INTEGER)",
                    "max(-2147483648, min(2147483647, CAST(" + v.sqlite + " AS INTEGER)))", Kind::kInteger, v.constant};
        }
        break;
    case 8:
        if (scope.subqueries && Use("subquery", 0.5))
            return Subquery(Kind::kInteger, scope);
        break;
    case 9:
        if (!mWithout.count("text") && Use("text-function", 0.8))
        {
            const Expr v = Text(scope, depth - 1);
            return {"LENGTH(" + v.zsql + ")", "length(" + v.sqlite + ")", Kind::kInteger, v.constant};
        }
        break;
    case 10:
        if (!mWithout.count("text") && Use("text-function", 0.6))
        {
            const Expr v = Text(scope, depth - 1);
            // The arguments change places between the sides: LOCATE takes the part first, instr
            // the text first. Quoted doubles the quote in o', which the bare string would leave
            // open.
            const std::string part = Quoted(OneOf(std::vector<std::string>{"l", "b", "a", " ", "o'", "\xC3\xB6"}));
            return {"LOCATE(" + part + ", " + v.zsql + ")", "instr(" + v.sqlite + ", " + part + ")", Kind::kInteger,
                    v.constant};
        }
        break;
    case 11:
        if (Use("number-function", 0.8))
        {
            const Expr v = Chance(0.5) ? Integer(scope, depth - 1) : Real(scope, depth - 1);
            return {"SIGN(" + v.zsql + ")", "sign(" + v.sqlite + ")", Kind::kInteger, v.constant};
        }
        break;
    case 12:
        if (Use("number-function", 0.8))
        {
            const Expr l = Integer(scope, depth - 1);
            const Expr r = Integer(scope, depth - 1);
            // An example for the second form: SQLite's nullif(3, NULL) is 3, where the dialect has
            // NULL, so the CASE tests the second argument before nullif sees it.
            if (Chance(0.5))
                return {"IFNULL(" + l.zsql + ", " + r.zsql + ")", "ifnull(" + l.sqlite + ", " + r.sqlite + ")",
                        Kind::kInteger, l.constant && r.constant};
            // The dialect's NULLIF is NULL for a NULL second argument too, as every
            // function over a NULL is.
            return {"NULLIF(" + l.zsql + ", " + r.zsql + ")",
                    "CASE WHEN " + r.sqlite + " IS NULL THEN NULL ELSE nullif(" + l.sqlite + ", " + r.sqlite + ") END",
                    Kind::kInteger, l.constant && r.constant};
        }
        break;
    }
    return Integer(scope, 0);
}

// Every result here is a real on both sides, which callers count on when they divide or mix it
// with integers.
QueryGenerator::Expr QueryGenerator::Real(Scope& scope, int depth)
{
    Expr e;
    if (scope.aggregates && Chance(0.35))
        return Aggregate(Kind::kReal, scope, depth);
    if (depth <= 0 || Chance(0.3))
    {
        if (Chance(0.7) && BareColumn(Kind::kReal, scope, e))
            return e;
        const std::string literal = RealLiteral();
        return {literal, literal, Kind::kReal, true};
    }
    switch (Pick(9))
    {
    case 0:
    case 1:
    {
        static const char* const ops[] = {"+", "-", "*", "/"};
        // The left operand is a real, so the arithmetic is real even with an integer on the right:
        // 2.5 / 2 is 1.25. Two integers would divide to a whole number in SQLite, 5 / 2 giving 2.
        const Expr l = Real(scope, depth - 1);
        const Expr r = Chance(0.5) ? Real(scope, depth - 1) : Integer(scope, depth - 1);
        const char* op = ops[Pick(4)];
        return {"(" + l.zsql + " " + op + " " + r.zsql + ")", "(" + l.sqlite + " " + op + " " + r.sqlite + ")",
                Kind::kReal, l.constant && r.constant};
    }
    case 2:
        if (Use("cast", 0.7))
        {
            const Expr v = Integer(scope, depth - 1);
            return {"CAST(" + v.zsql + " AS DOUBLE)", "CAST(" + v.sqlite + " AS REAL)", Kind::kReal, v.constant};
        }
        break;
    case 3:
        if (Use("case", 0.8))
        {
            const Expr c = Condition(scope, depth - 1);
            const Expr t = Real(scope, depth - 1);
            const Expr f = Real(scope, depth - 1);
            return {"CASE WHEN " + c.zsql + " THEN " + t.zsql + " ELSE " + f.zsql + " END",
                    "CASE WHEN " + c.sqlite + " THEN " + t.sqlite + " ELSE " + f.sqlite + " END", Kind::kReal,
                    c.constant && t.constant && f.constant};
        }
        break;
    case 4:
    {
        const Expr l = Real(scope, depth - 1);
        const Expr r = Real(scope, depth - 1);
        return {"COALESCE(" + l.zsql + ", " + r.zsql + ")", "COALESCE(" + l.sqlite + ", " + r.sqlite + ")", Kind::kReal,
                l.constant && r.constant};
    }
    case 5:
        if (Use("round", 0.8))
        {
            // A half rounds up: SQLite's own round takes it away from 0.
            const Expr v = ExactReal(scope, depth);
            // For -2.5 and no places, floor(-2.5 + 0.5) gives -2, where SQLite's round would give
            // -3. For 0.25 and one place, floor(2.5 + 0.5) / 10 gives 0.3. Adding 0.5 also turns
            // an integer argument into a real, so the division by the factor is not a whole-number
            // one. The places may be omitted only when they are 0.
            const int places = Pick(3);
            const std::string factor = places == 0 ? "1" : places == 1 ? "10" : "100";
            return {"ROUND(" + v.zsql + (Chance(0.3) && places == 0 ? "" : ", " + std::to_string(places)) + ")",
                    "(floor(" + v.sqlite + " * " + factor + " + 0.5) / " + factor + ")", Kind::kReal, v.constant};
        }
        break;
    case 6:
        if (Use("number-function", 0.8))
        {
            // The dialect's floor and ceil give a double; SQLite's keep an integer an
            // integer, which the arithmetic around them would then take as one.
            const Expr v = ExactReal(scope, depth);
            const char* name = Chance(0.5) ? "FLOOR" : "CEIL";
            return {std::string(name) + "(" + v.zsql + ")", "CAST(" + std::string(name) + "(" + v.sqlite + ") AS REAL)",
                    Kind::kReal, v.constant};
        }
        break;
    case 7:
        if (Use("number-function", 0.6))
        {
            // The remainder with the sign of the dividend, NULL for a divisor 0.
            const Expr l = Real(scope, depth - 1);
            const Expr r = Chance(0.5) ? Real(scope, depth - 1) : Integer(scope, depth - 1);
            return {"MOD(" + l.zsql + ", " + r.zsql + ")", "mod(" + l.sqlite + ", " + r.sqlite + ")", Kind::kReal,
                    l.constant && r.constant};
        }
        break;
    case 8:
        if (Use("number-function", 0.6))
        {
            const Expr v = Real(scope, depth - 1);
            // NULL for a negative number in both.
            if (Chance(0.5))
                return {"SQRT(" + v.zsql + ")", "sqrt(" + v.sqlite + ")", Kind::kReal, v.constant};
            const std::string power = Chance(0.5) ? "2" : "3";
            return {"POWER(" + v.zsql + ", " + power + ")", "pow(" + v.sqlite + ", " + power + ")", Kind::kReal,
                    v.constant};
        }
        break;
    }
    return Real(scope, 0);
}

// ROUND, FLOOR and CEIL jump at a boundary, where a difference in the last bit of the argument
// would become a whole step. So their argument is kept plain: an integer expression, or a real
// column or literal, at most joined with one more by +, - or *. The divisions and functions that
// Real can draw stay out. The kind returned may be integer, and the callers give their own result
// the kind real.
QueryGenerator::Expr QueryGenerator::ExactReal(Scope& scope, int depth)
{
    const auto plain = [&]
    {
        Expr e;
        if (Chance(0.7) && BareColumn(Kind::kReal, scope, e))
            return e;
        const std::string literal = RealLiteral();
        return Expr{literal, literal, Kind::kReal, true};
    };
    Expr v = Chance(0.3) ? Integer(scope, depth - 1) : plain();
    if (v.kind == Kind::kReal && Chance(0.4))
    {
        const Expr r = plain();
        const char* op = OneOf(std::vector<const char*>{" + ", " - ", " * "});
        v = {"(" + v.zsql + op + r.zsql + ")", "(" + v.sqlite + op + r.sqlite + ")", Kind::kReal,
             v.constant && r.constant};
    }
    return v;
}

QueryGenerator::Expr QueryGenerator::Text(Scope& scope, int depth)
{
    Expr e;
    if (scope.aggregates && Chance(0.3))
        return Aggregate(Kind::kText, scope, depth);
    if (depth <= 0 || Chance(0.35))
    {
        // A column goes without the wrapping, as the tables declare their text columns COLLATE zk
        // for SQLite; a literal has no declaration to lean on.
        if (Chance(0.75) && BareColumn(Kind::kText, scope, e))
            return e;
        const std::string literal = TextLiteral();
        return {literal, Collated(literal), Kind::kText, true};
    }
    // Serves functions that have the same name and argument order on both sides. The text in more
    // holds the further arguments with their leading comma, and they must be literals, since only
    // v decides whether the result is constant.
    const auto call = [](const char* name, const Expr& v, const std::string& more)
    {
        return Expr{std::string(name) + "(" + v.zsql + more + ")",
                    Collated(std::string(name) + "(" + v.sqlite + more + ")"), Kind::kText, v.constant};
    };
    switch (Pick(10))
    {
    case 0:
        return call(Chance(0.5) ? "UPPER" : "LOWER", Text(scope, depth - 1), "");
    case 1:
        return call("REPLACE", Text(scope, depth - 1), ", 'b', 'X'");
    case 2:
    {
        const Expr l = Text(scope, depth - 1);
        const Expr r = Text(scope, depth - 1);
        return {"(" + l.zsql + " || " + r.zsql + ")", Collated("(" + l.sqlite + " || " + r.sqlite + ")"), Kind::kText,
                l.constant && r.constant};
    }
    case 3:
    {
        const Expr v = Text(scope, depth - 1);
        const std::string literal = TextLiteral();
        return {"COALESCE(" + v.zsql + ", " + literal + ")", Collated("COALESCE(" + v.sqlite + ", " + literal + ")"),
                Kind::kText, v.constant};
    }
    case 4:
        if (Use("case", 0.8))
        {
            const Expr c = Condition(scope, depth - 1);
            const Expr t = Text(scope, depth - 1);
            const Expr f = Text(scope, depth - 1);
            return {"CASE WHEN " + c.zsql + " THEN " + t.zsql + " ELSE " + f.zsql + " END",
                    Collated("CASE WHEN " + c.sqlite + " THEN " + t.sqlite + " ELSE " + f.sqlite + " END"), Kind::kText,
                    c.constant && t.constant && f.constant};
        }
        break;
    case 5:
        if (Use("cast", 0.7))
        {
            const Expr v = Integer(scope, depth - 1);
            return {"CAST(" + v.zsql + " AS VARCHAR(12))", Collated("CAST(" + v.sqlite + " AS VARCHAR(12))"),
                    Kind::kText, v.constant};
        }
        break;
    case 6:
        if (Use("text-function", 0.8))
        {
            // Starts and counts from 1 on: below 1 the dialect gives the empty text
            // before it reads the text, so also for a NULL one.
            const std::string start = std::to_string(1 + Pick(4));
            return call("SUBSTR", Text(scope, depth - 1),
                        ", " + start + (Chance(0.7) ? ", " + std::to_string(1 + Pick(4)) : std::string()));
        }
        break;
    case 7:
        if (Use("text-function", 0.8))
            return call(OneOf(std::vector<const char*>{"TRIM", "LTRIM", "RTRIM"}), Text(scope, depth - 1), "");
        break;
    case 8:
        if (Use("text-function", 0.6))
        {
            const std::string from = Quoted(OneOf(std::vector<std::string>{"a", "l", " ", "Al", "o'", "\xC3\xA9"}));
            const std::string to = Quoted(OneOf(std::vector<std::string>{"", "X", "yy", "'"}));
            return call("REPLACE", Text(scope, depth - 1), ", " + from + ", " + to);
        }
        break;
    case 9:
        if (Use("text-function", 0.6))
        {
            // Counts from 1 on, as for SUBSTR.
            const Expr v = Text(scope, depth - 1);
            const std::string count = std::to_string(1 + Pick(4));
            const bool left = Chance(0.5);
            // SQLite's substr stands in for both: LEFT(x, 2) is substr(x, 1, 2), and RIGHT(x, 2)
            // is substr(x, -2), which counts from the end and takes "ob" from "bob". A text
            // shorter than the count is given whole.
            return {std::string(left ? "LEFT(" : "RIGHT(") + v.zsql + ", " + count + ")",
                    Collated("substr(" + v.sqlite + (left ? ", 1, " : ", -") + count + ")"), Kind::kText, v.constant};
        }
        break;
    }
    return Text(scope, 0);
}

// Draws a truth value, kept as an Expr of kind integer. At depth 0 the choice is narrowed to
// comparisons and NULL tests, whose operands get a negative depth and so are simple values; the
// other cases nest further conditions or longer forms and need depth left. Every result is
// parenthesised or starts with NOT or EXISTS, so callers can join results with AND.
QueryGenerator::Expr QueryGenerator::Condition(Scope& scope, int depth)
{
    static const char* const comparisons[] = {"=", "<>", "<", "<=", ">", ">="};
    const auto pick = [this](Scope& s, int d)
    {
        const int k = Pick(5);
        const Kind kind = k < 3                               ? Kind::kInteger
                          : k == 3 && !mWithout.count("real") ? Kind::kReal
                          : !mWithout.count("text")           ? Kind::kText
                                                              : Kind::kInteger;
        return Of(kind, s, d);
    };
    const int choice = depth <= 0 ? Pick(3) : Pick(10);
    switch (choice)
    {
    case 0:
    case 1:
    {
        const Expr l = pick(scope, depth - 1);
        // A text is compared with a text alone, while integers and reals may meet in either order.
        Expr r = l.kind == Kind::kText ? Text(scope, depth - 1)
                 : Chance(0.5)         ? Integer(scope, depth - 1)
                                       : Real(scope, depth - 1);
        // A wide literal tests that the comparison is not made in the column's own width: a
        // SMALLINT holding 3 must not equal 65539, though the low 16 bits of both are the same.
        if (l.kind == Kind::kInteger && Use("wide-integer", 0.1))
        {
            const std::string wide = WideLiteral();
            r = {wide, wide, Kind::kInteger, true};
        }
        const char* op = comparisons[Pick(6)];
        return {"(" + l.zsql + " " + op + " " + r.zsql + ")", "(" + l.sqlite + " " + op + " " + r.sqlite + ")",
                Kind::kInteger, l.constant && r.constant};
    }
    case 2:
    {
        const Expr v = pick(scope, depth - 1);
        const char* test = Chance(0.5) ? " IS NULL" : " IS NOT NULL";
        return {"(" + v.zsql + test + ")", "(" + v.sqlite + test + ")", Kind::kInteger, v.constant};
    }
    case 3:
        if (Use("in", 0.9))
        {
            // The list holds literals only, so the result is constant exactly when the tested
            // value is. A real may be looked up among integers as well as reals, a text only among
            // texts.
            const Expr v = pick(scope, depth - 1);
            std::string list;
            for (int i = 0, n = 1 + Pick(3); i < n; ++i)
                list += (i ? ", " : "") + (v.kind == Kind::kText                  ? TextLiteral()
                                           : v.kind == Kind::kReal && Chance(0.5) ? RealLiteral()
                                           : Use("wide-integer", 0.1)             ? WideLiteral()
                                                                                  : IntegerLiteral());
            const char* in = Chance(0.3) ? " NOT IN (" : " IN (";
            return {"(" + v.zsql + in + list + "))", "(" + v.sqlite + in + list + "))", Kind::kInteger, v.constant};
        }
        break;
    case 4:
    {
        const int k = Pick(4);
        const Expr v = k == 0 && !mWithout.count("real")   ? Real(scope, depth - 1)
                       : k == 1 && !mWithout.count("text") ? Text(scope, depth - 1)
                                                           : Integer(scope, depth - 1);
        // The low bound is -3 to 4 and the high one 0 to 4 above it, so an integer range is never
        // reversed. The two bounds of a real or text range are drawn apart and may be, in which
        // case no value lies between them.
        const int low = Pick(8) - 3;
        const std::string range = v.kind == Kind::kReal   ? RealLiteral() + " AND " + RealLiteral()
                                  : v.kind == Kind::kText ? TextLiteral() + " AND " + TextLiteral()
                                  : v.kind == Kind::kInteger && Use("wide-integer", 0.1)
                                      ? OneOf(std::vector<std::string>{"65536 AND 65539", "-65536 AND 65539",
                                                                       "4294967296 AND 4294967299", "-2 AND 65539"})
                                      : std::to_string(low) + " AND " + std::to_string(low + Pick(5));
        const char* between = Chance(0.25) ? " NOT BETWEEN " : " BETWEEN ";
        return {"(" + v.zsql + between + range + ")", "(" + v.sqlite + between + range + ")", Kind::kInteger,
                v.constant};
    }
    case 5:
    case 6:
    {
        const Expr l = Condition(scope, depth - 1);
        const Expr r = Condition(scope, depth - 1);
        const char* op = Chance(0.5) ? " AND " : " OR ";
        return {"(" + l.zsql + op + r.zsql + ")", "(" + l.sqlite + op + r.sqlite + ")", Kind::kInteger,
                l.constant && r.constant};
    }
    case 7:
    {
        const Expr v = Condition(scope, depth - 1);
        return {"NOT (" + v.zsql + ")", "NOT (" + v.sqlite + ")", Kind::kInteger, v.constant};
    }
    case 8:
        if (scope.subqueries && !scope.sources.empty() && Use("subquery", 0.7))
        {
            // EXISTS over the children of a parent in scope, or IN over a column of the other table.
            const Source* parent = nullptr;
            // The dialect lets a subquery name an outer table of one table only.
            for (const Source& s : scope.sources)
                if (s.table == &mParent && scope.sources.size() == 1)
                    parent = &s;
            // The alias q is used by no outer source, so q.pid cannot be taken for a column of an
            // outer ch. Both flags are off, which keeps further subqueries out of the filter.
            Scope inner{{{"q", &mChild}}, {}, false, false};
            for (const Column& c : mChild.columns)
                inner.bare.push_back({"q." + c.name, c.kind});
            const Expr filter = Condition(inner, 1);
            if (parent && Chance(0.5))
            {
                const std::string z =
                    "EXISTS (SELECT q.id FROM ch AS q WHERE q.pid = " + parent->alias + ".id AND " + filter.zsql + ")";
                const std::string s = "EXISTS (SELECT q.id FROM ch AS q WHERE q.pid = " + parent->alias + ".id AND " +
                                      filter.sqlite + ")";
                return Chance(0.3) ? Expr{"NOT " + z, "NOT " + s, Kind::kInteger, false}
                                   : Expr{z, s, Kind::kInteger, false};
            }
            // SQLite's IN is three-valued, and its text has to undo that in two places. 3 NOT IN
            // (1, NULL) would be NULL, so the subquery drops its NULLs and the result is true. A
            // NULL on the left would give NULL as well, but the IS NOT NULL before the AND makes
            // it false, for IN and NOT IN alike. The left value is written twice there, so it is
            // kept to a simple one.
            const Expr v = Integer(scope, 0);
            const char* in = Chance(0.3) ? " NOT IN " : " IN ";
            const std::string column = OneOf(std::vector<std::string>{"q.a", "q.pid", "q.n"});
            // The dialect's IN over a subquery is two-valued: false for a NULL left
            // value, and the subquery's NULLs match nothing.
            return {"(" + v.zsql + in + "(SELECT " + column + " FROM ch AS q WHERE " + filter.zsql + "))",
                    "(" + v.sqlite + " IS NOT NULL AND " + v.sqlite + in + "(SELECT " + column +
                        " FROM ch AS q WHERE " + filter.sqlite + " AND " + column + " IS NOT NULL))",
                    Kind::kInteger, v.constant};
        }
        break;
    case 9:
        if (!mWithout.count("text") && Use("like", 0.8))
        {
            const Expr v = Text(scope, depth - 1);
            const std::string pattern = LikePattern();
            const std::string like = Chance(0.25) ? " NOT LIKE " : " LIKE ";
            return {"(" + v.zsql + like + pattern + ")", "(" + v.sqlite + like + pattern + ")", Kind::kInteger,
                    v.constant};
        }
        break;
    }
    return Condition(scope, 0);
}

QueryGenerator::Expr QueryGenerator::Filter(Scope& scope, int depth)
{
    // The dialect drops a WHERE that folds to a constant, whatever its value.
    Expr e = Condition(scope, depth);
    // Draws again until the condition depends on a record. The scope must therefore offer a column
    // or an aggregate; from literals alone every draw would be constant and the loop would not
    // end. A scalar subquery counts as constant too, so a comparison of one with a literal is
    // drawn again.
    while (e.constant)
        e = Condition(scope, depth);
    return e;
}

// Returns one aggregate over the scope's sources, with SQLite's text adjusted where the two differ
// on an empty set. The scope's bare columns play no part, so a grouped query can aggregate columns
// it does not group by.
QueryGenerator::Expr QueryGenerator::Aggregate(Kind kind, Scope& scope, int depth)
{
    // Arguments read every column of the sources, never an aggregate or a subquery.
    Scope argument{scope.sources, {}, false, false};
    for (const Source& s : scope.sources)
        for (const Column& c : s.table->columns)
            argument.bare.push_back({s.alias + "." + c.name, c.kind});
    // A source without a column of the kind gives its integer id instead, which the
    // aggregate reads through a CAST to the kind: the dialect refuses mixing an
    // integer where the query has a real or a text (COALESCE(-1.5, MIN(dt.id))).
    // Without FROM the argument is a constant: the one row reads it once.
    const auto over = [&](Kind k)
    {
        Expr e = Of(k, argument, std::max(0, depth - 1));
        // A constant argument is exchanged for a column when there are records to read. The column
        // may be an integer although k is another kind, which the two casts below settle.
        if (e.constant && !argument.sources.empty())
            e = AnyColumn(k, argument);
        if (k == Kind::kReal && e.kind != k)
            return Expr{"CAST(" + e.zsql + " AS DOUBLE)", "CAST(" + e.sqlite + " AS REAL)", k, false};
        if (k == Kind::kText && e.kind != k)
            return Expr{"CAST(" + e.zsql + " AS VARCHAR(12))", Collated("CAST(" + e.sqlite + " AS VARCHAR(12))"), k,
                        false};
        return e;
    };
    // Drawn for every aggregate but used by COUNT, SUM and AVG alone; MIN and MAX would give the
    // same value with it.
    const char* distinct = Chance(0.25) ? "DISTINCT " : "";
    if (kind == Kind::kInteger)
    {
        switch (Pick(6))
        {
        case 0:
            return {"COUNT(*)", "COUNT(*)", kind, false};
        case 1:
        {
            // A constant counts once with DISTINCT, once per record without.
            const Kind k = Kind(Pick(3));
            // The literal has no text for SQLite of its own, and the empty one tells the return
            // below to use the dialect's text for both. The cast from a number counts on the three
            // kinds being numbered 0 to 2.
            const Expr v = Chance(0.15) ? Expr{IntegerLiteral(), "", k, true} : over(k);
            return {"COUNT(" + std::string(distinct) + v.zsql + ")",
                    "COUNT(" + std::string(distinct) + (v.sqlite.empty() ? v.zsql : v.sqlite) + ")", kind, false};
        }
        case 2:
        case 3:
        {
            // Over no value, be the set empty or all NULL, SQLite's SUM is NULL where the dialect
            // has 0, so COALESCE fills it in.
            const Expr v = over(Kind::kInteger);
            return {"SUM(" + std::string(distinct) + v.zsql + ")",
                    "COALESCE(SUM(" + std::string(distinct) + v.sqlite + "), 0)", kind, false};
        }
        default:
        {
            const Expr v = over(Kind::kInteger);
            const char* f = Chance(0.5) ? "MIN(" : "MAX(";
            return {f + v.zsql + ")", f + v.sqlite + ")", kind, false};
        }
        }
    }
    if (kind == Kind::kReal)
    {
        switch (Pick(4))
        {
        case 0:
        case 1:
        {
            const Expr v = over(Chance(0.5) ? Kind::kInteger : Kind::kReal);
            // COUNT(*) counts records and not values, so the two cases of a missing average stay
            // apart: over no record at all it is 0.0, while over records whose values are all NULL
            // the CASE passes on SQLite's NULL.
            return {"AVG(" + std::string(distinct) + v.zsql + ")",
                    "(CASE WHEN COUNT(*) = 0 THEN 0.0 ELSE AVG(" + std::string(distinct) + v.sqlite + ") END)", kind,
                    false};
        }
        case 2:
        {
            // A real column's SUM over no value is the real 0: an integer 0 in its place
            // would make the arithmetic around it integer arithmetic in SQLite.
            const Expr v = over(Kind::kReal);
            return {"SUM(" + std::string(distinct) + v.zsql + ")",
                    "COALESCE(SUM(" + std::string(distinct) + v.sqlite + "), 0.0)", kind, false};
        }
        default:
        {
            const Expr v = over(Kind::kReal);
            const char* f = Chance(0.5) ? "MIN(" : "MAX(";
            return {f + v.zsql + ")", f + v.sqlite + ")", kind, false};
        }
        }
    }
    const Expr v = over(Kind::kText);
    const char* f = Chance(0.5) ? "MIN(" : "MAX(";
    // The collation inside the argument decides which text is the least or greatest; the one
    // around the result serves the comparison that the result may stand in.
    return {f + v.zsql + ")", Collated(f + v.sqlite + ")"), kind, false};
}

QueryGenerator::Expr QueryGenerator::Subquery(Kind kind, Scope& scope)
{
    // A scalar subquery: an aggregate over the children that meet a condition of
    // their own. The dialect runs it once, never per outer record, so it names no
    // outer column (only EXISTS may).
    (void)scope;
    // Two scopes over the same table: inner has aggregates and no bare column, and serves the
    // select list; plain has the columns and no aggregate, and serves the WHERE, where an
    // aggregate may not stand.
    Scope inner{{{"q", &mChild}}, {}, true, false};
    Scope plain{{{"q", &mChild}}, {}, false, false};
    for (const Column& c : mChild.columns)
        plain.bare.push_back({"q." + c.name, c.kind});
    const Expr c = Condition(plain, 1);
    const std::string filter = c.zsql;
    const std::string filterSqlite = c.sqlite;
    const Expr a = Aggregate(kind, inner, 1);
    // The value is the same for every outer record, so it is marked constant. Filter therefore
    // does not accept a WHERE that rests on it alone, and Aggregate does not take it as an
    // argument over records.
    return {"(SELECT " + a.zsql + " FROM ch AS q WHERE " + filter + ")",
            "(SELECT " + a.sqlite + " FROM ch AS q WHERE " + filterSqlite + ")", kind, true};
}

// ------------------------------------------------------------------ queries

QueryGenerator::From QueryGenerator::MakeFrom()
{
    From f;
    // Shapes 0 and 1 read one table. 2 is a JOIN by key and 3 the same as a FROM list, 4 to 6 are
    // LEFT JOINs, with ch first for 6, and 7 and 8 join over other columns. 9 is a derived table.
    // With left-join off, 4 to 6 become plain joins, and with join or derived off the shape falls
    // to the end, where an odd one reads ch and an even one pt.
    const int shape = Pick(10);
    if (shape >= 2 && shape <= 8 && !mWithout.count("join"))
    {
        const bool left = shape >= 4 && shape <= 6 && Use("left-join", 1.0);
        mUsed->insert("join");
        const bool childFirst = shape == 6 && left;
        const bool keyJoin = shape != 7 && shape != 8;
        f.sources = childFirst ? std::vector<Source>{{"ch", &mChild}, {"pt", &mParent}}
                               : std::vector<Source>{{"pt", &mParent}, {"ch", &mChild}};
        // A join over other columns than the key pairs integers of two types, an
        // integer with a real, two reals or two texts.
        const std::string values = !keyJoin && Use("join-columns", 0.5)
                                       ? OneOf(std::vector<std::string>{"pt.g = ch.n", "pt.g = ch.w", "pt.d = ch.w",
                                                                        "pt.nm = ch.t", "ch.a = pt.g", "ch.w = pt.g"})
                                       : "pt.g = ch.a";
        const std::string on = keyJoin ? (childFirst ? "ch.pid = pt.id" : "pt.id = ch.pid") : values;
        if (shape == 3 && !left)
        {
            // A join written as a FROM list, its condition in WHERE.
            f.zsql = f.sqlite = "pt, ch";
            // Plain, Grouped and Totals begin their WHERE with these texts and add their own
            // filter by AND. A builder that left them out would query every pairing of the two
            // tables.
            f.zWhere = f.sWhere = on;
            return f;
        }
        std::string zOn = on;
        std::string sOn = on;
        if (Chance(0.35))
        {
            // A further conjunct over one side (the preserved one too).
            const Expr extra = OnConjunct(f.sources);
            zOn += " AND " + extra.zsql;
            sOn += " AND " + extra.sqlite;
        }
        const std::string join = left ? " LEFT JOIN " : " JOIN ";
        f.zsql = f.sources[0].alias + join + f.sources[1].alias + " ON " + zOn;
        f.sqlite = f.sources[0].alias + join + f.sources[1].alias + " ON " + sOn;
        return f;
    }
    if (shape == 9 && Use("derived", 1.0))
    {
        Scope s{{{"ch", &mChild}}, {}, false, false};
        for (const Column& c : mChild.columns)
            s.bare.push_back({"ch." + c.name, c.kind});
        const Expr filter = Condition(s, 1);
        f.sources = {{"dt", &mDerived}};
        f.zsql = "(SELECT ch.id, ch.pid, ch.a, ch.t FROM ch WHERE " + filter.zsql + ") AS dt";
        f.sqlite = "(SELECT ch.id, ch.pid, ch.a, ch.t FROM ch WHERE " + filter.sqlite + ") AS dt";
        return f;
    }
    const Table* t = shape % 2 ? &mChild : &mParent;
    f.sources = {{t->name, t}};
    f.zsql = f.sqlite = t->name;
    return f;
}

// The conjunct reads a single source, drawn from those given, so it is valid in any ON clause that
// can see them all. It is drawn again while constant, which ends because every source has columns
// to offer.
QueryGenerator::Expr QueryGenerator::OnConjunct(const std::vector<Source>& sources)
{
    Scope s{{}, {}, false, false};
    const Source& side = sources[size_t(Pick(int(sources.size())))];
    s.sources.push_back(side);
    for (const Column& c : side.table->columns)
        s.bare.push_back({side.alias + "." + c.name, c.kind});
    Expr extra = Condition(s, 1);
    while (extra.constant)
        extra = Condition(s, 1);
    return extra;
}

std::string QueryGenerator::Pairing(const Source& a, const Source& b)
{
    // Two columns are keyed when both hold ids of the same table, as ch.id and gc.cid do, and
    // alike when they only share a kind. A keyed pair is preferred, and with join-columns off it
    // is always taken where there is one. Tables without a common key, such as pt and gc, fall
    // back to alike pairs; there is one at least, since every source has an integer column.
    std::vector<std::pair<const Column*, const Column*>> keyed;
    std::vector<std::pair<const Column*, const Column*>> alike;
    for (const Column& x : a.table->columns)
        for (const Column& y : b.table->columns)
            if (!x.key.empty() && x.key == y.key)
                keyed.push_back({&x, &y});
            else if (x.kind == y.kind)
                alike.push_back({&x, &y});
    const std::pair<const Column*, const Column*> pair =
        !keyed.empty() && (alike.empty() || !Use("join-columns", 0.2)) ? OneOf(keyed) : OneOf(alike);
    const std::string x = a.alias + "." + pair.first->name;
    const std::string y = b.alias + "." + pair.second->name;
    return Chance(0.5) ? x + " = " + y : y + " = " + x;
}

// Draws the query of a view, a WITH or a derived table, along with a description of its columns
// that later queries can use like a table's. It reads the three base tables only, never another
// view. With aliased set each column gets its name by AS; without it the caller has to name the
// columns, as the list after WITH cq does.
QueryGenerator::Nested QueryGenerator::NewNested(const std::string& name, bool aliased)
{
    Nested n;
    std::set<std::string>* const outer = mUsed;
    // Features are collected in the nested query itself, so that a view's features are noted
    // later, by the queries that read it, and not by the others. The outer set must be put back
    // before returning.
    mUsed = &n.features;
    std::vector<Source> sources;
    std::string from;
    if (!mWithout.count("join") && Use("nested-join", 0.4))
    {
        mUsed->insert("join");
        const bool grandchildren = Chance(0.3);
        sources = grandchildren ? std::vector<Source>{{"ch", &mChild}, {"gc", &mGrandchild}}
                                : std::vector<Source>{{"pt", &mParent}, {"ch", &mChild}};
        if (Chance(0.2))
            std::swap(sources[0], sources[1]);
        const char* join = Use("left-join", 0.5) ? " LEFT JOIN " : " JOIN ";
        from = sources[0].alias + join + sources[1].alias + " ON " + Pairing(sources[0], sources[1]);
    }
    else
    {
        const Table* t = Chance(0.7) ? &mChild : Chance(0.5) ? &mParent : &mGrandchild;
        sources = {{t->name, t}};
        from = t->name;
    }
    Scope scope{sources, {}, false, true};
    // The pairs point into sources and into the tables, so sources must not grow after this. Every
    // table's id has a key, so keys is never empty.
    std::vector<std::pair<const Source*, const Column*>> columns;
    std::vector<std::pair<const Source*, const Column*>> keys;
    for (const Source& s : sources)
        for (const Column& c : s.table->columns)
        {
            scope.bare.push_back({s.alias + "." + c.name, c.kind});
            columns.push_back({&s, &c});
            if (!c.key.empty())
                keys.push_back({&s, &c});
        }

    std::string zList;
    std::string sList;
    const auto add = [&](const Expr& e, const Column& column)
    {
        // A column that is already there is dropped from both lists and from the description
        // together, which keeps the three in step: the column names of a WITH are matched by
        // position.
        for (const Column& c : n.table.columns)
            if (c.name == column.name)
                return;
        const std::string as = aliased ? " AS " + column.name : std::string();
        zList += (zList.empty() ? "" : ", ") + e.zsql + as;
        sList += (sList.empty() ? "" : ", ") + e.sqlite + as;
        n.table.columns.push_back(column);
    };
    const auto origin = [&](const std::pair<const Source*, const Column*>& c)
    {
        const std::string text = c.first->alias + "." + c.second->name;
        // The copy keeps its key under the new name, which lets a view with the column cp still be
        // joined to pt.id. The returned text is the source's own name, for use in GROUP BY.
        Column named = *c.second;
        named.name = OriginName(c.first->table->name, c.second->name);
        add({text, text, named.kind, false}, named);
        return text;
    };
    std::string group;
    const bool grouped = Use("nested-group", 0.3);
    const bool distinct = !grouped && Use("nested-distinct", 0.3);
    if (grouped)
    {
        // The grouping columns (a key mostly), then aggregates over the sources.
        std::shuffle(columns.begin(), columns.end(), mRandom);
        // The pointers in keys are among those in columns, so the search always finds the key, and
        // the swap makes it the first grouping column.
        if (Chance(0.6))
            std::swap(columns.front(), *std::find(columns.begin(), columns.end(), OneOf(keys)));
        for (size_t i = 0, k = Chance(0.7) ? 1 : 2; i < k; ++i)
            group += (group.empty() ? "" : ", ") + origin(columns[i]);
        // Over a join the dialect refuses an aggregate that reads no table or two
        // ("depends on different tables"), which in a view would refuse the view:
        // each reads a column of one source.
        for (int i = 0, k = 1 + Pick(3); i < k; ++i)
        {
            const Source& over = OneOf(sources);
            Scope one{{over}, {}, true, false};
            Expr a = Aggregate(SomeKind(), one, 1);
            // COUNT(*) is let through although it names no column. Anything else must contain the
            // alias of the chosen source; a COUNT of a literal, for one, is drawn again with the
            // same kind.
            while (sources.size() > 1 && a.zsql != "COUNT(*)" && a.zsql.find(over.alias + ".") == std::string::npos)
                a = Aggregate(a.kind, one, 1);
            add(a, {"e" + std::to_string(i + 1), a.kind});
        }
        // AnyColumn and Pairing count on an integer column in every source. The name e9 cannot
        // meet e1 to e3 of the loop above.
        if (std::none_of(n.table.columns.begin(), n.table.columns.end(),
                         [](const Column& c) { return c.kind == Kind::kInteger; }))
            add({"COUNT(*)", "COUNT(*)", Kind::kInteger, false}, {"e9", Kind::kInteger});
    }
    else
    {
        // Keys (one at least, so that an integer column is there), then columns and
        // expressions of them.
        for (const auto& k : keys)
            if (Chance(0.6))
                origin(k);
        if (n.table.columns.empty())
            origin(OneOf(keys));
        for (int i = 0, k = 1 + Pick(3); i < k; ++i)
        {
            if (Chance(0.6))
            {
                origin(OneOf(columns));
                continue;
            }
            const Expr e = Of(SomeKind(), scope, 1 + Pick(2));
            // A constant expression is left out and not replaced, so the query may have fewer
            // columns than were drawn, but at least the key from above.
            if (!e.constant)
                add(e, {"e" + std::to_string(i + 1), e.kind});
        }
    }
    std::string zWhere;
    std::string sWhere;
    if (Use("nested-where", 0.4))
    {
        const Expr w = Filter(scope, 1 + Pick(2));
        zWhere = " WHERE " + w.zsql;
        sWhere = " WHERE " + w.sqlite;
    }
    if (!group.empty())
        group = " GROUP BY " + group;
    const std::string select = distinct ? "SELECT DISTINCT " : "SELECT ";
    n.table.name = name;
    n.zsql = select + zList + " FROM " + from + zWhere + group;
    n.sqlite = select + sList + " FROM " + from + sWhere + group;
    // From here on the features of the enclosing query are collected again; an earlier return
    // would have to do the same.
    mUsed = outer;
    return n;
}

std::vector<const char*> QueryGenerator::NewerFromKinds() const
{
    const bool join = !mWithout.count("join");
    std::vector<const char*> kinds;
    const auto add = [&](const char* kind, bool can)
    {
        // A kind is offered when neither its own name nor any form it is built on is switched off:
        // view-joined needs view and join as well. NewQuery and NewDatabase take an empty list as
        // the sign that no newer FROM is left.
        if (can && !mWithout.count(kind))
            kinds.push_back(kind);
    };
    add("view", true);
    add("view-joined", !mWithout.count("view") && join);
    add("cte", true);
    add("cte-joined", !mWithout.count("cte") && join);
    add("derived-joined", !mWithout.count("derived") && join);
    add("chain", join);
    return kinds;
}

QueryGenerator::From QueryGenerator::NewerFrom()
{
    const std::string kind = OneOf(NewerFromKinds());
    mUsed->insert(kind);
    if (kind == "chain")
        return Chain();
    if (kind == "view" || kind == "view-joined")
    {
        // NewerSetup made at least one view if the feature is on, so there is one to pick. What
        // the view's own query uses counts for this query too.
        const Nested& view = OneOf(mViews);
        mUsed->insert("view");
        mUsed->insert(view.features.begin(), view.features.end());
        const bool alias = Chance(0.3);
        const Source s{alias ? "v" : view.table.name, &view.table};
        const std::string text = view.table.name + (alias ? " AS v" : "");
        if (kind == "view")
            return {text, text, {s}};
        return Joined(s, text, text);
    }
    const bool with = kind != "derived-joined";
    // The nested query is a member because the returned From points to its table, and a local one
    // would be gone when the query is built around it. The next call overwrites it, so a From must
    // be used up before another is drawn.
    mNested = NewNested(with ? "cq" : "dq", !with || Chance(0.5));
    mUsed->insert(mNested.features.begin(), mNested.features.end());
    const Source s{mNested.table.name, &mNested.table};
    if (!with)
    {
        mUsed->insert("derived");
        return Joined(s, "(" + mNested.zsql + ") AS dq", "(" + mNested.sqlite + ") AS dq");
    }
    mUsed->insert("cte");
    From f = kind == "cte" ? From{"cq", "cq", {s}} : Joined(s, "cq", "cq");
    // The names are in the order of the nested select list. The WITH text is kept apart from the
    // FROM, because it has to stand before SELECT, where NewerQuery puts it.
    std::string names;
    for (const Column& c : mNested.table.columns)
        names += (names.empty() ? "" : ", ") + c.name;
    f.zWith = "WITH cq (" + names + ") AS (" + mNested.zsql + ") ";
    f.sWith = "WITH cq (" + names + ") AS (" + mNested.sqlite + ") ";
    return f;
}

// Joins a nested query with one of the three tables. The nested part comes as finished text for
// each side, since a derived table's query differs between them, while a view's name does not.
QueryGenerator::From QueryGenerator::Joined(const Source& nested, const std::string& zsql, const std::string& sqlite)
{
    // A table with a key of the nested query's mostly.
    std::vector<const Table*> fit;
    for (const Table* t : {&mParent, &mChild, &mGrandchild})
        for (const Column& c : t->columns)
            for (const Column& d : nested.table->columns)
                if (!c.key.empty() && c.key == d.key && (fit.empty() || fit.back() != t))
                    fit.push_back(t);
    const Table* t =
        !fit.empty() && Chance(0.85) ? OneOf(fit) : OneOf(std::vector<const Table*>{&mParent, &mChild, &mGrandchild});
    const Source table{t->name, t};
    mUsed->insert("join");
    const char* join = Use("left-join", 0.5) ? " LEFT JOIN " : " JOIN ";
    From f;
    // The order decides which side a LEFT JOIN preserves, so both the table and the nested query
    // get that part.
    const bool tableFirst = Chance(0.7);
    f.sources = tableFirst ? std::vector<Source>{table, nested} : std::vector<Source>{nested, table};
    std::string zOn = Pairing(f.sources[0], f.sources[1]);
    std::string sOn = zOn;
    if (Chance(0.3))
    {
        const Expr extra = OnConjunct(f.sources);
        zOn += " AND " + extra.zsql;
        sOn += " AND " + extra.sqlite;
    }
    f.zsql = (tableFirst ? t->name + join + zsql : zsql + join + t->name) + " ON " + zOn;
    f.sqlite = (tableFirst ? t->name + join + sqlite : sqlite + join + t->name) + " ON " + sOn;
    return f;
}

QueryGenerator::From QueryGenerator::Chain()
{
    // The children stand between the two others, whose ids they hold and which
    // hold theirs; a chain may start from any of the three.
    static const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
    const Table* const tables[] = {&mParent, &mChild, &mGrandchild};
    // The numbers index tables: 0 is pt, 1 is ch, 2 is gc. {1, 0, 2} therefore chains ch, pt and
    // gc, and both other tables are then joined to ch, as pt and gc share no key.
    const int* order = orders[Pick(4)];
    From f;
    for (int i = 0; i < 3; ++i)
        f.sources.push_back({tables[order[i]]->name, tables[order[i]]});
    mUsed->insert("join");
    const auto join = [this]
    {
        // RIGHT and FULL JOIN most of the time: the chains are there for them.
        const int k = Pick(6);
        if (k < 2 && Use("right-join", 1.0))
            return " RIGHT JOIN ";
        if (k < 4 && Use("full-join", 1.0))
            return " FULL JOIN ";
        if (k < 5 && Use("left-join", 1.0))
            return " LEFT JOIN ";
        return " JOIN ";
    };
    // An ON condition of two sources, now and then with a further conjunct over them.
    const auto on = [this](const Source& a, const Source& b, std::string& zsql, std::string& sqlite)
    {
        zsql = sqlite = Pairing(a, b);
        if (!Chance(0.3))
            return;
        const Expr extra = OnConjunct({a, b});
        zsql += " AND " + extra.zsql;
        sqlite += " AND " + extra.sqlite;
    };
    const bool ends = order[1] == 1;
    if (ends && Use("chain-parenthesised", 0.4))
    {
        // Both operands of the middle join are joins: a second ch, under an alias,
        // joins the last table in parentheses. Its columns are not read: grouping by
        // a column through both aliases of ch is refused (0x57502).
        const Source& last = f.sources[2];
        const Source second{"cx", &mChild};
        std::string z[3];
        std::string q[3];
        on(f.sources[0], f.sources[1], z[0], q[0]);
        on(f.sources[1], last, z[1], q[1]);
        on(last, second, z[2], q[2]);
        // The join words are drawn before the texts are put together. text runs once per side, and
        // drawing inside it would give the two sides different joins.
        const std::string kinds[3] = {join(), join(), join()};
        const auto text = [&](const std::string(&conditions)[3])
        {
            return f.sources[0].alias + kinds[0] + f.sources[1].alias + " ON " + conditions[0] + kinds[1] + "(" +
                   last.alias + kinds[2] + "ch AS cx ON " + conditions[2] + ") ON " + conditions[1];
        };
        f.zsql = text(z);
        f.sqlite = text(q);
    }
    else
    {
        // The third table is joined to ch, which stands first or second in the chain. Parentheses
        // around the last two tables fit only when ch is the second, since the condition inside
        // them cannot see the first table.
        const Source& partner = order[0] == 1 ? f.sources[0] : f.sources[1];
        // When the last two tables are the ones the second join relates, that join
        // may stand in parentheses as the first join's right operand.
        const bool parenthesised = &partner == &f.sources[1] && Use("chain-parenthesised", 0.4);
        std::string z[2];
        std::string q[2];
        on(f.sources[0], f.sources[1], z[0], q[0]);
        on(partner, f.sources[2], z[1], q[1]);
        // Inside parentheses the first table is out of reach, so this conjunct over all three is
        // drawn for the plain form alone.
        if (!parenthesised && Chance(0.3))
        {
            // The second ON may test the table that the first join brought.
            const Expr extra = OnConjunct(f.sources);
            z[1] += " AND " + extra.zsql;
            q[1] += " AND " + extra.sqlite;
        }
        const std::string first = join();
        const std::string second = join();
        const auto text = [&](const std::string(&conditions)[2])
        {
            // With the order pt, ch, gc and plain joins this gives pt JOIN (ch JOIN gc ON second)
            // ON first, and the other form pt JOIN ch ON first JOIN gc ON second.
            if (parenthesised)
                return f.sources[0].alias + first + "(" + f.sources[1].alias + second + f.sources[2].alias + " ON " +
                       conditions[1] + ") ON " + conditions[0];
            return f.sources[0].alias + first + f.sources[1].alias + " ON " + conditions[0] + second +
                   f.sources[2].alias + " ON " + conditions[1];
        };
        f.zsql = text(z);
        f.sqlite = text(q);
    }
    // Tests of one side each: IS NULL and IS NOT NULL of a column, or a condition
    // over its columns.
    for (int i = 0, k = Chance(0.75) ? 1 + Pick(2) : 0; i < k; ++i)
    {
        const Source& side = OneOf(f.sources);
        Scope s{{side}, {}, false, false};
        for (const Column& c : side.table->columns)
            s.bare.push_back({side.alias + "." + c.name, c.kind});
        Expr test;
        // An outer join fills the unmatched side with NULLs, which such a test tells apart: after
        // pt LEFT JOIN ch, ch.id IS NULL keeps the parents without children.
        if (Chance(0.35))
        {
            const std::string column = OneOf(s.bare).first + (Chance(0.6) ? " IS NULL" : " IS NOT NULL");
            test = {"(" + column + ")", "(" + column + ")", Kind::kInteger, false};
        }
        else
            test = Filter(s, 1);
        f.zWhere += (f.zWhere.empty() ? "" : " AND ") + test.zsql;
        f.sWhere += (f.sWhere.empty() ? "" : " AND ") + test.sqlite;
    }
    return f;
}

DiffCase QueryGenerator::NewerQuery()
{
    // When no FROM kind is left, only the block without FROM remains, so it is taken for certain;
    // NewQuery does not call this with both switched off. NewerFrom needs at least one kind to
    // choose from.
    if (NewerFromKinds().empty() ? Use("no-from", 1.0) : Use("no-from", 0.12))
        return NoFrom();
    const From f = NewerFrom();
    bool overView = false;
    for (const Source& s : f.sources)
        for (const Nested& v : mViews)
            overView = overView || s.table == &v.table;
    DiffCase c;
    const int shape = Pick(10);
    // Three draws of ten group, the next two give totals, and the rest are plain. A grouping that
    // is switched off goes on to the totals test, and from there to the plain query.
    if (shape < 3 && !mWithout.count("group") && !(overView && mWithout.count("grouped-view")))
    {
        mUsed->insert("group");
        if (overView)
            mUsed->insert("grouped-view");
        c = Grouped(f);
    }
    else if (shape < 5 && Use("totals", 1.0))
        c = Totals(f);
    else
        c = Plain(f);
    c.zsqlQuery = f.zWith + c.zsqlQuery;
    c.sqliteQuery = f.sWith + c.sqliteQuery;
    return c;
}

DiffCase QueryGenerator::NoFrom()
{
    DiffCase c;
    // There is no source and no bare column, so all values come from literals, scalar subqueries
    // and, if drawn, aggregates. Constants are wanted here and are not drawn again.
    Scope scope{{}, {}, Use("no-from-aggregate", 0.5), true};
    std::string zList;
    std::string sList;
    const size_t columns = size_t(1 + Pick(3));
    for (size_t i = 0; i < columns; ++i)
    {
        const Kind kind = SomeKind();
        const Expr e = scope.aggregates && Chance(0.4) ? Aggregate(kind, scope, 1 + Pick(2)) : Of(kind, scope, Pick(3));
        zList += (i ? ", " : "") + e.zsql;
        sList += (i ? ", " : "") + e.sqlite;
    }
    c.zsqlQuery = "SELECT " + zList;
    c.sqliteQuery = "SELECT " + sList;
    // The dialect neither sorts nor cuts the one row: ORDER BY, but no LIMIT.
    OrderAndLimit(c, columns, false);
    return c;
}

// Sorts by the position of every selected column, in random order, so rows that still tie are
// equal in all of them by the sort's own comparison. This is why LIMIT is offered only together
// with ORDER BY: without a full order the two sides could keep different rows. The count of
// columns must be that of the select list.
void QueryGenerator::OrderAndLimit(DiffCase& c, size_t columns, bool limits)
{
    if (!Use("order", 0.45))
        return;
    std::vector<size_t> positions(columns);
    std::iota(positions.begin(), positions.end(), size_t(1));
    std::shuffle(positions.begin(), positions.end(), mRandom);
    // NULL sorts below every value. The dialect takes NULLS FIRST and NULLS LAST
    // but sorts as without them, so SQLite is given neither.
    std::string order = " ORDER BY ";
    std::string sqliteOrder = order;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const std::string key = (i ? ", " : "") + std::to_string(positions[i]) + (Chance(0.5) ? " DESC" : " ASC");
        order += key + (Chance(0.3) ? " NULLS FIRST" : Chance(0.3) ? " NULLS LAST" : "");
        sqliteOrder += key;
    }
    std::string limit;
    if (limits && Use("limit", 0.5))
    {
        // The limit is 0 to 4 rows after skipping 0 to 3, so an empty answer is among the cases.
        limit = " LIMIT " + std::to_string(Pick(5));
        if (Chance(0.5))
            limit += " OFFSET " + std::to_string(Pick(4));
    }
    c.zsqlQuery += order + limit;
    c.sqliteQuery += sqliteOrder + limit;
    c.ordered = true;
}

// Builds a SELECT without grouping over any From. The scope offers every column of the sources and
// allows subqueries, but no aggregate, since one aggregate would turn the query into totals.
DiffCase QueryGenerator::Plain(const From& f)
{
    DiffCase c;
    Scope scope{f.sources, {}, false, true};
    for (const Source& s : f.sources)
        for (const Column& col : s.table->columns)
            scope.bare.push_back({s.alias + "." + col.name, col.kind});
    const char* distinct = Use("distinct", 0.25) ? "DISTINCT " : "";
    std::string zList;
    std::string sList;
    const size_t columns = size_t(1 + Pick(3));
    for (size_t i = 0; i < columns; ++i)
    {
        const int k = Pick(6);
        const Kind kind = k < 3                              ? Kind::kInteger
                          : k < 4 && !mWithout.count("real") ? Kind::kReal
                          : !mWithout.count("text")          ? Kind::kText
                                                             : Kind::kInteger;
        Expr e = Of(kind, scope, Pick(3));
        // With constant-column off, a constant is exchanged for a column, which may be an integer
        // if no source has one of the kind.
        if (e.constant && !Use("constant-column", 1.0))
            e = AnyColumn(kind, scope);
        zList += (i ? ", " : "") + e.zsql;
        sList += (i ? ", " : "") + e.sqlite;
    }
    // The From may bring conditions of its own, the link of a FROM list or the tests of a chain,
    // and the drawn filter is added to them.
    std::string zWhere = f.zWhere;
    std::string sWhere = f.sWhere;
    if (Chance(0.6))
    {
        const Expr w = Filter(scope, 1 + Pick(2));
        zWhere += (zWhere.empty() ? "" : " AND ") + w.zsql;
        sWhere += (sWhere.empty() ? "" : " AND ") + w.sqlite;
    }
    c.zsqlQuery =
        "SELECT " + std::string(distinct) + zList + " FROM " + f.zsql + (zWhere.empty() ? "" : " WHERE " + zWhere);
    c.sqliteQuery =
        "SELECT " + std::string(distinct) + sList + " FROM " + f.sqlite + (sWhere.empty() ? "" : " WHERE " + sWhere);
    // Only tables have an id, which a view or a nested query need not keep.
    const bool ids = std::all_of(f.sources.begin(), f.sources.end(),
                                 [](const Source& s) { return s.table->columns.front().name == "id"; });
    // After DISTINCT one row can stand for several records, so a column that is not selected would
    // have no single value to sort by. The ids are needed to break ties between the drawn keys, as
    // otherwise LIMIT could keep different rows on the two sides.
    if (*distinct == '\0' && ids && Use("order-keys", 0.2))
    {
        // ORDER BY columns that may not be selected, then the ids of every source:
        // the rows then have one order, which an index may give.
        std::string zOrder;
        std::string sOrder;
        for (int i = 0, n = 1 + Pick(2); i < n; ++i)
        {
            const std::string key = OneOf(scope.bare).first + (Chance(0.5) ? " DESC" : Chance(0.5) ? " ASC" : "");
            zOrder += (zOrder.empty() ? "" : ", ") + key + (Chance(0.2) ? " NULLS FIRST" : "");
            sOrder += (sOrder.empty() ? "" : ", ") + key;
        }
        for (const Source& s : f.sources)
        {
            // The leading comma is right without a test, since at least one key was written
            // before.
            const std::string key = ", " + s.alias + ".id" + (Chance(0.3) ? " DESC" : "");
            zOrder += key;
            sOrder += key;
        }
        std::string limit;
        if (Use("limit", 0.5))
            limit = " LIMIT " + std::to_string(Pick(6)) + (Chance(0.5) ? " OFFSET " + std::to_string(Pick(5)) : "");
        c.zsqlQuery += " ORDER BY " + zOrder + limit;
        c.sqliteQuery += " ORDER BY " + sOrder + limit;
        c.ordered = true;
        return c;
    }
    OrderAndLimit(c, columns);
    return c;
}

// Reads a whole table back, which shows directly what the changes have left in it. The id is the
// primary key, so ORDER BY id gives one order, and the answers can be compared row by row.
DiffCase QueryGenerator::Contents()
{
    DiffCase c;
    const Table& t = Chance(0.6) ? mChild : mParent;
    std::string list;
    for (const Column& col : t.columns)
        list += (list.empty() ? "" : ", ") + col.name;
    c.zsqlQuery = c.sqliteQuery = "SELECT " + list + " FROM " + t.name + " ORDER BY id";
    c.ordered = true;
    return c;
}

DiffCase QueryGenerator::Grouped(const From& f)
{
    DiffCase c;
    std::vector<std::pair<std::string, Kind>> all;
    for (const Source& s : f.sources)
        for (const Column& col : s.table->columns)
            all.push_back({s.alias + "." + col.name, col.kind});
    std::shuffle(all.begin(), all.end(), mRandom);
    // A nested query may have a single column, so two grouping columns cannot be taken for
    // granted.
    const size_t keys = std::min(all.size(), size_t(Chance(0.6) ? 1 : 2));
    // Only the grouping columns are bare here. An expression can name them directly, and any other
    // column is reached through an aggregate, which reads the sources instead. The subquery flag
    // is off.
    Scope scope{f.sources, std::vector<std::pair<std::string, Kind>>(all.begin(), all.begin() + keys), true, false};

    // The select list: grouping columns, aggregates and expressions of both, each
    // with an alias that HAVING can name.
    std::vector<std::pair<std::string, Kind>> aliases;
    std::string zList;
    std::string sList;
    for (size_t i = 0; i < keys; ++i)
        if (Chance(0.7))
        {
            // The number follows the aliases given so far and not the loop, so a grouping column
            // that is skipped leaves no gap.
            const std::string alias = "c" + std::to_string(aliases.size() + 1);
            zList += (aliases.empty() ? "" : ", ") + scope.bare[i].first + " AS " + alias;
            sList += (aliases.empty() ? "" : ", ") + scope.bare[i].first + " AS " + alias;
            aliases.push_back({alias, scope.bare[i].second});
        }
    // At least one item is added here, so the select list is not empty even if no grouping column
    // was selected.
    for (int i = 0, n = 1 + Pick(3); i < n; ++i)
    {
        const Kind kind = SomeKind();
        const Expr e = Chance(0.5) ? Aggregate(kind, scope, 1) : Of(kind, scope, 1 + Pick(2));
        const std::string alias = "c" + std::to_string(aliases.size() + 1);
        zList += (aliases.empty() ? "" : ", ") + e.zsql + " AS " + alias;
        sList += (aliases.empty() ? "" : ", ") + e.sqlite + " AS " + alias;
        aliases.push_back({alias, kind});
    }
    std::string zWhere = f.zWhere;
    std::string sWhere = f.sWhere;
    if (Chance(0.4))
    {
        // WHERE is applied before the grouping, so it may read every column and not just the
        // grouping ones, but no aggregate.
        Scope plain{f.sources, all, false, true};
        const Expr w = Filter(plain, 1);
        zWhere += (zWhere.empty() ? "" : " AND ") + w.zsql;
        sWhere += (sWhere.empty() ? "" : " AND ") + w.sqlite;
    }
    std::string group;
    for (size_t i = 0; i < keys; ++i)
        group += (i ? ", " : "") + scope.bare[i].first;
    c.zsqlQuery =
        "SELECT " + zList + " FROM " + f.zsql + (zWhere.empty() ? "" : " WHERE " + zWhere) + " GROUP BY " + group;
    c.sqliteQuery =
        "SELECT " + sList + " FROM " + f.sqlite + (sWhere.empty() ? "" : " WHERE " + sWhere) + " GROUP BY " + group;
    if (Use("having", 0.4))
    {
        if (Chance(0.1))
        {
            // An aggregate written in HAVING itself is refused, whatever form holds it.
            Scope direct{f.sources, scope.bare, true, false};
            const Expr a = Aggregate(Chance(0.5) ? Kind::kInteger : Kind::kReal, direct, 1);
            static const char* const forms[] = {" > 1",     " IN (1, 20)", " NOT IN (1, 2)", " BETWEEN 0 AND 9",
                                                " IS NULL", " = 2"};
            const std::string form = forms[Pick(6)];
            c.zsqlQuery += " HAVING " + a.zsql + form;
            c.sqliteQuery += " HAVING " + a.sqlite + form;
            // The case now expects this error code and not rows, and it returns at once, without
            // ORDER BY or LIMIT.
            c.refusal = kAggregateInHaving;
            return c;
        }
        // HAVING sees the aliases of the select list and nothing else. The scope has no sources,
        // which also rules out aggregates and subqueries of its own.
        Scope named{{}, aliases, false, false};
        const Expr h = Condition(named, 1 + Pick(2));
        c.zsqlQuery += " HAVING " + h.zsql;
        c.sqliteQuery += " HAVING " + h.sqlite;
    }
    OrderAndLimit(c, aliases.size());
    return c;
}

// Selects aggregates without GROUP BY, which gives one row even over an empty table, the case that
// the COALESCE and CASE texts of Aggregate provide for. One row needs no order, so none is drawn.
DiffCase QueryGenerator::Totals(const From& f)
{
    DiffCase c;
    Scope scope{f.sources, {}, true, false};
    std::string zList;
    std::string sList;
    for (int i = 0, n = 1 + Pick(3); i < n; ++i)
    {
        const Kind kind = SomeKind();
        Expr e = Aggregate(kind, scope, 1);
        // Two numbers are added so that arithmetic over aggregates is covered too; + is no
        // operation for texts, which are left out.
        if (kind != Kind::kText && Chance(0.3))
        {
            const Expr other = Aggregate(kind, scope, 1);
            e = {"(" + e.zsql + " + " + other.zsql + ")", "(" + e.sqlite + " + " + other.sqlite + ")", kind, false};
        }
        zList += (i ? ", " : "") + e.zsql;
        sList += (i ? ", " : "") + e.sqlite;
    }
    std::string zWhere = f.zWhere;
    std::string sWhere = f.sWhere;
    if (Chance(0.6))
    {
        Scope plain{f.sources, {}, false, true};
        for (const Source& s : f.sources)
            for (const Column& col : s.table->columns)
                plain.bare.push_back({s.alias + "." + col.name, col.kind});
        const Expr w = Filter(plain, 1 + Pick(2));
        zWhere += (zWhere.empty() ? "" : " AND ") + w.zsql;
        sWhere += (sWhere.empty() ? "" : " AND ") + w.sqlite;
    }
    c.zsqlQuery = "SELECT " + zList + " FROM " + f.zsql + (zWhere.empty() ? "" : " WHERE " + zWhere);
    c.sqliteQuery = "SELECT " + sList + " FROM " + f.sqlite + (sWhere.empty() ? "" : " WHERE " + sWhere);
    return c;
}

DiffCase QueryGenerator::SetOperation()
{
    DiffCase c;
    const int k = Pick(4);
    // The kind is drawn once for both SELECTs, so that their columns can be combined.
    const Kind kind = k < 2                              ? Kind::kInteger
                      : k < 3 && !mWithout.count("real") ? Kind::kReal
                      : !mWithout.count("text")          ? Kind::kText
                                                         : Kind::kInteger;
    static const char* const ops[] = {" UNION ", " UNION ALL ", " INTERSECT ", " EXCEPT "};
    const char* op = ops[Pick(4)];
    std::string z;
    std::string s;
    // The two tables are drawn apart and may be the same one. A result looks like SELECT pt.g FROM
    // pt UNION SELECT ch.a FROM ch WHERE and a filter; the operator is added only once z holds the
    // first SELECT.
    for (const Table* t : {Chance(0.5) ? &mParent : &mChild, Chance(0.5) ? &mParent : &mChild})
    {
        Scope scope{{{t->name, t}}, {}, false, true};
        for (const Column& col : t->columns)
            scope.bare.push_back({t->name + "." + col.name, col.kind});
        const Expr e = Of(kind, scope, Pick(2));
        std::string zw;
        std::string sw;
        if (Chance(0.5))
        {
            const Expr w = Filter(scope, 1);
            zw = " WHERE " + w.zsql;
            sw = " WHERE " + w.sqlite;
        }
        z += (z.empty() ? "" : op) + ("SELECT " + e.zsql + " FROM " + t->name + zw);
        s += (s.empty() ? "" : op) + ("SELECT " + e.sqlite + " FROM " + t->name + sw);
    }
    c.zsqlQuery = z;
    c.sqliteQuery = s;
    // One column is selected, so the order is by position 1. It is added after both SELECTs and
    // sorts the combined rows.
    OrderAndLimit(c, 1);
    return c;
}

DiffCase QueryGenerator::OlderQuery()
{
    // Of twenty draws 0 to 5 group, 6 and 7 give totals, 8 and 9 a set operation, and the others a
    // plain query; 19 reads a table back if the database was changed. A form that is off hands its
    // draws on: without group, 0 to 5 become totals, and without totals too, set operations.
    const int shape = Pick(20);
    if (shape == 19 && mDatabaseUsed.count("change") && Use("contents", 1.0))
        return Contents();
    if (shape < 6 && Use("group", 1.0))
        return Grouped(MakeFrom());
    if (shape < 8 && Use("totals", 1.0))
        return Totals(MakeFrom());
    if (shape < 10 && Use("union", 1.0))
        return SetOperation();
    return Plain(MakeFrom());
}

// Draws one query over the latest database, so NewDatabase must have run before. The set passed in
// is replaced by the features of this query and of the database. About four queries of ten are of
// the newer forms; the older query is then thrown away together with its features.
DiffCase QueryGenerator::NewQuery(std::set<std::string>& used)
{
    // The older forms' query is drawn whatever comes of it, so that their draws, and
    // so their queries, stay the seed's.
    std::set<std::string> older = mDatabaseUsed;
    mUsed = &older;
    DiffCase c = OlderQuery();
    used = mDatabaseUsed;
    mUsed = &used;
    {
        const NewerDraws newer(*this);
        if ((!NewerFromKinds().empty() || !mWithout.count("no-from")) && Chance(0.4))
            c = NewerQuery();
        else
            used = older;
    }
    // The sets that mUsed pointed to belong to this call and to the caller, so the pointer must
    // not outlive it. Use checks for null, and draws made for the next database are then simply
    // not noted.
    mUsed = nullptr;
    return c;
}

} // namespace zk_sqldiff
