
// CREATE and DROP DATABASE, reached from the extension statements. Each gets an
// imaginary root over EXISTS (when IF [NOT] EXISTS is written) and the name.
zelkova_extensions_database
    : create_database
    | drop_database
    ;

create_database
    : "create"! "database"! ( "if"! "not"! "exists" )? db_name
      { #create_database = #(#[DATABASE_CREATE, "DATABASE_CREATE"], #create_database); }
    ;

drop_database
    : "drop"! "database"! ( "if"! "exists" )? db_name
      { #drop_database = #(#[DATABASE_DROP, "DATABASE_DROP"], #drop_database); }
    ;

// CREATE BINARY LINK: the clauses in a fixed order, ON DELETE before OWNER.
z_create_binary_link
    : "create"! ( "or"! "replace" )? "binary"! "link"! ( "if"! "not"! "exists" )? link_name
      "on"! "tables"! LPAREN! table_name COMMA! table_name RPAREN!
      "as"! link_type "to"! link_type
      ( referential_triggered_action_for_link )?
      ( "owner"! table_name )?
      { #z_create_binary_link = #(#[CREATE_BINARY_LINK, "CREATE_BINARY_LINK"], #z_create_binary_link); }
    ;

link_type
    : "one"
    | "many"
    | UINT
    ;

referential_triggered_action_for_link
    : "on"! "delete"! referential_action
    ;

// A name is required after LINK: DROP LINK IF EXISTS l is a syntax error.
z_drop_link
    : "drop"! "link"! link_name
      { #z_drop_link = #(#[DROP_LINK, "DROP_LINK"], #z_drop_link); }
    ;

// CREATE [UNIQUE] INDEX name ON table (columns); the parentheses belong to the
// column list.
create_index
    : "create"! ( "unique" )? "index"! index_name "on"! table_name index_column_list
      { #create_index = #(#[CREATE_INDEX, "CREATE_INDEX"], #create_index); }
    ;

// ON table is required.
drop_index
    : "drop"! "index"! index_name "on"! table_name
      { #drop_index = #(#[DROP_INDEX, "DROP_INDEX"], #drop_index); }
    ;

// CREATE [OR REPLACE] VIEW name [(columns)] AS query [WITH CHECK OPTION]. The query
// is a query expression: ORDER BY or LIMIT after it is a syntax error. WITH CHECK
// OPTION is accepted and leaves no node.
view_definition
    : "create"! ( "or"! "replace" )? "view"! view_name ( LPAREN! column_name_list RPAREN! )? "as"!
      query_expression ( "with"! "check"! "option"! )?
      { #view_definition = #(#[CREATE_VIEW, "CREATE_VIEW"], #view_definition); }
    ;

// DROP VIEW [IF EXISTS] names [CASCADE | RESTRICT].
drop_view_statement
    : "drop"! "view"! ( "if"! "exists" )? view_name_list ( drop_behavior )?
      { #drop_view_statement = #(#[DROP_VIEW, "DROP_VIEW"], #drop_view_statement); }
    ;
