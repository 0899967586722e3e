
// A call by name: #(FUNC name EXPR*), the name as written and the arguments in
// order; the parentheses and the commas leave no node. Which names exist and how
// many arguments each takes is for the function registries, not for the grammar.
zelkova_func
    : function_name LPAREN! ( expr ( COMMA! expr )* )? RPAREN!
      { #zelkova_func = #(#[FUNC, "FUNC"], #zelkova_func); }
    ;

// A name, delimited or not, or one of the four keywords that also name built-in
// functions; the keyword's node becomes a name node with its text as written.
function_name
    : identifier
    | ( l:"left" { #l->setType(IDENTIFIER); }
      | r:"right" { #r->setType(IDENTIFIER); }
      | n:"not" { #n->setType(IDENTIFIER); }
      | p:"replace" { #p->setType(IDENTIFIER); }
      )
    ;
