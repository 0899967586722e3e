
// CREATE ROLE and DROP ROLE walk to no statement node: roles have no effect. GRANT
// and REVOKE have no walk at all.

create_user_statement returns [ SqlNodePtr node ]
    : #( ROLE_CREATE name:IDENTIFIER )
      { node = make_role_create(name->getText()); }
    ;

delete_user_statement returns [ SqlNodePtr node ]
    : #( ROLE_DROP name:IDENTIFIER )
      { node = make_role_drop(name->getText()); }
    ;
