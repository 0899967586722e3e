// Search conditions: OR over AND over [NOT] over a predicate with its optional
// IS [NOT] truth test. Every level keeps its node, also over a single operand, so
// the tree of "a = 1" is SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(
// PRED_BOOL_TEST(COMPARE ...)))); the tree parser drops the single-operand levels.
// OR and AND leave no node; NOT and IS stay as their keyword nodes.

search_condition
    : boolean_term ( "or"! boolean_term )*
      { #search_condition = #(#[SEARCH_CONDITION, "SEARCH_CONDITION"], #search_condition); }
    ;

boolean_term
    : boolean_factor ( "and"! boolean_factor )*
      { #boolean_term = #(#[PRED_BOOL_TERM, "PRED_BOOL_TERM"], #boolean_term); }
    ;

// One NOT at most: a second one right after it begins the operand (the function
// not).
boolean_factor
    : ( options { greedy = true; } : "not" )? boolean_test
      { #boolean_factor = #(#[PRED_BOOL_FACTOR, "PRED_BOOL_FACTOR"], #boolean_factor); }
    ;

// Without IS the next token must be one that may follow a condition
// (search_condition_end_set, OR and AND).
boolean_test
    : boolean_primary ( "is" ( "not" )? truth_value )?
      { #boolean_test = #(#[PRED_BOOL_TEST, "PRED_BOOL_TEST"], #boolean_test); }
    ;

// The 24 tokens that may follow a search condition wherever the grammar embeds one
// (WHERE, HAVING, ON, CHECK, WHEN, the conditions of the routine statements, and a
// condition read on its own). Nothing invokes this rule: it gives the generator
// the follow set from which the end tests of boolean_test and boolean_primary are
// computed, whatever rules embed a condition.
search_condition_end_set
    : search_condition
      ( EOF | SEMI | RPAREN | COMMA | "with" | "end" | "then" | "left" | "right" | "natural" | "join" | "pivot"
      | "full" | "inner" | "where" | "group" | "having" | "union" | "except" | "intersect" | "begin" | "do"
      | "order" | "limit"
      )
    ;
