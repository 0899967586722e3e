
// The SELECT statement: a query expression, then its ORDER BY and its LIMIT, each
// optional and in that order. No root of its own: the QUERY_EXPRESSION tree, the
// ORDER tree and the LIMIT tree stand as siblings. After the query expression only
// ORDER, LIMIT, ';' or the end may come, after ORDER BY only LIMIT, ';' or the end;
// any other token is no viable alternative, so LIMIT always ends the statement.
direct_select_statement_multiple_rows
    : query_expression ( order_by_clause )? ( select_limit )?
    ;

// WITH and exactly one common table expression, its children under the WITH node.
with_common_table_expression
    : "with"^ common_table_expression
    ;

// name (columns) AS (query) and the SELECT statement that reads it. The column list
// is required, and the defining query is a query expression: ORDER BY or LIMIT in
// it leaves the ')' missing. AS and the parentheses leave no node.
common_table_expression
    : expression_name LPAREN! column_name_list RPAREN! "as"! LPAREN! cte_query_definition RPAREN!
      direct_select_statement_multiple_rows
    ;
