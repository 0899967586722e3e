
// Table constraints into constraint nodes. Each constraint twin appends exactly one
// node at the end of the statement's list, so the list keeps the written order.
// Names travel as the UTF-8 text of the statement, empty when none was written;
// nothing is checked here: the statement checks its constraints when it is prepared.

table_constraint_definition [ const smart_ptr<ConstraintList>& constraints ]
    : table_constraint[constraints]
    ;

table_constraint [ const smart_ptr<ConstraintList>& constraints ]
    { std::string name; }
    : #( TBL_CONSTRAINT_DEF
         ( name=constraint_name_definition )?
         ( index_constraint_definition[name, constraints]
         | unique_constraint_definition[name, constraints]
         | referential_constraint_definition[name, constraints]
         | check_constraint_definition[name, constraints]
         )
       )
    ;

constraint_name_definition returns [ std::string name ]
    : #( "constraint" id:IDENTIFIER ) { name = id->getText(); }
    ;

// An index name written after UNIQUE takes the place of a CONSTRAINT name.
unique_constraint_definition [ std::string name, const smart_ptr<ConstraintList>& constraints ]
    { smart_ptr<IndexColumn_List> columns; }
    : #( "unique" ( id:IDENTIFIER { name = id->getText(); } )? columns=index_column_list )
      { constraints->AddItem(make_tbl_constraint_unique(name, columns, kConstraintLevel_Field)); }
    | #( "primary" columns=index_column_list )
      { constraints->AddItem(make_tbl_constraint_primary(name, columns, kConstraintLevel_Table)); }
    ;

index_constraint_definition [ std::string name, const smart_ptr<ConstraintList>& constraints ]
    { smart_ptr<IndexColumn_List> columns; }
    : #( INDEX_CONSTRAINT_DEF ( id:IDENTIFIER { name = id->getText(); } )? columns=index_column_list )
      { constraints->AddItem(make_tbl_constraint_index(name, columns, kConstraintLevel_Field)); }
    ;

// A prefix length of 0 is the whole column, as is no length; a length above
// 2147483647 is taken as 2147483647.
index_column_list returns [ smart_ptr<IndexColumn_List> columns ]
    {
        columns = smart_ptr<IndexColumn_List>(new IndexColumn_List());
        uint32_t length = 0;
    }
    : #( COLUMNS_LENS_LIST
         ( id:IDENTIFIER { length = 0; }
           ( len:UINT { length = ReadUIntNumber(len->getText()); } )?
           { columns->AddPair(toString(id->getText()), length); }
         )+
       )
    ;

check_constraint_definition [ std::string name, const smart_ptr<ConstraintList>& constraints ]
    { PredPtr condition; }
    : #( c:"check" condition=search_condition )
      { constraints->AddItem(make_tbl_constraint_check(name, condition, kConstraintLevel_Field, ConditionTextOf(c))); }
    ;

drop_behavior returns [ EDropBehavior behavior = kDrop_Cascade ]
    : "cascade" { behavior = kDrop_Cascade; }
    | "restrict" { behavior = kDrop_Restrict; }
    ;
