// The server routines and $VIEW services the tools call, registered into an Engine:
//   wo^%srv(v)                 one value to the client as one "<GO ON>" chunk
//   %INI                       ReadString, WriteString, ReadSection, ReadSections,
//                              DeleteSection, LibName on INI files of the installation
//   $v("db",15)                the database names joined by "*"
//   $v("proc",6)               the server's directory, ending with "/"
//   $zdll("load"|"unload",..)  accepted, no effect (the INI library is built in)
//   $$check^%LOGIN(user,pw)    1 when the password matches the user's stored hash
//   $$COMP^%MPP(name)          the MAC routine name preprocessed into its INT routine
//   INT^%T                     sets %TIM to the time of day, "3:07 PM"
//   $$gset^%srv(list)          sets the global nodes of a $LIST of constant references
//                              and values (the global import's batch write)
//   d restart^%RESTART         the server restarts in place (registered by the daemon)
//   find^%srv(types,mask,pat,fl) the routine search of Search in Files: only the matching
//                              lines are streamed, as $LB(type,name,line,text)
//   $$CreateBLOB(name), ClearBLOB(id,flag), AddBLOBBlock(id,block), DeleteBLOB(id)
//                              the BLOB store in ^BLOB (BlobRoutines.cpp)
//   SubsMsgs(name,on,flag,cb), RaiseEvent^%srv(name,params), $$Callback^%srv(command)
//                              server events between sessions and callbacks to the
//                              session's own client (EventRoutines.cpp)
//   $v("dbg",1000..1016)       the debugger's requests (DebugServices.cpp)
// Every entry of %srv can also be called by its label alone from a client's command line
// ("d ClearBLOB(1,0)"): registerServices makes %srv the engine's command-line routine.
// Each family lives in its own file; this header is the one the daemon includes.
#pragma once

#include "server/services/ServerPaths.h"

#include <csignal>
#include <functional>
#include <string>

namespace oskra::server {

class Engine;

void registerSrvRoutine(Engine& engine);
void registerIniRoutines(Engine& engine, const ServerPaths& paths);
void registerViewServices(Engine& engine, const ServerPaths& paths);
void registerMonitorServices(Engine& engine, const ServerPaths& paths);
void registerLoginRoutine(Engine& engine);
void registerMacroPreprocessor(Engine& engine);
void registerTimeRoutine(Engine& engine);
void registerGlobalImportRoutine(Engine& engine);
// The signal the daemon restarts in place on, beside SIGTERM and SIGINT that stop it.
// Not SIGHUP: a hang-up of the terminal the daemon was started from must not restart it.
inline constexpr int RestartSignal = SIGUSR1;
// restart^%RESTART calling requestRestart; only the daemon registers it (not part of
// registerServices), since only it can restart.
void registerRestartRoutine(Engine& engine, std::function<void()> requestRestart);
void registerRoutineSearchRoutine(Engine& engine);
void registerBlobRoutines(Engine& engine);
void registerEventRoutines(Engine& engine);
void registerDebugServices(Engine& engine);
// The time of day, seconds after midnight, as INT^%T writes it into %TIM.
std::string timeOfDayText(long seconds);

// All of the above; also sets the engine's server directory.
void registerServices(Engine& engine, const ServerPaths& paths);

} // namespace oskra::server
