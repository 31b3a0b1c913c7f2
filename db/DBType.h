#pragma once

// The database dialects of the scan database, in their stored order.
enum TDBType { UNDEF, MS_SQL_SERVER, MS_ACCESS, IBM_DB2, ORACLE, MY_SQL, FIREBIRD };
