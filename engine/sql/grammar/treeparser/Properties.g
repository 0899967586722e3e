
// SET PROPERTY and GET PROPERTY trees into their statement nodes. The owner part
// picks the node's factory; nothing is looked up here.
set_property returns [ SqlNodePtr node ]
    {
        smart_ptr<PropertyName_List> names;
        smart_ptr<Node_SetProperty> made;
        smart_ptr<PropertyValueArray> values;
    }
    : #( SET_PROPERTY names=props_name_list made=props_of_list values=values_list )
      {
          made->SetPropNames(names);
          made->SetPropValues(values);
          node = SqlNodePtr(made.get());
      }
    ;

get_property returns [ SqlNodePtr node ]
    {
        smart_ptr<PropertyName_List> names;
        smart_ptr<Node_GetProperty> made;
    }
    : #( "get" names=props_name_list made=get_props_of_list )
      {
          made->SetPropNames(names);
          node = SqlNodePtr(made.get());
      }
    ;

props_name_list returns [ smart_ptr<PropertyName_List> names ]
    { names = smart_ptr<PropertyName_List>(new PropertyName_List()); }
    : #( PROPERTY_NAME_LIST ( n:IDENTIFIER { names->Add(n->getText()); } )+ )
    ;

// The owner of a SET statement: a value straight after the names means the global
// owner, and after DATABASE an unnamed database.
props_of_list returns [ smart_ptr<Node_SetProperty> node ]
    {
        ENodePtr column;
        std::string database;
    }
    : "table" t:IDENTIFIER { node = make_set_property_for_table(t->getText()); }
    | "link" l:IDENTIFIER { node = make_set_property_for_link(l->getText()); }
    | "database" ( d:IDENTIFIER { database = d->getText(); } | /* a value follows */ )
      { node = make_set_property_for_database(database); }
    | "field" column=column_reference { node = make_set_property_for_field(FieldDescOf(column)); }
    | "server" { node = make_set_property_for_server(); }
    | "connection" { node = make_set_property_for_connection(); }
    | /* a value follows */ { node = make_set_property_for_global(); }
    ;

// The owner of a GET statement: nothing after the names means the global owner.
get_props_of_list returns [ smart_ptr<Node_GetProperty> node ]
    {
        ENodePtr column;
        std::string database;
    }
    : "table" t:IDENTIFIER { node = make_get_property_for_table(t->getText()); }
    | "link" l:IDENTIFIER { node = make_get_property_for_link(l->getText()); }
    | "database" ( d:IDENTIFIER { database = d->getText(); } | /* the end */ )
      { node = make_get_property_for_database(database); }
    | "field" column=column_reference { node = make_get_property_for_field(FieldDescOf(column)); }
    | "server" { node = make_get_property_for_server(); }
    | "connection" { node = make_get_property_for_connection(); }
    | /* the end */ { node = make_get_property_for_global(); }
    ;

// One constant per value, in written order: a string read as UTF-8 text, integers
// as 64-bit values, NULL as the NULL constant.
values_list returns [ smart_ptr<PropertyValueArray> values ]
    {
        values = smart_ptr<PropertyValueArray>(new PropertyValueArray(10, true));
        ENodePtr number;
    }
    : ( s:CONST_STR { values->AddItem(smart_ptr<ENode_Const>(new ENode_Str(s->getText().c_str(), false))); }
      | number=signed_numeric_literal { values->AddItem(smart_ptr<ENode_Const>(dynamic_cast<ENode_Const*>(number.get()))); }
      | "null" { values->AddItem(smart_ptr<ENode_Const>(new ENode_Null())); }
      )+
    ;

// The owner of a SHOW PROPERTIES statement, the children of its PROPERTIES node:
// nothing means the global owner.
props_of_list_show returns [ QueryPtr query ]
    {
        ENodePtr column;
        std::string database;
        smart_ptr<Node_ShowProperty> node;
    }
    : ( "table" t:IDENTIFIER { node = make_show_property_for_table(t->getText()); }
      | "link" l:IDENTIFIER { node = make_show_property_for_link(l->getText()); }
      | "database" ( d:IDENTIFIER { database = d->getText(); } | /* the end */ )
        { node = make_show_property_for_database(database); }
      | "field" column=column_reference { node = make_show_property_for_field(FieldDescOf(column)); }
      | "server" { node = make_show_property_for_server(); }
      | "connection" { node = make_show_property_for_connection(); }
      | /* the end */ { node = make_show_property_for_global(); }
      )
      { query = QueryPtr(node.get()); }
    ;
