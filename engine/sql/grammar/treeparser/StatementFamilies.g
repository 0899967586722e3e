
// The walks of the statement families, each by the first node types its family's
// trees begin with. The transaction, extension and SHOW rules have files of their own.

sql_schema_manipulation_statement returns [ SqlNodePtr node ]
    : node=alter_table_statement
    | node=drop_table_statement
    | node=z_drop_link
    | node=drop_index
    | node=drop_view_statement
    | node=drop_trigger_statement
    | node=alter_trigger_statement
    | node=drop_procedure_statement
    | node=delete_user_statement
    ;

sql_schema_definition_statement returns [ SqlNodePtr node ]
    : node=table_definition
    | node=z_create_binary_link
    | node=create_index
    | node=view_definition
    | node=trigger_definition
    | node=procedure_definition
    | node=function_definition
    | node=create_user_statement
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
