// oskra-transfer: see TransferCommand.h.
#include "transfer/cli/TransferCommand.h"
#include "version/ProgramVersion.h"

#include <csignal>

int main(int argc, char** argv)
{
    if (oskra::version::printVersionIfAsked(argc, argv, "oskra-transfer"))
        return 0;
    // A server that goes away must end the program with a message, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return oskra::transfer::cli::runTransfer(args, oskra::console::processEnvironment);
}
