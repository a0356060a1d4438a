// The data-file services the database configuration dialog calls, over the store's files:
//   $$root^%DB(file,1)   creates the root file of a database; "" on success, else the reason
//   $$ext^%DB(file)      creates an extent file; "" on success, else the reason
//   $v("file",1,file)    "0" no such file, "1" a regular file, "2" something else (a
//                        directory), "-1" a name outside the installation
//   $v("file",6,file)    deletes the file with its SQLite companions; "1" deleted, "0" not
//                        there; <PROTECT> for a file an open database uses or a name
//                        outside the installation
// Names follow ServerPaths: relative to the server's directory, confined to the
// installation. A root and an extent are the same kind of file (one SQLite database of
// this server); creating one that exists checks that it is one. A file in use by an open
// database is never created over or deleted.
#pragma once

#include "server/services/ServerPaths.h"
#include "server/storage/SqliteGlobalStore.h"

namespace oskra::server {

class Engine;

void registerDataFileServices(Engine& engine, const ServerPaths& paths, SqliteGlobalStore& store);

} // namespace oskra::server
