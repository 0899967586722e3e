
// Rows: one element, or two or more in parentheses. An element is an expression,
// NULL or DEFAULT; (NULL) and (DEFAULT) are the bare words, and (e) is the same
// tree as e. The comma trial decides a list as soon as its first element and comma
// are read; a parenthesised query is one element, a scalar subquery.
row_list_element
    : "null"
    | "default"
    | ( LPAREN "null" RPAREN )=> LPAREN! "null" RPAREN!
    | ( LPAREN "default" RPAREN )=> LPAREN! "default" RPAREN!
    | expr
    ;

row_expr
    : ( ( LPAREN row_list_element COMMA )=>
        LPAREN! row_list_element ( COMMA! row_list_element )+ RPAREN!
        { #row_expr = #(#[ROW_ELEM_LIST, "ROW_ELEM_LIST"], #row_expr); }
      | ( LPAREN expr RPAREN )=> LPAREN! expr RPAREN!
      | row_list_element
      )
      { #row_expr = #(#[ROW_EXPR, "ROW_EXPR"], #row_expr); }
    ;
