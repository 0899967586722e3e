
// CREATE and DROP DATABASE through their factories; the name is the statement's
// UTF-8 text.
zelkova_extensions_database returns [ SqlNodePtr node ]
    : node=create_database
    | node=drop_database
    ;

create_database returns [ SqlNodePtr node ]
    { bool ifNotExists = false; }
    : #( DATABASE_CREATE ( "exists" { ifNotExists = true; } )? name:IDENTIFIER )
      { node = make_database_create(name->getText(), ifNotExists); }
    ;

drop_database returns [ SqlNodePtr node ]
    { bool ifExists = false; }
    : #( DATABASE_DROP ( "exists" { ifExists = true; } )? name:IDENTIFIER )
      { node = make_database_drop(name->getText(), ifExists); }
    ;

// Without ON DELETE the rule is Restrict (3); without OWNER the owner is empty.
z_create_binary_link returns [ SqlNodePtr node ]
    {
        bool orReplace = false;
        bool ifNotExists = false;
        uint16_t firstKind = 0;
        uint16_t secondKind = 0;
        int32_t rule = kOnDelete_Restrict;
        std::string owner;
    }
    : #( CREATE_BINARY_LINK
         ( "replace" { orReplace = true; } )?
         ( "exists" { ifNotExists = true; } )?
         name:IDENTIFIER first:IDENTIFIER second:IDENTIFIER
         firstKind=link_type secondKind=link_type
         ( rule=referential_action )?
         ( ownerName:IDENTIFIER { owner = ownerName->getText(); } )?
       )
      {
          node = make_create_binary_link(name->getText(), orReplace, ifNotExists, first->getText(), second->getText(),
                                         firstKind, secondKind, static_cast<EOnDeletion>(rule), owner);
      }
    ;

// A number keeps the low 16 bits of its value, read as a signed 32-bit number that
// saturates at 2147483647: 70000 gives 4464, 4294967296 gives 65535.
link_type returns [ uint16_t kind = 0 ]
    : "one" { kind = 1; }
    | "many" { kind = 0; }
    | number:UINT { kind = static_cast<uint16_t>(ReadUIntNumber(number->getText()) & 0xFFFFu); }
    ;

z_drop_link returns [ SqlNodePtr node ]
    : #( DROP_LINK name:IDENTIFIER )
      { node = make_drop_link(name->getText()); }
    ;

// Both index statements become ALTER TABLE statements on the named table.
create_index returns [ SqlNodePtr node ]
    {
        bool unique = false;
        smart_ptr<IndexColumn_List> columns;
    }
    : #( CREATE_INDEX ( "unique" { unique = true; } )? indexName:IDENTIFIER tableName:IDENTIFIER
         columns=index_column_list )
      { node = make_create_index(unique, indexName->getText(), tableName->getText(), columns); }
    ;

drop_index returns [ SqlNodePtr node ]
    : #( DROP_INDEX indexName:IDENTIFIER tableName:IDENTIFIER )
      { node = make_drop_index(indexName->getText(), tableName->getText()); }
    ;

// The view's name, its column list (null when none is written) and its query.
view_definition returns [ SqlNodePtr node ]
    {
        bool orReplace = false;
        smart_ptr<ColumnName_List> columns;
        QueryPtr query;
    }
    : #( CREATE_VIEW ( "replace" { orReplace = true; } )? name:IDENTIFIER
         ( columns=column_name_list )? query=query_expression )
      { node = make_view_definition(name->getText(), columns, query, orReplace); }
    ;

// Without CASCADE or RESTRICT the behaviour is CASCADE (0).
drop_view_statement returns [ SqlNodePtr node ]
    {
        bool ifExists = false;
        smart_ptr<ViewName_List> names;
        EDropBehavior behavior = kDrop_Cascade;
    }
    : #( DROP_VIEW ( "exists" { ifExists = true; } )? names=view_name_list ( behavior=drop_behavior )? )
      { node = make_view_drop(names, behavior, ifExists); }
    ;
