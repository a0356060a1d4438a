// The lines the Routine Editor itself writes to the compile list around the server's own
// compile messages. datePrefix is "" or the current date and time in the platform's short
// form followed by one blank (the "Show Date and Time while Compile" option); the caller
// supplies it so that this stays free of clocks and locales.
#pragma once

#include <string>

namespace oskra::routineeditor {

// "Compile routine NAME.TYPE" with its line end.
std::string CompileRoutineLine(const std::string& datePrefix, const std::string& name,
                               const std::string& type);
// The summary of one routine: the error line or "Compilation finished successfully.".
std::string CompileRoutineSummary(const std::string& datePrefix, const std::string& name,
                                  const std::string& type, bool succeeded);
// Compile All's header: the date and time directly followed by " Compile N routines".
std::string CompileAllHeader(const std::string& dateTime, int count);
std::string CompileAllSummary(const std::string& datePrefix, bool succeeded);

} // namespace oskra::routineeditor
