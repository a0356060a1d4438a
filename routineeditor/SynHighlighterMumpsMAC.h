// TSynMumpsMAC: the highlighter of macro sources (MAC and INC routines), that is M plus
// preprocessor directives ("#define AA 789"), macro references ("$$$AA") and "##" operators.
// It is TSynMumps with two dispatch entries replaced ("#" and "$") and two attributes added
// after the base ones; everything else, the range machine included, is the base scanner's.
#pragma once

#include "routineeditor/SynHighlighterMumps.h"

namespace oskra::routineeditor {

class TSynMumpsMAC : public TSynMumps
{
public:
    TSynMumpsMAC();

    HighlighterAttribute& PreprocesorAttri() const { return *m_preprocesorAttri; }
    HighlighterAttribute& MacroAttri() const { return *m_macroAttri; }

    HighlighterAttribute* GetTokenAttribute() const override;

private:
    void DirectiveProc();
    void FuncProc();

    std::unique_ptr<HighlighterAttribute> m_preprocesorAttri;
    std::unique_ptr<HighlighterAttribute> m_macroAttri;
};

} // namespace oskra::routineeditor
