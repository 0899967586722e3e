
// ALL or DISTINCT: the keyword's leaf.
set_quantifier
    : "all"
    | "distinct"
    ;

set_function_type
    : "count" | "avg" | "max" | "min" | "sum"
    ;

// An aggregate call of one argument: the function's node over [the quantifier] and
// the argument's EXPR; the parentheses leave no node.
general_set_function!
    : function:set_function_type LPAREN ( quantifier:set_quantifier )? argument:expr RPAREN
      { #general_set_function = #(#function, #quantifier, #argument); }
    ;
