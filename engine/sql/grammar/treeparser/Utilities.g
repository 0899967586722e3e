// USE, BACKUP and CLONE trees into their nodes; an absent folder is the empty text.
useDB returns [ SqlNodePtr node ]
    : #( "use" name:IDENTIFIER ) { node = make_use_database(name->getText()); }
    ;

backupDB returns [ SqlNodePtr node ]
    {
        std::string folder;
        bool withDiagnose = false;
    }
    : #( "backup"
         ( p:STRING_LITERAL { folder = p->getText(); } )?
         ( "diagnose" { withDiagnose = true; } )?
       )
      { node = make_backupDB(folder, withDiagnose); }
    ;

// Without STRUCTURE the records are copied too.
cloneDB returns [ SqlNodePtr node ]
    { bool withData = true; }
    : #( "clone" ( "structure" { withData = false; } )? p:STRING_LITERAL )
      { node = make_clone(p->getText(), withData); }
    ;

// One source and one target: a copy; two sources: a merge; two targets: a split.
// Two of each is no statement: no node is made, which the runner refuses.
zext_copy_links returns [ SqlNodePtr node ]
    : #( "links" a:IDENTIFIER ( b:IDENTIFIER )? "to" c:IDENTIFIER ( d:IDENTIFIER )? )
      {
          if (!b && !d)
              node = make_convert_links(a->getText(), c->getText());
          else if (!b)
              node = make_split_links(a->getText(), c->getText(), d->getText());
          else if (!d)
              node = make_concat_links(a->getText(), b->getText(), c->getText());
      }
    ;

convertRDBLink returns [ SqlNodePtr node ]
    {
        smart_ptr<ENode_Field> key, pointer;
        ENodePtr target;
    }
    : #( "rdblink" key=table_dot_column pointer=table_dot_column target=column_reference )
      { node = make_convertRDBLink(ENodePtr(key.get()), ENodePtr(pointer.get()), target); }
    ;
