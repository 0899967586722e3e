
// Values that are neither computed nor read from a column. A dynamic parameter is
// one BINDING leaf whose text is the number of the bound value it stands for: ':' n
// names value n as written, '?' takes the next number of the statement's count
// (sql_single starts it at 0). While guessing no action runs, so a '?' read by a
// trial parse is numbered only when it is read for real.
dynamic_parameter_specification!
    : COLON n:UINT { #dynamic_parameter_specification = #[BINDING, n->getText()]; }
    | QUESTION
      {
          ++mParamCounter;
          #dynamic_parameter_specification = #[BINDING, std::to_string(mParamCounter)];
      }
    ;

general_value_specification
    : "user"
    | "current_user"
    | "session_user"
    | "system_user"
    | "value"
    | dynamic_parameter_specification
    ;

unsigned_value_specification
    : unsigned_literal
    | general_value_specification
    ;
