#pragma once

// Registers the enumerators of roots that are not local folders with the
// enumerator factory, each unless it is registered already: IPv4 ranges, the
// network neighbourhood and the domain's computers (in front), folders on
// shares (in front, before the file-system enumerator would take
// "//server/share" as a local path), and share lists, Unix hosts ("ssh:") and
// SQL Server catalogues ("sql:") at the end; hands the network functions the
// SMB client's share logins. Call once at program start.
void RegisterRemoteEnumerators();
