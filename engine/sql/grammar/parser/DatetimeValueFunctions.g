
// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP where a statement wants the value
// of the moment (a column's DEFAULT). The tree is the keyword's leaf alone: a
// precision is read and dropped.

datetime_value_function
    : current_date_value_function
    | current_time_value_function
    | current_timestamp_value_function
    ;

current_date_value_function
    : "current_date"
    ;

current_time_value_function
    : "current_time" ( LPAREN! time_precision! RPAREN! )?
    ;

current_timestamp_value_function
    : "current_timestamp" ( LPAREN! timestamp_precision! RPAREN! )?
    ;
