
// A column: NEW.c, OLD.c, n, t.c, each but the trigger forms followed by a link
// path. Without a qualifier every '->' stays as a node between the names; after
// t.c the arrows leave no node and the path names follow c directly, so the tree
// parser tells the two forms apart by the arrow nodes. The token after an
// unqualified name must be '.', '->' or one that may follow a column reference
// (column_reference_end_set); any other is no viable alternative.
column_reference
    : ( "new" | "old" ) DOT! identifier
      { #column_reference = #(#[COLUMN_REFERENCE, "COLUMN_REFERENCE"], #column_reference); }
    | identifier
      ( DOT! identifier ( options { greedy = true; } : ARROW! identifier )* )?
      ( options { greedy = true; } : ARROW identifier )*
      { #column_reference = #(#[COLUMN_REFERENCE, "COLUMN_REFERENCE"], #column_reference); }
    ;

// The tokens that may follow a column reference anywhere in the grammar. Nothing
// invokes this rule: it gives the generator the follow set from which the test
// after an unqualified name is computed, whatever rules embed a column reference.
column_reference_end_set
    : column_reference
      ( EOF | SEMI | IDENTIFIER | DELIMITED | STRING_LITERAL | PLUS | MINUS | ASTERISK | SOLIDUS | PERCENT
      | CONCAT | SHIFT_LEFT | SHIFT_RIGHT | RPAREN | COMMA | ASSIGN | EQ | NE | NOT_EQ | LESS | GREATER | LESS_EQ
      | GREATER_EQ | LEFT_OUTER_EQ | RIGHT_OUTER_EQ | FULL_OUTER_EQ
      | "as" | "and" | "or" | "not" | "is" | "in" | "between" | "like" | "escape" | "regex" | "regexp" | "match"
      | "overlaps" | "from" | "for" | "to" | "into" | "with" | "end" | "when" | "then" | "else" | "left" | "right"
      | "full" | "inner" | "natural" | "join" | "pivot" | "where" | "group" | "having" | "order" | "asc" | "desc"
      | "nulls" | "limit" | "union" | "except" | "intersect" | "begin" | "do"
      )
    ;
