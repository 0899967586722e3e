
// The statement list. Every statement becomes one SQL_STATEMENT node over the trees
// of its family's rule; empty statements between semicolons leave nothing, and a
// text without a statement gives no tree at all. There is no recovery: the first
// syntax error ends the whole text, so no statement of it is ever walked.
sql
    { ForgetTrials(); mStatementSpans.clear(); mConditionSpans.clear(); }
    : EOF!
    | sql_single ( SEMI! ( sql_single | /* an empty statement */ ) )* EOF!
    ;

sql_single
    { const std::size_t begin = NextTokenBegin(); }
    : { mParamCounter = 0; }
      sql_statement
      {
          #sql_single = #(#[SQL_STATEMENT, "SQL_STATEMENT"], #sql_single);
          mStatementSpans.push_back(SourceSpan{begin, LastTokenEnd()});
      }
    ;

// Tried in this order on the next two tokens; the first test that holds chooses.
sql_statement
    : { IsSchemaStatementStart() }? sql_schema_statement
    | { IsDataStatementStart() }? sql_data_statement
    | ( { IsTransactionStart() }? ( "commit" | "rollback" | "set" "transaction" ) )=> sql_transaction_statement
    | { IsExtensionStart() }? zelkova_extensions
    ;

sql_schema_statement
    : sql_schema_definition_statement
    | sql_schema_manipulation_statement
    ;

sql_data_statement
    : { IsQueryStart() }? direct_select_statement_multiple_rows
    | { IsDataChangeStart() }? sql_data_change_statement
    | with_common_table_expression
    ;
