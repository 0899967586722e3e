
// The bodies of stored procedures, functions and triggers: BEGIN ... END with its
// statement list and its optional EXCEPTION section, the statement lists of the
// branches and loops, the flow-control statements, and RAISE.
//
// Every statement of a list ends with a semicolon except those that end with their
// own closing keyword: IF, CASE, WHILE, REPEAT, LOOP, ITERATE, LEAVE and a nested
// BEGIN ... END.

// #(BEGIN statements... [EXCEPTION ...]); END leaves no node. After the list only END
// or the EXCEPTION section may stand.
compound_statement
    : "begin"^ statement_list
      ( "end"!
      | exception_statement "end"!
      )
    ;

// The statements as siblings, no root; it ends at the first token that begins no
// statement and leaves that token to its caller. Bodies nest through their lists,
// so each list is one level of nesting (NestingLimitException beyond the limit),
// which bounds the recursion of the parse, the walk and the node tree alike.
statement_list
    { NestingGuard nesting(*this); }
    : ( statement_in_cs )*
    ;

// One statement of a list, by its first token. The semicolon leaves no node.
statement_in_cs
    : routine_statement SEMI!
    | control_statement
    | compound_statement
    | raising_error SEMI!
    | local_declaration SEMI!
    ;

// An SQL statement as it stands at the top level of a text, or a cursor statement.
routine_statement
    : sql_statement
    | cursor_open
    | cursor_cloase
    | cursor_fetch
    ;

control_statement
    : flow_control_statement
    | return_statement SEMI!
    ;

flow_control_statement
    : case_statement
    | if_statement
    | while_statement
    | repeat_statement
    | loop_statement
    | iterate_statement
    | leave_statement
    ;

// IF c THEN s {ELSEIF c THEN s} [ELSE s] END IF: #(IF c s... {ELSEIF c s...} [ELSE
// s...]); ELSEIF and ELSE stay as childless nodes that mark where a branch begins.
if_statement
    : "if"^ search_condition "then"! statement_list
      ( "elseif" search_condition "then"! statement_list )*
      ( "else" statement_list )?
      "end"! "if"!
    ;

// CASE operand WHEN value THEN s ... and CASE WHEN c THEN s ..., told apart by the
// token after CASE, each with at least one WHEN: #(CASE_SIMPLE operand {WHEN value
// s...} [ELSE s...]) and #(CASE_SEARCHED {WHEN c s...} [ELSE s...]). CASE itself
// leaves no node.
case_statement
    : "case"! ( "when" search_condition "then"! statement_list )+
      ( "else" statement_list )?
      "end"! "case"!
      { #case_statement = #(#[CASE_SEARCHED, "CASE_SEARCHED"], #case_statement); }
    | "case"! expr ( "when" expr "then"! statement_list )+
      ( "else" statement_list )?
      "end"! "case"!
      { #case_statement = #(#[CASE_SIMPLE, "CASE_SIMPLE"], #case_statement); }
    ;

// LOOP s END LOOP: #(LOOP s...).
loop_statement
    : "loop"^ statement_list "end"! "loop"!
    ;

// REPEAT s UNTIL c END REPEAT: #(REPEAT s... c).
repeat_statement
    : "repeat"^ statement_list "until"! search_condition "end"! "repeat"!
    ;

// WHILE c DO s END WHILE: #(WHILE c s...).
while_statement
    : "while"^ search_condition "do"! statement_list "end"! "while"!
    ;

// ITERATE [label] and LEAVE [label]: #(ITERATE [label]). The label is taken when the
// token after the name can follow the statement; a name followed by anything else
// begins the next statement.
iterate_statement
    : "iterate"^ statement_label
    ;

leave_statement
    : "leave"^ statement_label
    ;

// At most one name, and what follows must be able to follow the statement, else no
// viable alternative at that token. The tests stand in predicates, so that they hold
// in trial parses too and do not depend on what the rules around the body let follow
// its END.
statement_label
    { bool taken = false; }
    : ( options { warnWhenFollowAmbig = false; } :
        { !taken && LA(1) == IDENTIFIER && IsRoutineStatementFollow(LA(2)) && Note(taken) }? label_name
      )*
      { ExpectRoutineStatementFollow() }?
    ;

// EXCEPTION { WHEN code { (, | OR) code } THEN statements } [ WHEN OTHERS THEN
// statements ]: #(EXCEPTION WHEN codes... statements... ... [OTHERS statements...]).
// THEN, the separators and the WHEN of WHEN OTHERS leave no node; WHEN OTHERS can
// only come last.
exception_statement
    : "exception"^
      // WHEN and a code continue the loop; what follows END only seems to, because
      // the lookahead is approximated token by token.
      ( options { warnWhenFollowAmbig = false; } :
        "when" exception_error_code ( ( COMMA! | "or"! ) exception_error_code )* "then"! statement_list
      )*
      ( "when"! "others" "then"! statement_list )?
    ;

// An error code as written, bare: a name, a number, or a number run together with
// the name after it (the scanner reads 0A000 as the number 0 and the name A000),
// as one EXCEPTION_ERRORCODE leaf whose text is the code's text.
exception_error_code!
    { std::string text; }
    : name:identifier { text = #name->getText(); }
      { #exception_error_code = #[EXCEPTION_ERRORCODE, text]; }
    | ( u:UINT { text = u->getText(); } | f:NUM_FLOAT { text = f->getText(); } )
      ( rest:IDENTIFIER { text += rest->getText(); } )?
      { #exception_error_code = #[EXCEPTION_ERRORCODE, text]; }
    ;

// RAISE code [, 'message'] (or RAISEERROR): #(RAISE_ERROR code [message]).
raising_error!
    : ( "raise" | "raiseerror" ) code:exception_error_code ( COMMA message:character_string_literal )?
      { #raising_error = #(#[RAISE_ERROR, "RAISE_ERROR"], #code, #message); }
    ;
