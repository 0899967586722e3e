
// Foreign keys: FOREIGN KEY, the REFERENCES clause it shares with the column
// constraints, MATCH, and the ON DELETE and ON UPDATE rules.

referential_constraint_definition
    : "foreign"^ "key"! LPAREN! referencing_columns RPAREN! references_specification
    ;

referencing_columns
    : reference_column_list
    ;

// The triggered action is taken only when ON is followed by DELETE or UPDATE, so ON
// UPDATE right after the clause always belongs to it, never to a following column
// constraint ON UPDATE.
references_specification
    : "references"^ referenced_table_and_columns
      ( "match"! match_type )?
      ( options { greedy = true; } : referential_triggered_action )?
    ;

referenced_table_and_columns
    : table_name ( LPAREN! reference_column_list RPAREN! )?
    ;

match_type
    : "full"
    | "partial"
    ;

// At most one clause of each kind, in either order. The second one is tried ahead
// without consuming anything, so an ON that starts something else is left unread.
referential_triggered_action
    : "on"!
      ( "delete" referential_action
        ( ( "on" "update" ) => "on"! "update" referential_action )?
      | "update" referential_action
        ( ( "on" "delete" ) => "on"! "delete" referential_action )?
      )
    ;

// One leaf: "null" (SET NULL), "default" (SET DEFAULT), "cascade", "restrict" or
// "action" (NO ACTION).
referential_action
    : "set"! ( "null" | "default" )
    | "cascade"
    | "restrict"
    | "no"! "action"
    ;
