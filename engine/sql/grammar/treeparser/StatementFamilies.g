
// The walks of the statement families. Until a family has its own grammar, its rule
// takes the first node types the family's trees begin with and makes a plain
// statement node; the data-change family makes none yet for assignments and CALL.
// The transaction, extension and SHOW rules have files of their own.

sql_schema_manipulation_statement returns [ SqlNodePtr node ]
    : node=alter_table_statement
    | node=drop_table_statement
    | node=z_drop_link
    | node=drop_index
    | node=drop_view_statement
    | node=delete_user_statement
    | ( ALTER_TRIGGER | DROP_TRIGGER | DROP_PROCEDURE )
      { node = SqlNodePtr(new SqlNode()); }
    ;

sql_schema_definition_statement returns [ SqlNodePtr node ]
    : node=table_definition
    | node=z_create_binary_link
    | node=create_index
    | node=view_definition
    | node=create_user_statement
    | ( CREATE_TRIGGER | CREATE_PROCEDURE | CREATE_FUNC )
      { node = SqlNodePtr(new SqlNode()); }
    ;

sql_data_change_statement returns [ SqlNodePtr node ]
    : node=update_statement_searched
    | node=delete_statement_searched
    | node=insert_statement
    | node=z_link_records
    | node=z_unlink_records
    | ( COLUMN_REFERENCE | VARIABLE_NAME_LIST | "call" )
    ;
