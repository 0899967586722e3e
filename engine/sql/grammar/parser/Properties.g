
// SET PROPERTY names [OF owner] TO values, and GET PROPERTY names [OF owner]. The
// trees: #(SET_PROPERTY names owner... values...) and #(GET names owner...), where
// names is #(PROPERTY_NAME_LIST identifier...), the owner part a run of siblings
// without a root of its own (nothing for the global owner) and every value one
// constant leaf. SET, PROPERTY, OF, TO and the commas leave no node. Names and
// values are not counted here: the statement node compares them when it is prepared.
set_property
    : "set"! "property"! props_name_list
      ( "of"! props_of_list | /* TO follows: the global owner */ )
      "to"! values_list
      { #set_property = #(#[SET_PROPERTY, "SET_PROPERTY"], #set_property); }
    ;

// GET PROPERTY stands only as a whole statement: after the names comes OF, ';' or
// the end of the text.
get_property
    : "get"^ "property"! props_name_list
      ( "of"! props_of_list
      | { LA(1) == antlr::Token::EOF_TYPE || LA(1) == SEMI }? /* the global owner */
      )
    ;

props_name_list
    : identifier ( COMMA! identifier )*
      { #props_name_list = #(#[PROPERTY_NAME_LIST, "PROPERTY_NAME_LIST"], #props_name_list); }
    ;

// The owner keyword as a plain node, then its name or its column reference; a
// database name may be left out.
props_of_list
    : "table" identifier
    | "link" identifier
    | "database" ( identifier | /* the statement's database, unnamed */ )
    | "field" column_reference
    | "server"
    | "connection"
    ;

values_list
    : value_elem ( COMMA! value_elem )*
    ;

// TRUE and FALSE become the unsigned integers 1 and 0.
value_elem
    : character_string_literal
    | signed_numeric_literal
    | "null"
    | "true"! { #value_elem = #[CONST_UINT, "1"]; }
    | "false"! { #value_elem = #[CONST_UINT, "0"]; }
    ;
