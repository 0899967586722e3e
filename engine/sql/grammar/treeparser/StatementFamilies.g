
// The walks of the statement families. Until a family has its own grammar, its rule
// takes the first node types the family's trees begin with and makes a plain
// statement node. The transaction, extension and SHOW rules have files of their own.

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
