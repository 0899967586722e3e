// Predicates: the comparison operators and quantifiers, and boolean_primary with
// the operand of IN.

// One leaf of the operator's token type; the text stays as written, so "<>" and
// "!=" remain apart in the tree although both mean "not equal".
comp_op
    : EQ | NE | NOT_EQ | LESS | GREATER | LESS_EQ | GREATER_EQ | LEFT_OUTER_EQ | RIGHT_OUTER_EQ | FULL_OUTER_EQ
    ;

quantifier
    : "some" | "any" | "all"
    ;

// One predicate, chosen on the next two tokens and two trial parses, in this order:
//   EXISTS or UNIQUE and a subquery;
//   a row followed by a comparison operator, IS, OVERLAPS, MATCH, [NOT] BETWEEN or
//   [NOT] IN (the row trial, entered when IsRowPredicateStart holds; it stops at that
//   word, so a row followed by IS always commits to IS [NOT] NULL);
//   FALSE followed by a token that may follow a predicate;
//   a value, alone or followed by [NOT] LIKE or [NOT] REGEX (the value trial, entered
//   when IsValuePredicateStart holds);
//   a parenthesised search condition.
// A successful trial commits: an error in the parse that follows it is raised as it
// is, never retried with a later alternative.
//
// Trees: COMPARE over the operator leaf, the left row, then the right row or the
// quantifier leaf and the query; NULL over the row and [NOT]; OVERLAPS over two
// rows; MATCH over the row, [UNIQUE], [FULL | PARTIAL] and the query; BETWEEN over
// the row, [NOT] and both bounds; IN over the row, [NOT] and IN_PREDICATE; EXISTS and
// UNIQUE over the query; the FALSE leaf; the value's EXPR; LIKE over the value, [NOT],
// the pattern and [the escape]; REGEX over the value, [NOT] and the pattern; the inner
// SEARCH_CONDITION. IS, AND of BETWEEN, ESCAPE, REGEX, REGEXP and the parentheses of a
// condition leave no node.
boolean_primary
    { NestingGuard nesting(*this); }
    : "exists"^ subquery
    | "unique"^ subquery
    | ( { IsRowPredicateStart() }?
        row_expr ( comp_op | "is" | "overlaps" | "match" | ( "not" )? ( "between" | "in" ) ) )=>
      row_expr
      ( o:comp_op!
        ( quantifier subquery
        | row_expr
        )
        { #boolean_primary = #(#[COMPARE, "COMPARE"], #o, #boolean_primary); }
      | "is"! ( "not" "null"^ | "null"^ )
      | "overlaps"^ row_expr
      | "match"^ ( "unique" )? ( "full" | "partial" )? subquery
      | ( "not" )? ( "between"^ row_expr "and"! row_expr | "in"^ in_predicate_value )
      )
    | ( { LA(1) == LITERAL_false && IsPredicateEnd(LA(2)) }? "false" )=> "false"
    | ( { IsValuePredicateStart() }? expr )=>
      expr
      ( ( "not" )?
        ( "like"^ expr ( "escape"! expr )?
        | ( "regex"! | "regexp"! ) expr
          { #boolean_primary = #(#[REGEX, "REGEX"], #boolean_primary); }
        )
      )?
    | { LA(1) == LPAREN && (IsRowStart(LA(2)) || LA(2) == LITERAL_exists || LA(2) == LITERAL_unique) }?
      LPAREN! search_condition RPAREN!
    ;

// The right side of IN: a subquery when '(' is directly followed by SELECT, else a
// parenthesised list of one or more values. VALUES, TABLE or SHOW after the
// parenthesis is no subquery here, and a second parenthesis before SELECT makes a
// one-value list whose value is a scalar subquery.
in_predicate_value
    : ( ( LPAREN "select" )=> subquery
      | { LA(1) == LPAREN && IsValueStart(LA(2)) }? LPAREN! expr ( COMMA! expr )* RPAREN!
      )
      { #in_predicate_value = #(#[IN_PREDICATE, "IN_PREDICATE"], #in_predicate_value); }
    ;
