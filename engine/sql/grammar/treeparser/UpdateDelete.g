
// UPDATE and DELETE into their statement nodes. Nothing is looked up here: the
// nodes resolve the table, the columns and the values when they are prepared.
update_statement_searched returns [ SqlNodePtr node ]
    {
        const smart_ptr<ENodeArray> fields(new ENodeArray(10, true));
        const smart_ptr<ENodeArray> values(new ENodeArray(10, true));
        PredPtr where;
    }
    : #( "update" table:IDENTIFIER set_clause_list[fields, values] ( where=search_condition )? )
      { node = SqlNodePtr(make_update(table->getText(), fields, values, ENodePtr(where.get()))); }
    ;

// One unresolved column and one value per '=' node, at the same position of the two
// arrays.
set_clause_list [ const smart_ptr<ENodeArray>& fields, const smart_ptr<ENodeArray>& values ]
    { ENodePtr value; }
    : #( SET_CLAUSE_LIST
         ( #( EQ column:IDENTIFIER value=update_source )
           {
               fields->AddItem(ENodePtr(make_field(column->getText()).get()));
               values->AddItem(value);
           }
         )+
       )
    ;

update_source returns [ ENodePtr node ]
    : "null" { node = ENodePtr(new ENode_Null()); }
    | "default" { node = ENodePtr(new ENode_Default()); }
    | node=expr[SelectListPtr(), XNodePtr()]
    ;

// Every record of the table without WHERE, the records the condition selects with it.
delete_statement_searched returns [ SqlNodePtr node ]
    { PredPtr where; }
    : #( "delete" table:IDENTIFIER
         ( where=search_condition { node = SqlNodePtr(make_delete(table->getText(), ENodePtr(where.get()))); }
         | /* all records */ { node = SqlNodePtr(make_delete(table->getText())); }
         )
       )
    ;
