
// SHOW: one form per word after SHOW, each a query primary. SHOW leaves no node.
//   DATABASES, ZKEYWORDS, USERS                 #(word)
//   TABLES, ZIDENTS, PROCEDURES [FROM|OF db]   #(word [db])
//   INDEX STYLES [FROM|OF db]                  #(STYLES [db])
//   COLUMNS|FIELDS FROM|OF t [FROM|OF db]       #(SHOW_COLUMNS t [db])
//   EVENTS FROM|OF db                           #(EVENT_SHOW db)
//   LINKS, TRIGGERS [FROM|OF n1] [FROM|OF n2]   #(SHOW_LINKS [n1] [n2]), #(TRIGGERS [n1] [n2])
//   PROPERTIES [OF target]                      #(PROPERTIES [target nodes])
//   STATUS|STATISTIC [FOR|OF target]            #(SHOW_STATUS [keyword [name | TABLE_DOT_COLUMN]])
// Where an optional part is left out, the next token must be one that may follow a
// query primary; any other token there is no viable alternative.
show_statement
    : "show"!
      ( ( "databases"^ | "zkeywords"^ | "users"^ ) { ExpectNext(kFollow_ShowForm) }?
      | ( "tables"^ | "zidents"^ | "procedures"^ ) show_database_part
      | "index"! "styles"^ show_database_part
      | show_columns
      | show_events
      | show_links
      | "triggers"^ show_two_names
      | "properties"^ ( "of"! props_of_list | { ExpectNext(kFollow_ShowForm) }? )
      | show_status
      )
    ;

show_database_part
    : ( ( "from"! | "of"! ) db_name | { ExpectNext(kFollow_ShowForm) }? )
    ;

show_columns
    : ( "columns"! | "fields"! ) ( "from"! | "of"! ) table_name show_database_part
      { #show_columns = #(#[SHOW_COLUMNS, "SHOW_COLUMNS"], #show_columns); }
    ;

show_events
    : "events"! ( "from"! | "of"! ) db_name { ExpectNext(kFollow_ShowForm) }?
      { #show_events = #(#[EVENT_SHOW, "EVENT_SHOW"], #show_events); }
    ;

show_links
    : "links"! show_two_names
      { #show_links = #(#[SHOW_LINKS, "SHOW_LINKS"], #show_links); }
    ;

// Two optional names; a first FROM or OF is taken as the first name's only when a
// name follows it, so a single name always fills the first part.
show_two_names
    : ( options { greedy = true; } : ( "from"! | "of"! ) identifier )?
      ( ( "from"! | "of"! ) identifier { ExpectNext(kFollow_ShowForm) }? | { ExpectNext(kFollow_ShowForm) }? )
    ;

show_status
    : ( "status"! | "statistic"! )
      ( ( "for"! | "of"! ) show_status_target | { ExpectNext(kFollow_ShowForm) }? )
      { #show_status = #(#[SHOW_STATUS, "SHOW_STATUS"], #show_status); }
    ;

show_status_target
    : "server" { ExpectNext(kFollow_ShowForm) }?
    | "database" ( IDENTIFIER { ExpectNext(kFollow_ShowForm) }? | { ExpectNext(kFollow_ShowForm) }? )
    | ( "index" | "link" | "table" ) IDENTIFIER { ExpectNext(kFollow_ShowForm) }?
    | ( "field" | "column" ) table_dot_column { ExpectNext(kFollow_ShowForm) }?
    ;
