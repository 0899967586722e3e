
// One statement node per SQL_STATEMENT node, in text order; a null node keeps its
// place. The first node of another type ends the list. An exception of a family rule
// leaves through here and takes the half-filled array with it.
sql returns [ StatementArrayPtr statements ]
    {
        statements = StatementArrayPtr(new StatementArray(10, true));
        SqlNodePtr statement;
    }
    : ( #( SQL_STATEMENT { BeginStatement(); } statement=sql_statement )
        {
            statements->AddItem(smart_ptr<I_SqlNode>(statement));
            statement = nullptr;
        }
      )*
    ;

// Chosen by the type of the statement tree's first node. No alternative takes a
// GRANT or REVOKE node: privilege statements parse but never become statement nodes.
sql_statement returns [ SqlNodePtr node ]
    : node=sql_schema_statement
    | node=sql_data_statement
    | node=zelkova_extensions
    | node=sql_transaction_statement
    ;

sql_schema_statement returns [ SqlNodePtr node ]
    : node=sql_schema_manipulation_statement
    | node=sql_schema_definition_statement
    ;

sql_data_statement returns [ SqlNodePtr node ]
    : node=sql_data_change_statement
    | node=direct_select_statement_multiple_rows
    | node=with_common_table_expression
    ;
