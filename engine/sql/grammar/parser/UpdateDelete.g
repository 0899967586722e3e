
// UPDATE table SET column = value {, column = value} [WHERE condition]: the UPDATE
// node over the table name, the SET_CLAUSE_LIST tree and, with WHERE, the
// SEARCH_CONDITION tree. Only WHERE, ';' or the end may follow the last SET clause.
update_statement_searched
    : "update"^ table_name "set"! set_clause_list ( "where"! search_condition )?
    ;

set_clause_list
    : set_clause ( options { greedy = true; } : COMMA! set_clause )*
      { #set_clause_list = #(#[SET_CLAUSE_LIST, "SET_CLAUSE_LIST"], #set_clause_list); }
    ;

// The '=' node over the bare column name and the value; no other assignment.
set_clause
    : object_column EQ^ update_source
    ;

object_column
    : column_name
    ;

// An EXPR tree, or NULL or DEFAULT alone as the token's node.
update_source
    : expr
    | "null"
    | "default"
    ;

// DELETE FROM table [WHERE condition]: the DELETE node over the table name and, with
// WHERE, the SEARCH_CONDITION tree. Only WHERE, ';' or the end may follow the name.
delete_statement_searched
    : "delete"^ "from"! table_name ( "where"! search_condition )?
    ;
