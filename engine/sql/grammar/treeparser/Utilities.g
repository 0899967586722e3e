// USE and BACKUP trees into their nodes; an absent folder is the empty text.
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
