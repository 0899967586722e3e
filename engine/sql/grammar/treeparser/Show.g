
// SHOW trees into their query nodes, one factory per form; names travel as text, an
// absent one as the empty text. Of two names of SHOW LINKS and SHOW TRIGGERS, a
// single one is the database's; with two, the first names the table (or view) and
// the second the database. The root of SHOW INDEX STYLES is not taken: that form has
// no node.
show_statement returns [ QueryPtr query ]
    { std::string first, second; }
    : "databases" { query = make_show_databases(); }
    | "zkeywords" { query = make_show_keywords(getNumTokens(), tokenNames); }
    | "users" { query = make_show_users(); }
    | #( "tables" ( t:IDENTIFIER { first = t->getText(); } )? ) { query = make_show_tables(first); }
    | #( "zidents" ( i:IDENTIFIER { first = i->getText(); } )? ) { query = make_show_idents(first); }
    | #( "procedures" ( p:IDENTIFIER { first = p->getText(); } )? ) { query = make_show_procedures(first); }
    | #( SHOW_COLUMNS c:IDENTIFIER ( cd:IDENTIFIER { second = cd->getText(); } )? )
      { query = make_show_columns(c->getText(), second); }
    | query=show_events
    | #( SHOW_LINKS show_two_names[first, second] )
      { query = second.empty() ? make_show_links("", first) : make_show_links(first, second); }
    | #( "triggers" show_two_names[first, second] )
      { query = second.empty() ? make_show_triggers("", first) : make_show_triggers(first, second); }
    | #( "properties" query=props_of_list_show )
    | query=show_status
    ;

show_two_names [ std::string& first, std::string& second ]
    : ( n1:IDENTIFIER { first = n1->getText(); } ( n2:IDENTIFIER { second = n2->getText(); } )? )?
    ;

// The counters of the engine (no target), the server, a database, an index, a link,
// a table, or a field written as table.column.
show_status returns [ QueryPtr query ]
    {
        uint32_t kind = kZObject_Engine;
        std::string name;
        smart_ptr<ENode_Field> field;
    }
    : #( SHOW_STATUS
         ( "server" { kind = kZObject_Server; }
         | "database" { kind = kZObject_Database; } ( d:IDENTIFIER { name = d->getText(); } )?
         | "index" ix:IDENTIFIER { kind = kZObject_Index; name = ix->getText(); }
         | "link" l:IDENTIFIER { kind = kZObject_Link; name = l->getText(); }
         | "table" t:IDENTIFIER { kind = kZObject_Table; name = t->getText(); }
         | ( "field" | "column" ) field=table_dot_column { kind = kZObject_Field; }
         )?
       )
      { query = field ? make_show_status_field(kind, field) : make_show_status(kind, name); }
    ;
