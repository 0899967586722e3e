
// The select list: SELECT_LIST over one SELECT_ELEM_LIST per element; commas, the
// dot of t.* and AS leave no node. An element is NULL or an expression, each with an
// optional alias, or one of *, **, t.* and t.**. A qualified name is a star form only
// when the trial of name '.' star succeeds, so t.c is an expression.
select_list
    : select_sublist ( options { greedy = true; } : COMMA! select_sublist )*
      { #select_list = #(#[SELECT_LIST, "SELECT_LIST"], #select_list); }
    ;

select_sublist
    : ( "null" select_alias
      | DOUBLE_ASTERISK
      | ASTERISK
      | ( table_name DOT ( ASTERISK | DOUBLE_ASTERISK ) )=> table_name DOT! ( ASTERISK | DOUBLE_ASTERISK )
      | expr select_alias
      )
      { #select_sublist = #(#[SELECT_ELEM_LIST, "SELECT_ELEM_LIST"], #select_sublist); }
    ;

// The alias is a name (identifier leaf) or adjacent string literals (one CONST_STR
// leaf of their joined text). Without one, the next token must end the element.
select_alias
    : ( "as"! )? ( identifier | character_string_literal )
    | { ExpectNext(kFollow_SelectElement) }?
    ;
