// Differential: the reference's texts read and the two results compared; see the header.
#include "fuzz/mprogram/Differential.h"

#include <utility>

namespace oskra::fuzz {

namespace {

// GT.M's mnemonics for the errors this server names otherwise.
const std::pair<const char*, const char*> gtmNames[] = {
    {"UNDEF", "UNDEFINED"},
    {"LVUNDEF", "UNDEFINED"},
    {"GVUNDEF", "UNDEFINED"},
    {"GVNAKED", "NAKED"},
    {"SELECTFALSE", "SELECT"},
    {"INVSVN", "SVNOTFOUND"},
    {"DIVZERO", "DIVIDE"},
    {"PATNOTFOUND", "PATTERN"},
    {"LABELMISSING", "NOLINE"},
    {"QUITARGREQD", "QUIT"},
    {"MERGEDESC", "MERGE"},
    {"FMLLSTMISSING", "PARAMETER"},
    {"ACTLSTTOOLONG", "PARAMETER"},
    {"MAXSTRLEN", "MAXSTRING"},
    {"NUMOFLOW", "MAXNUMBER"},
    {"NULSUBSC", "SUBSCRIPT"},
    {"ZLINKFILE", "NOROUTINE"},
    {"INVCMD", "COMMAND"},
    {"CMD", "COMMAND"},
    {"SETECODE", "ECODE"},
    {"EXPR", "SYNTAX"},
    {"SPOREOL", "SYNTAX"},
    {"INDEXTRACHARS", "SYNTAX"},
    {"INDRMAXLEN", "MAXSTRING"},
    {"ZLNOOBJECT", "NOROUTINE"},
    {"TLVLZERO", "TLEVEL"},
    {"LABELUNKNOWN", "NOLINE"},
    {"PATCODE", "SYNTAX"},
    {"PATCLASS", "SYNTAX"},
    {"JUSTFRACT", "FUNCTION"},
};

// Both sides go through this, so a final newline printed by one system alone is no difference.
// Line ends inside the text stay, and text made only of line ends becomes empty.
void dropTrailingLineEnds(std::string& text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
}

// The mnemonic of "%GTM-E-UNDEF, Undefined ..." at text[at].
std::string mnemonicAt(const std::string& text, std::size_t at)
{
    const std::size_t start = at + 7; // "%GTM-E-"
    std::size_t end = start;
    // For "%GTM-E-UNDEF, Undefined" start is 7 and the scan stops at the comma at 12, giving
    // "UNDEF". Without a comma, the rest of the line is the name.
    while (end < text.size() && text[end] != ',' && text[end] != '\n')
        ++end;
    return text.substr(start, end - start);
}

} // namespace

std::string serverNameOf(const std::string& gtmMnemonic)
{
    // Several GT.M names may lead to one of ours, so the mapping can't be reversed. A mnemonic
    // spelled alike on both systems needs no row.
    for (const auto& [gtm, ours] : gtmNames)
        if (gtmMnemonic == gtm)
            return ours;
    return gtmMnemonic;
}

SystemResult fromServer(const RunOutcome& outcome)
{
    SystemResult result;
    result.output = outcome.output;
    dropTrailingLineEnds(result.output);
    // Only Kind::Error leaves a trace in the result. A hung or dead server comes out with an empty
    // error, so a caller must look at outcome.kind itself.
    if (outcome.kind == RunOutcome::Kind::Error) {
        // For "<UNDEFINED> *x" close is 10 and the nine characters from 1 are kept, which drops
        // the variable's name too. Text without the brackets is kept whole.
        const std::size_t close = outcome.error.find('>');
        result.error = outcome.error.rfind('<', 0) == 0 && close != std::string::npos
                           ? outcome.error.substr(1, close - 1)
                           : outcome.error;
    }
    // The word only has to be non-empty: compareResults tests whether each side refused, not why.
    if (outcome.routineRefused)
        result.compileError = "REFUSED";
    return result;
}

SystemResult fromReference(const std::string& text)
{
    SystemResult result;
    std::size_t at = 0;
    // Compile diagnostics come first: a tab-indented echo of the line, the caret, the
    // place, then the message; or a message followed by "%GTM-I-SRCNAM" (a label that
    // is not there), after which the routine still runs.
    for (;;) {
        // The echoed source line starts with a tab, which marks the start of a diagnostic. With no
        // message after it, the text counts as program output.
        if (at < text.size() && text[at] == '\t') {
            const std::size_t message = text.find("\n%GTM-", at);
            if (message == std::string::npos)
                break;
            // Each further diagnostic overwrites this, so the last one's mnemonic remains.
            result.compileError = serverNameOf(mnemonicAt(text, message + 1));
            const std::size_t end = text.find('\n', message + 1);
            at = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        const std::size_t end = text.find('\n', at);
        // The npos test must come before the second compare: npos + 1 wraps to 0 and would test
        // the start of the text. This pair of lines is skipped without setting compileError.
        if (text.compare(at, 5, "%GTM-") == 0 && end != std::string::npos &&
            text.compare(end + 1, 14, "%GTM-I-SRCNAM,") == 0) {
            const std::size_t after = text.find('\n', end + 1);
            at = after == std::string::npos ? text.size() : after + 1;
            continue;
        }
        break;
    }
    std::size_t error = std::string::npos;
    // Only a "%GTM-" at the start of a line counts as the error; the same characters within a line
    // remain output. From "5\n%GTM-E-DIVZERO, ..." come the output "5" and the error "DIVIDE".
    for (std::size_t p = at; p < text.size(); p = text.find('\n', p) + 1) {
        if (text.compare(p, 5, "%GTM-") == 0) {
            error = p;
            break;
        }
        // Leaves before the loop's step would add 1 to npos, wrap to 0 and scan the text again.
        if (text.find('\n', p) == std::string::npos)
            break;
    }
    result.output = text.substr(at, error == std::string::npos ? std::string::npos : error - at);
    if (error != std::string::npos)
        result.error = serverNameOf(mnemonicAt(text, error));
    dropTrailingLineEnds(result.output);
    return result;
}

// The checks run from refusal to error to output, and the first difference names the class; agree
// stays false on those returns.
Verdict compareResults(const SystemResult& ours, const SystemResult& reference)
{
    Verdict v;
    if (!ours.compileError.empty() || !reference.compileError.empty()) {
        // True when exactly one side refused. If both did, their errors and output are still
        // compared.
        if (ours.compileError.empty() != reference.compileError.empty()) {
            v.disagreement =
                ours.compileError.empty()
                    ? "only the reference refuses the routine (" + reference.compileError + ")"
                    : "only this server refuses the routine";
            return v;
        }
    }
    if (ours.error != reference.error) {
        if (ours.error.empty())
            v.disagreement = "only the reference fails: " + reference.error;
        else if (reference.error.empty())
            v.disagreement = "only this server fails: " + ours.error;
        else
            v.disagreement = "error " + ours.error + " vs " + reference.error;
        return v;
    }
    if (ours.output != reference.output) {
        // The errors are equal by now, so ours stands for both.
        v.disagreement =
            ours.error.empty() ? "output differs" : "output before " + ours.error + " differs";
        return v;
    }
    v.agree = true;
    return v;
}

} // namespace oskra::fuzz
