// The program an "Edit" of the routines or globals list starts and its arguments: the
// connection's host ("-host"), or its address when it has no host name ("-address"), its
// port, the page's database, and the item's caption as "-name". The arguments travel as a
// list, never through a command interpreter, so a caption needs no quotes.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

struct EditCommand
{
    std::string program; // "oskrare" or "oskrage"
    std::vector<std::string> arguments;
};

struct EditTarget
{
    std::string host;
    std::string address;
    int port = 0;
    std::string database;
};

EditCommand EditRoutineCommand(const EditTarget& target, const std::string& caption);
EditCommand EditGlobalCommand(const EditTarget& target, const std::string& caption);

} // namespace oskra::controlcenter
