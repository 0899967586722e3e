
// The walks of the statement families. Until a family has its own grammar, its rule
// takes the first node types the family's trees begin with and makes a plain
// statement node.

sql_schema_manipulation_statement returns [ SqlNodePtr node ]
    : node=z_drop_link
    | node=drop_index
    | node=drop_view_statement
    | node=drop_trigger_statement
    | node=alter_trigger_statement
    | node=drop_procedure_statement
    | ( ROLE_DROP
      | "alter" | "drop"
      )
      { node = SqlNodePtr(new SqlNode()); }
    ;

sql_schema_definition_statement returns [ SqlNodePtr node ]
    : node=table_definition
    | node=z_create_binary_link
    | node=create_index
    | node=view_definition
    | node=trigger_definition
    | node=procedure_definition
    | node=function_definition
    | ROLE_CREATE
      { node = SqlNodePtr(new SqlNode()); }
    ;

sql_data_change_statement returns [ SqlNodePtr node ]
    : node=update_statement_searched
    | node=delete_statement_searched
    | node=insert_statement
    | node=z_link_records
    | node=z_unlink_records
    | node=assign_statement
    | node=call_statement
    ;

sql_transaction_statement returns [ SqlNodePtr node ]
    : ( "set" | "commit" | "rollback" )
      { node = SqlNodePtr(new SqlNode()); }
    ;

zelkova_extensions returns [ SqlNodePtr node ]
    : node=zelkova_extensions_database
    | ( EVENT_CREATE | EVENT_DROP | EVENT_ALTER | SET_PROPERTY | SHOW_COLUMNS
      | SHOW_LINKS | SHOW_STATUS | EVENT_SHOW | "tables" | "diagnose" | "repair" | "reindex" | "get" | "compact"
      | "defragment" | "rdblink" | "links" | "clone" | "backup" | "use" | "databases" | "zidents" | "zkeywords"
      | "procedures" | "properties" | "triggers" | "users" | "print"
      )
      { node = SqlNodePtr(new SqlNode()); }
    ;

// SHOW builds no query node yet: the walk takes its keyword node and gives none.
show_statement returns [ QueryPtr query ]
    : "show"
    ;
