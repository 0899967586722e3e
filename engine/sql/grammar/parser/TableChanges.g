
// ALTER TABLE and DROP TABLE. The opening keyword of the statement, and that of every
// ALTER TABLE action, is the root of its tree; COLUMN, TABLE, IF, AS, KEY of PRIMARY
// KEY, DEFAULT of DROP DEFAULT, the parentheses and the commas leave no node.

// ALTER TABLE name action {, action}: at least one action.
alter_table_statement
    : "alter"^ "table"! table_name alter_table_action ( COMMA! alter_table_action )*
    ;

// A parenthesised list after ADD holds column definitions only or table constraints
// only, as its first element says. RENAME TO is not accepted.
alter_table_action
    : "alter"^ ( "column"! )? column_name alter_column_action
    | "add"^
      ( column_definition
      | "column"! ( column_definition | LPAREN! column_definition ( COMMA! column_definition )* RPAREN! )
      | LPAREN!
        ( column_definition ( COMMA! column_definition )*
        | table_constraint_definition ( COMMA! table_constraint_definition )*
        )
        RPAREN!
      | table_constraint_definition
      )
    | "drop"^
      ( ( "column"! )? column_name ( drop_behavior )?
      | constraint_name_definition
      | "index" index_name
      | "primary" "key"!
      )
    | "change"^ ( "column"! )? old_col_name column_definition
    | "modify"^ ( "column"! )? column_definition
    | "rename"^ ( "as"! )? table_name
    ;

alter_column_action
    : set_column_default_clause
    | drop_column_default_clause
    ;

set_column_default_clause
    : "set"^ default_clause
    ;

drop_column_default_clause
    : "drop" "default"!
    ;

// DROP TABLE [IF EXISTS] name [CASCADE | RESTRICT]: one table per statement.
drop_table_statement
    : "drop"^ "table"! ( "if"! "exists" )? table_name ( drop_behavior )?
    ;
