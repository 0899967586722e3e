
// The scheduled-event statements. CREATE, ALTER and DROP EVENT reach
// zelkova_extensions_events from the extension statements, by their first token. Keywords that a tree keeps are nodes of their
// own token; the rest leave no node.

zelkova_extensions_events
    : alter_event_statement
    | drop_event_statement
    | event_definition_statement
    ;

// #(EVENT_CREATE ["exists"] name database schedule... ["completion" ["not"]]
//   ["enabled" | "disabled"] ["comment" CONST_STR] body)
event_definition_statement
    : "create"! "event"! ( "if"! "not"! "exists" )? event_name
      "for"! ( "database"! )? db_name
      "on"! "schedule"! schedule_definition
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "enabled" | "disabled" )?
      ( "comment" character_string_literal )?
      "do"! sql_statement
      { #event_definition_statement = #(#[EVENT_CREATE, "EVENT_CREATE"], #event_definition_statement); }
    ;

// #(EVENT_ALTER name [schedule...] ["rename" new] ["completion" ["not"]]
//   ["comment" CONST_STR] ["enabled" | "disabled"] [body]). COMMENT comes before
// ENABLED here, after it in CREATE EVENT.
alter_event_statement
    : "alter"! "event"! event_name
      ( "on"! "schedule"! schedule_definition )?
      ( "rename" "to"! event_name )?
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "comment" character_string_literal )?
      ( "enabled" | "disabled" )?
      ( "do"! sql_statement )?
      { #alter_event_statement = #(#[EVENT_ALTER, "EVENT_ALTER"], #alter_event_statement); }
    ;

// #(EVENT_DROP ["exists"] name)
drop_event_statement
    : "drop"! "event"! ( "if"! "exists" )? event_name
      { #drop_event_statement = #(#[EVENT_DROP, "EVENT_DROP"], #drop_event_statement); }
    ;

// AT: the stamp, then '+', the count and the unit when an interval follows. EVERY:
// the keyword, the count and the unit, then "starts" and "ends" each before its stamp.
schedule_definition
    : "at"! timestamp ( PLUS "interval"! interval_value )?
    | "every" interval_value ( "starts" timestamp )? ( "ends" timestamp )?
    ;

// TIMESTAMP 'text' or CURRENT_TIMESTAMP [(precision)]: no other date or time form.
timestamp
    : timestamp_literal
    | current_timestamp_value_function
    ;

interval_value
    : integer_value time_keyword
    ;

// Any name: the tree walk tells the seven unit words from the rest.
time_keyword
    : identifier
    ;
