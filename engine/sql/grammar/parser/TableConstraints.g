
// Table constraints: the elements of a CREATE TABLE element list and of ALTER TABLE
// ... ADD that are no columns, and the small rules that column constraints and other
// schema statements share with them. Every decision here is made on the next token.

table_constraint_definition
    : table_constraint
    ;

table_constraint
    : ( constraint_name_definition )?
      ( unique_constraint_definition
      | index_constraint_definition
      | referential_constraint_definition
      | check_constraint_definition
      )
      { #table_constraint = #(#[TBL_CONSTRAINT_DEF, "TBL_CONSTRAINT_DEF"], #table_constraint); }
    ;

constraint_name_definition
    : "constraint"^ constraint_name
    ;

// UNIQUE takes an optional index name, PRIMARY KEY none: "UNIQUE KEY", "UNIQUE INDEX"
// and "PRIMARY KEY k" are syntax errors.
unique_constraint_definition
    : "unique"^ ( index_name )? index_column_list
    | "primary"^ "key"! index_column_list
    ;

index_constraint_definition
    : ( "index"! | "key"! ) ( index_name )? index_column_list
      { #index_constraint_definition =
            #(#[INDEX_CONSTRAINT_DEF, "INDEX_CONSTRAINT_DEF"], #index_constraint_definition); }
    ;

// At least one column; a column's prefix length stays a UINT leaf right after its
// name, so COLUMNS_LENS_LIST( a 10 b ) is a(10), b.
index_column_list
    : LPAREN! index_column ( COMMA! index_column )* RPAREN!
      { #index_column_list = #(#[COLUMNS_LENS_LIST, "COLUMNS_LENS_LIST"], #index_column_list); }
    ;

index_column
    : column_name ( LPAREN! UINT RPAREN! )?
    ;

// The condition's bytes are kept by its CHECK node, so that the constraint can store
// the condition's text.
check_constraint_definition
    { std::size_t begin = 0; }
    : c:"check"^ LPAREN! { begin = NextTokenBegin(); } search_condition
      { mConditionSpans[#c.get()] = SourceSpan{begin, LastTokenEnd()}; }
      RPAREN!
    ;

// The UNIQUE or PRIMARY KEY of a column constraint: the leaf "unique" or "primary".
unique_specification
    : "unique"
    | "primary" "key"!
    ;

drop_behavior
    : "cascade"
    | "restrict"
    ;
