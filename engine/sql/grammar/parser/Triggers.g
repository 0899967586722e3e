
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
