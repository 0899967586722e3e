
// The keyword forms of the string functions, each the keyword's node over its
// operands' EXPR trees:
//
//   SUBSTRING(s FROM p [FOR n])        #(SUBSTRING s p [n])
//   UPPER(e), LOWER(e)                 #(UPPER e), #(LOWER e)
//   TRIM([side] [c FROM] s)            #(TRIM [side] #(TRIM_ARGS s [c]))
//
// Inside TRIM_ARGS the source comes first, the set of characters second, whatever
// their order in the text.

string_value_function
    : character_value_function
    ;

character_value_function
    : character_substring_function
    | fold
    | trim_function
    ;

character_substring_function
    : "substring"^ LPAREN! expr "from"! start_position ( "for"! string_length )? RPAREN!
    ;

start_position
    : expr
    ;

string_length
    : expr
    ;

fold
    : ( "upper"^ | "lower"^ ) LPAREN! expr RPAREN!
    ;

trim_function
    : "trim"^ LPAREN! ( trim_specification )? trim_operands RPAREN!
    ;

trim_specification
    : "leading"
    | "trailing"
    | "both"
    ;

trim_operands!
    : first:expr
      ( "from"! second:expr { #trim_operands = #(#[TRIM_ARGS, "TRIM_ARGS"], #second, #first); }
      | /* no set of characters */ { #trim_operands = #(#[TRIM_ARGS, "TRIM_ARGS"], #first); }
      )
    ;
