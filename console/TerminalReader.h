// Reading the console's terminal for a READ of the job's principal device: a line, at
// most n characters, or one character, each with an optional time-out. On a terminal a
// line is read in the terminal's own line mode (it echoes and edits); characters are
// read one at a time with echo (READ x#n) or without (READ *x). Any other input (a pipe,
// a file) is read byte by byte, so nothing after the answer is consumed.
#pragma once

#include "protocol/ConsoleInput.h"

namespace oskra::console {

class TerminalReader
{
public:
    explicit TerminalReader(int fd) : m_fd(fd) {}

    protocol::ConsoleAnswer read(const protocol::ConsoleRead& request);

private:
    int m_fd;
};

} // namespace oskra::console
