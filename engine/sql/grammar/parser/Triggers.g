
// CREATE [OR REPLACE] TRIGGER [IF NOT EXISTS] name time events ON table_or_view
// [REFERENCING {NEW | OLD} [AS] alias ...] FOR EACH {ROW [WHEN condition] | STATEMENT}
// BEGIN ... END. The root keeps REPLACE, EXISTS, the name, the time, the events, the
// table or view name, REFERENCING with its pairs, FOR, ROW, the condition and the
// body, each only when written; FOR EACH STATEMENT leaves FOR alone before the body.
trigger_definition
    : "create"! ( "or"! "replace" )? "trigger"! ( "if"! "not"! "exists" )? trigger_name
      trigger_action_time trigger_event_list "on"! table_or_view_name
      ( "referencing" transition_table_list )?
      "for" "each"! ( "row" ( "when"! search_condition )? | "statement"! )
      triggered_SQL_statement
      { #trigger_definition = #(#[CREATE_TRIGGER, "CREATE_TRIGGER"], #trigger_definition); }
    ;

trigger_action_time
    : "before"
    | "after"
    | "instead" "of"!
    ;

// The events as one flat chain; ',' and OR leave nothing.
trigger_event_list
    : trigger_event ( ( COMMA! | "or"! ) trigger_event )*
    ;

// UPDATE OF a, b, DELETE: the column list stops before a ',' that no name follows.
trigger_event
    : "insert"
    | "delete"
    | "update" ( "of"! column_name_list )?
    ;

table_or_view_name : identifier ;

// Entries follow one another without separators.
transition_table_list
    : ( transition_table )+
    ;

transition_table
    : "new" ( "as"! )? new_row_name
    | "old" ( "as"! )? old_row_name
    ;

new_row_name : identifier ;

old_row_name : identifier ;

triggered_SQL_statement
    : compound_statement
    ;

// DROP TRIGGER [IF EXISTS] name.
drop_trigger_statement
    : "drop"! "trigger"! ( "if"! "exists" )? trigger_name
      { #drop_trigger_statement = #(#[DROP_TRIGGER, "DROP_TRIGGER"], #drop_trigger_statement); }
    ;

// ALTER TRIGGER name {ENABLE | DISABLE}.
alter_trigger_statement
    : "alter"! "trigger"! trigger_name ( "enable" | "disable" )
      { #alter_trigger_statement = #(#[ALTER_TRIGGER, "ALTER_TRIGGER"], #alter_trigger_statement); }
    ;
