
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

// An aggregate call: the function's keyword over its children, no imaginary node.
// COUNT(*) is COUNT over the '*' leaf; the statistical functions take a quantifier
// like general_set_function, CORR and COVAR two arguments and the bitwise ones one
// argument, neither with a quantifier; XMLAGG is read by the XML value functions.
set_function_specification
    : general_bit_function
    | general_statistic_function
    | xml_aggregate
    | ( "count" LPAREN ASTERISK )=> "count"^ LPAREN! ASTERISK RPAREN!
    | general_set_function
    ;

general_statistic_function
    : ( "std"^ | "stddev"^ | "stddev_pop"^ ) LPAREN! ( set_quantifier )? expr RPAREN!
    | ( "corr"^ | "covar"^ ) LPAREN! expr COMMA! expr RPAREN!
    ;

general_bit_function
    : ( "bit_and"^ | "bit_or"^ | "bit_xor"^ ) LPAREN! expr RPAREN!
    ;
