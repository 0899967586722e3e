
// Names. The scanner delivers a plain word that is no keyword, and a name written
// between double quotes, back quotes or brackets, as an identifier token without its
// delimiters, so every name becomes one identifier leaf with the text as written.
// Keywords are reserved: a name that spells one must be delimited.

regular_identifier
    : IDENTIFIER
    ;

// The scanner never delivers DELIMITED; the rule takes it from other token sources.
delimited_identifier
    : DELIMITED
    ;

actual_identifier
    : regular_identifier
    | delimited_identifier
    ;

identifier
    : actual_identifier
    ;

// One rule per kind of name, so that each calling rule says what it expects; the
// leaf is the same whatever the kind.

db_name : identifier ;

table_name : identifier ;

event_name : identifier ;

name : identifier ;

// The one kind that also takes the keyword "x" (which otherwise opens a hexadecimal
// string), as an identifier leaf with the word as written.
variable_name
    : identifier
    | word:"x" { #word->setType(IDENTIFIER); }
    ;

view_name : identifier ;

trigger_name : identifier ;

proc_name : identifier ;

label_name : identifier ;

cursor_name : identifier ;

param_name : identifier ;

expression_name : identifier ;

table_alias : identifier ;

link_name : identifier ;

column_name : identifier ;

old_col_name : identifier ;

index_name : identifier ;

constraint_name : identifier ;

collation_name : identifier ;

correlation_name : identifier ;

property_name : identifier ;

role_name : identifier ;

authorization_identifier : role_name ;

func_name : identifier ;

local_table_name : identifier ;

user_identifier : identifier ;
