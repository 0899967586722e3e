
// Procedure cursors: their declaration and the OPEN, FETCH and CLOSE statements of
// routine bodies.

// DECLARE name CURSOR FOR query: DECLARE_CURSOR over the name and the query's trees
// (with its ORDER BY and LIMIT). One name only, and never the keyword X.
cursor_def
    : "declare"! cursor_name "cursor"! "for"! direct_select_statement_multiple_rows
      { #cursor_def = #(#[DECLARE_CURSOR, "DECLARE_CURSOR"], #cursor_def); }
    ;

cursor_open
    : "open"^ cursor_name
    ;

cursor_cloase
    : "close"^ cursor_name
    ;

// FETCH [direction] [FROM] name INTO variables: the FETCH node over the direction's
// nodes, the cursor's name and the VARIABLE_NAME_LIST tree.
cursor_fetch
    : "fetch"^ ( fetch_direction )? ( "from"! )? cursor_name "into"! variable_name_list
    ;

// The direction keyword; ABSOLUTE and RELATIVE take an unsigned number after it, so
// a backward move is written PRIOR or BACKWARD.
fetch_direction
    : "next"
    | "prior"
    | "first"
    | "last"
    | "absolute" count
    | "relative" count
    | "forward"
    | "backward"
    ;
