// The differential mode's comparison: what a program did on this server and on the
// reference M system (fis-gtm), brought to one form — the output with line ends as LF and
// trailing line ends dropped, and the error as this server's mnemonic (GT.M's %GTM-E-UNDEF
// is <UNDEFINED>) — and the verdict, with a class name for every disagreement so a run
// can count them. Plain text in, plain text out; the runs themselves are elsewhere.
#pragma once

#include "fuzz/mprogram/LiveServer.h"

#include <string>

namespace oskra::fuzz {

struct SystemResult
{
    std::string output;
    std::string error;        // mnemonic in this server's names; "" when none
    std::string compileError; // the reference refused part of the routine (its mnemonic)
};

// "<UNDEFINED> *x" -> "UNDEFINED".
SystemResult fromServer(const RunOutcome& outcome);
// mumps -run's combined output: compile diagnostics, the output, then "%GTM-E-..." lines.
SystemResult fromReference(const std::string& text);
// GT.M's mnemonic in this server's name ("UNDEF" -> "UNDEFINED"); unknown ones as given.
std::string serverNameOf(const std::string& gtmMnemonic);

struct Verdict
{
    bool agree = false;
    std::string disagreement; // a class: "error UNDEFINED vs NAKED", "output differs", ...
};

Verdict compareResults(const SystemResult& ours, const SystemResult& reference);

} // namespace oskra::fuzz
