// The macro-source scanner: directives, "##" operators, "#" as the modulo operator, and the
// three-way "$" ($$$macro, $$extrinsic, $intrinsic). The replaced procedures are members of
// this class stored in the base class's dispatch table; they only ever run on this class.
#include "routineeditor/SynHighlighterMumpsMAC.h"

namespace oskra::routineeditor {

TSynMumpsMAC::TSynMumpsMAC()
    : m_preprocesorAttri(std::make_unique<HighlighterAttribute>()),
      m_macroAttri(std::make_unique<HighlighterAttribute>())
{
    m_preprocesorAttri->name = "Directive";
    m_macroAttri->name = "Macro";
    // The base attributes stay in name order; these two always follow them.
    setAttributesSorted(false);
    AddAttribute(m_preprocesorAttri.get());
    AddAttribute(m_macroAttri.get());

    setProc('#', static_cast<TProcTableProc>(&TSynMumpsMAC::DirectiveProc));
    setProc('$', static_cast<TProcTableProc>(&TSynMumpsMAC::FuncProc));
}

HighlighterAttribute* TSynMumpsMAC::GetTokenAttribute() const
{
    switch (m_tokenID) {
    case tkDirective:
        return m_preprocesorAttri.get();
    case tkMacro:
        return m_macroAttri.get();
    default:
        return TSynMumps::GetTokenAttribute();
    }
}

void TSynMumpsMAC::DirectiveProc()
{
    bool onlyBlanksBefore = true; // the text before "#", trimmed of blanks and controls
    for (int i = 0; i < m_run; ++i) {
        if (charAt(i) > ' ') {
            onlyBlanksBefore = false;
            break;
        }
    }
    if (onlyBlanksBefore) {
        // A directive line: one token to the end of the line.
        m_tokenID = tkDirective;
        while (!isLineEnd(charAt(m_run)))
            ++m_run;
        m_range = rsBegin;
        return;
    }

    if (charAt(m_run + 1) == '#') {
        m_tokenID = tkKey; // "##class", "##super" and the like
    } else {
        m_tokenID = tkDirective;
        for (int i = m_run - 1; i >= 0; --i) {
            if (charAt(i) != ' ' && charAt(i) != '#') {
                m_tokenID = tkSymbol; // "#" as the modulo operator
                ++m_run;
                return;
            }
        }
    }
    while (isIdentifier(charAt(m_run + 1)) || charAt(m_run + 1) == '#')
        ++m_run;
    ++m_run;
    m_range = rsBegin;
}

void TSynMumpsMAC::FuncProc()
{
    if (charAt(m_run + 1) == '$') {
        // "$$$name" is a macro reference, "$$name" an extrinsic function call.
        m_tokenID = charAt(m_run + 2) == '$' ? tkMacro : tkUserFunction;
        m_run += 2;
    } else {
        scanIntrinsicFunction();
    }
    skipFunctionTail();
}

} // namespace oskra::routineeditor
