// TSynMumps: the M routine highlighter, a line scanner that splits one line of M into tokens
// (label, command word, post-condition, arguments, strings, numbers, functions, comments)
// with a one-byte range state and recognises the 253 keywords through a table hashed by
// letter sum. Plain C++; the editor widget sees it through MumpsLexer. It does not parse M:
// it colours what the shape of a line makes likely, and never fails on any input.
#pragma once

#include "routineeditor/SynCustomHighlighter.h"
#include "routineeditor/SynMumpsKeywords.h"

#include <array>
#include <memory>

namespace oskra::routineeditor {

enum class TtkTokenKind
{
    tkComment,
    tkFunction,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkDirective,
    tkSpace,
    tkString,
    tkSymbol,
    tkIndirect,
    tkLabel,
    tkMacro,
    tkUserFunction,
    tkUnknown
};
using enum TtkTokenKind;

// Where in the shape of an M line the scanner stands:
//
//   rsBegin --blanks, then "."--> rsDots --command word--> rsPostCondExpr
//   rsBegin --blanks, then other--> rsCommandWord --command word or ":"--> rsPostCondExpr
//   rsCommandWord / rsPostCondExpr --one blank--> rsExpression --blanks--> rsCommandWord
//   any --line end, NUL, label at the margin--> rsBegin
//
// Every line therefore starts and ends in rsBegin.
enum class TRangeState : unsigned char
{
    rsBegin,
    rsDots,
    rsCommandWord,
    rsPostCondExpr,
    rsExpression
};
using enum TRangeState;

class TSynMumps : public TSynCustomHighlighter
{
public:
    TSynMumps();

    HighlighterAttribute& CommentAttri() const { return *m_commentAttri; }
    HighlighterAttribute& FunctionAttri() const { return *m_functionAttri; }
    HighlighterAttribute& IdentifierAttri() const { return *m_identifierAttri; }
    HighlighterAttribute& KeyAttri() const { return *m_keyAttri; }
    HighlighterAttribute& NumberAttri() const { return *m_numberAttri; }
    HighlighterAttribute& SpaceAttri() const { return *m_spaceAttri; }
    HighlighterAttribute& StringAttri() const { return *m_stringAttri; }
    HighlighterAttribute& SymbolAttri() const { return *m_symbolAttri; }
    HighlighterAttribute& IndirectAttri() const { return *m_indirectAttri; }
    HighlighterAttribute& LabelAttri() const { return *m_labelAttri; }
    HighlighterAttribute& UserFunctionAttri() const { return *m_userFunctionAttri; }

    void SetLine(const std::string& value, int lineNumber) override;
    void SetLine(std::string&&, int) = delete;
    // The same for a NUL-terminated line that the caller keeps alive.
    void SetLine(const char* value, int lineNumber);
    void Next() override;
    bool GetEol() const override { return m_tokenID == tkNull; }
    std::string_view GetToken() const override;
    int GetTokenPos() const override { return m_tokenPos; }
    // End of the current token (one past its last character).
    int GetTokenEnd() const { return m_run; }
    TtkTokenKind GetTokenID() const { return m_tokenID; }
    int GetTokenKind() const override { return static_cast<int>(m_tokenID); }
    HighlighterAttribute* GetTokenAttribute() const override;
    HighlighterAttribute* GetDefaultAttribute(int index) const override;
    int GetLineNumber() const { return m_lineNumber; }

    int GetRange() const override { return static_cast<int>(m_range); }
    void SetRange(int value) override;
    // The same state, typed, for callers that know they hold this scanner.
    TRangeState Range() const { return m_range; }
    void SetRange(TRangeState value) { m_range = value; }
    void ResetRange() override { m_range = rsBegin; }

    const TSynIdentChars& GetIdentChars() const override;
    std::string GetLanguageName() const override;
    std::string defaultFilter() const override;

    // Hash of the word at `start` (the letter sum over "$", digits, letters and "^"); also
    // remembers the word's length for KeyComp.
    int KeyHash(int start);
    // True when `keyword` (lower case) has the remembered length and matches the line's
    // word character by character in mHashTable terms (letters ignoring case).
    bool KeyComp(const char* keyword) const;
    // tkKey when the word at `start` is a keyword, else tkIdentifier.
    TtkTokenKind IdentKind(int start);

    // "%", digits, letters and "^": the characters of names, labels and numbers.
    static bool isIdentifier(unsigned char c) { return s_identifiers[c]; }

protected:
    using TProcTableProc = void (TSynMumps::*)();

    void MakeMethodTables();
    void InitIdent();
    // Replaces one entry of the character dispatch table (used by derived scanners).
    void setProc(unsigned char c, TProcTableProc proc) { m_procTable[c] = proc; }
    unsigned char charAt(int pos) const { return static_cast<unsigned char>(m_line[pos]); }
    static bool isLineEnd(unsigned char c) { return c == 0 || c == '\n' || c == '\r'; }

    void NullProc();
    void SpaceProc();
    void LFProc();
    void CRProc();
    void StringProc();
    void FuncProc();
    void IdentProc();
    void NumberProc();
    void ColonSymbolProc();
    void SymbolProc();
    void CommentProc();
    void IndirectProc();
    void UnknownProc();

    // Shared by the function scanners: the keyword lookup from "$" and the tail of the token.
    void scanIntrinsicFunction();
    void skipFunctionTail();

    const char* m_line = "";
    int m_lineNumber = 0;
    int m_run = 0;
    int m_tokenPos = 0;
    TtkTokenKind m_tokenID = tkNull;
    TRangeState m_range = rsBegin;
    int m_stringLen = 0;
    int m_toIdent = 0;

private:
    static const std::array<bool, 256> s_identifiers;

    std::unique_ptr<HighlighterAttribute> m_commentAttri;
    std::unique_ptr<HighlighterAttribute> m_functionAttri;
    std::unique_ptr<HighlighterAttribute> m_identifierAttri;
    std::unique_ptr<HighlighterAttribute> m_keyAttri;
    std::unique_ptr<HighlighterAttribute> m_numberAttri;
    std::unique_ptr<HighlighterAttribute> m_spaceAttri;
    std::unique_ptr<HighlighterAttribute> m_stringAttri;
    std::unique_ptr<HighlighterAttribute> m_symbolAttri;
    std::unique_ptr<HighlighterAttribute> m_indirectAttri;
    std::unique_ptr<HighlighterAttribute> m_labelAttri;
    std::unique_ptr<HighlighterAttribute> m_userFunctionAttri;

    std::array<TProcTableProc, 256> m_procTable{};
    // Entry h: the keywords of hash h, or null when h has none (every word is an identifier).
    std::array<const SynMumpsKeywords::Bucket*, SynMumpsKeywords::kMaxHash + 1> m_identFuncTable{};
};

} // namespace oskra::routineeditor
