
// Roles and privileges. CREATE ROLE and DROP ROLE get an imaginary root over the
// name. GRANT and REVOKE build no root: their trees are flat lists of siblings from
// the GRANT or REVOKE node on, every keyword a node and the separators none, which
// the tree walk refuses, so they parse and never run.

create_user_statement
    : "create"! "role"! role_name
      { #create_user_statement = #(#[ROLE_CREATE, "ROLE_CREATE"], #create_user_statement); }
    ;

delete_user_statement
    : "drop"! "role"! role_name
      { #delete_user_statement = #(#[ROLE_DROP, "ROLE_DROP"], #delete_user_statement); }
    ;

// Object privileges only: GRANT r TO u is a syntax error at r.
privilege_def
    : "grant" privileges "to" grantee_list ( with_option )?
    ;

privileges
    : object_privileges "on" object_name
    ;

object_privileges
    : "all" "privileges"
    | action ( COMMA! action )*
    ;

// The trigger privilege is spelt TRIGER; TRIGGER is none.
action
    : "delete"
    | "usage"
    | "triger"
    | "under"
    | "execute"
    | ( "insert" | "update" | "references" | "select" ) ( LPAREN! privilege_column_list RPAREN! )?
    ;

privilege_column_list
    : column_name_list
    ;

object_name
    : ( "table" )? table_name
    ;

grantee_list
    : grantee ( COMMA! grantee )*
    ;

grantee
    : authorization_identifier
    | "public"
    ;

with_option
    : "with" ( "grant" | "admin" ) "option"
    ;

// The token after REVOKE decides: a privilege or GRANT revokes privileges, a name or
// ADMIN revokes roles.
privilege_revoke
    : revoke_privilege_statement
    | revoke_role_statement
    ;

// A drop behaviour is required.
revoke_privilege_statement
    : "revoke" ( revoke_option_extension )? privileges "from" grantee_list ( "granted" "by" grantor )?
      drop_behavior
    ;

revoke_option_extension
    : "grant" "option" "for"
    ;

grantor
    : "current_user"
    | "current_role"
    ;

revoke_role_statement
    : "revoke" ( "admin" "option" "for" )? role_revoked_list "from" grantee_list ( "granted" "by" grantor )?
      drop_behavior
    ;

role_revoked_list
    : role_revoked ( COMMA! role_revoked )*
    ;

role_revoked
    : role_name
    ;
