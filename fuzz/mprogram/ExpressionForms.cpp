// The tables of expression, intrinsic function and variable reference forms, and the
// builder's expression and reference makers that choose from them. A program's set-up
// defines the variables these refer to (a, b, c(...), ^ZZFUZZ(...)) and the names the
// indirection forms read: v="a", n="c", g="^ZZFUZZ", p="1N.E".
#include "fuzz/mprogram/ProgramBuilder.h"

namespace oskra::fuzz {

namespace {

using B = ProgramBuilder;

// ---- variable references ------------------------------------------------------------

std::string localRef(B& b)
{
    // The first four cases are plain names, the others nodes of c. The second subscript comes from
    // expr(), so it may be a string or a fraction.
    switch (b.below(6)) {
    case 0:
        return "a";
    case 1:
        return "b";
    case 2:
        return "x";
    case 3:
        return "y";
    case 4:
        return "c(" + b.intExpr() + ")";
    default:
        return "c(" + b.intExpr() + "," + b.expr() + ")";
    }
}

std::string globalRef(B& b)
{
    switch (b.below(4)) {
    case 0:
        return "^ZZFUZZ";
    case 1:
        return "^ZZFUZZ(" + b.intExpr() + ")";
    case 2:
        return "^ZZFUZZ(" + b.intExpr() + "," + b.intExpr() + ")";
    default:
        return "^ZZFUZZB(" + b.expr() + ")";
    }
}

// M completes a naked reference from the last global reference: after ^ZZFUZZ(1,2), ^(3) means
// ^ZZFUZZ(1,3). The result therefore depends on what ran before it.
std::string nakedRef(B& b)
{
    return "^(" + b.intExpr() + ")";
}

std::string nameIndirection(B& b)
{
    switch (b.below(4)) {
    case 0:
        return "@v";
    case 1:
        return "@g";
    case 2:
        // The name goes in as an M string literal, such as @"c(1)", so this case doesn't depend on
        // v or g.
        return "@" + B::quote(b.pick({"a", "b", "c(1)", "^ZZFUZZ(1)", "x"}));
    default:
        // The name is put together at run time: with 2 as the subscript, the text @("c("_2_")")
        // refers to c(2).
        return "@(\"c(\"_" + b.intExpr() + "_\")\")";
    }
}

// The subscripts are added to the name that is read: with n="c", @n@(2) is c(2), and with
// g="^ZZFUZZ", @g@(1,2) is ^ZZFUZZ(1,2).
std::string subscriptIndirection(B& b)
{
    switch (b.below(3)) {
    case 0:
        return "@n@(" + b.intExpr() + ")";
    case 1:
        return "@g@(" + b.intExpr() + "," + b.intExpr() + ")";
    default:
        return "@\"c\"@(" + b.intExpr() + ")";
    }
}

// The tables hold plain functions taking the builder, so this one and variable() only pass on to
// its members.
std::string loopVariable(B& b)
{
    return b.loopVariable();
}

// ---- expressions --------------------------------------------------------------------

std::string number(B& b)
{
    // Several spellings are not canonical: 1E2 is 100 and 007 is 7, so the system has to normalise
    // them.
    return b.pick({"0", "1", "2", "3", "-1", ".5", "1.5", "10", "1E2", "007", ".1", "-2.5"});
}

std::string string(B& b)
{
    // These are M literals with their own quotes; the doubled quote in "x""y" stands for one.
    // "12x" counts as 12 in arithmetic, while "-0" as a subscript stays a string.
    return b.pick({"\"\"", "\"a\"", "\"ab\"", "\"a,b,c\"", "\"12x\"", "\"x\"\"y\"", "\"A\"",
                   "\" \"", "\"1\"", "\"-0\""});
}

std::string variable(B& b)
{
    return b.glvn();
}

std::string binary(B& b)
{
    // nest lives until the returned text is complete, so both operands are built within its scope.
    // The other makers that hold a Nest rely on the same thing.
    B::Nest nest(b);
    const char* op = b.pick({"+", "-", "*",  "/", "\\", "#",  "_",  "=",  "<",  ">",
                             "[", "]", "]]", "&", "!",  "'=", "'<", "'>", "'[", "**"});
    // No parentheses are added, and M works strictly from left to right: an operand 2*3 placed
    // after 1+ gives 1+2*3, which is 9. The nesting here is thus not the order of evaluation.
    return b.expr() + op + b.expr();
}

std::string unary(B& b)
{
    B::Nest nest(b);
    // In M the sign binds to the next operand alone, so "-" before a+b gives (-a)+b.
    return std::string(b.pick({"-", "+", "'"})) + b.expr();
}

std::string parenthesised(B& b)
{
    B::Nest nest(b);
    return "(" + b.expr() + ")";
}

std::string function(B& b)
{
    B::Nest nest(b);
    const ExpressionForm* f = chooseForm(b, functionForms());
    if (!f)
        return number(b);
    // Noted before building, so a function's name comes ahead of those of the forms within its
    // arguments.
    b.note(f->name);
    return f->build(b);
}

std::string special(B& b)
{
    return b.pick({"$t", "$x", "$y", "$ec", "$es", "$et", "$st", "$tl", "$tr", "$q"});
}

std::string systemSpecial(B& b)
{
    // Values such as $h and $j change with the time and the process, so they can't be expected to
    // match between two systems. The table row carries 0 in place of FormCommon.
    return b.pick({"$h", "$j", "$io", "$p", "$zt", "$ze", "$zv", "$zh", "$zchild", "$zeof"});
}

std::string extrinsic(B& b)
{
    // Where a call is not allowed, a number takes its place and the caller still gets a valid
    // expression.
    if (!b.mayCallExtrinsic())
        return number(b);
    B::Nest nest(b);
    return "$$F1^ZZFZ(" + b.expr() + ")";
}

std::string patternMatch(B& b)
{
    B::Nest nest(b);
    return b.expr() + (b.chance(20) ? "'?" : "?") + b.pattern();
}

// ---- intrinsic functions --------------------------------------------------------------

std::string fnLength(B& b)
{
    // The second form counts comma pieces: for "a,b,c" it gives 3, the first form 5.
    return b.chance(50) ? "$l(" + b.expr() + ")" : "$l(" + b.expr() + ",\",\")";
}
std::string fnExtract(B& b)
{
    switch (b.below(3)) {
    case 0:
        return "$e(" + b.expr() + ")";
    case 1:
        return "$e(" + b.expr() + "," + b.intExpr() + ")";
    default:
        return "$e(" + b.expr() + "," + b.intExpr() + "," + b.intExpr() + ")";
    }
}
std::string fnPiece(B& b)
{
    if (b.chance(50))
        return "$p(" + b.expr() + ",\",\"," + b.intExpr() + ")";
    // The delimiter is an expression here, so it can be empty or longer than one character.
    return "$p(" + b.expr() + "," + b.expr() + "," + b.intExpr() + "," + b.intExpr() + ")";
}
std::string fnFind(B& b)
{
    if (b.chance(50))
        return "$f(" + b.expr() + "," + b.expr() + ")";
    return "$f(" + b.expr() + "," + b.expr() + "," + b.intExpr() + ")";
}
std::string fnAscii(B& b)
{
    return b.chance(50) ? "$a(" + b.expr() + ")" : "$a(" + b.expr() + "," + b.intExpr() + ")";
}
std::string fnChar(B& b)
{
    // With the plain numbers of intExpr(), -1 to 3, the first code lies between 64 and 68. The
    // second has no offset, so it can be a control character, or -1, which adds no character.
    return "$c(65+" + b.intExpr() + "," + b.intExpr() + ")";
}
std::string fnData(B& b)
{
    return "$d(" + b.glvn() + ")";
}
std::string fnGet(B& b)
{
    return b.chance(50) ? "$g(" + b.glvn() + ")" : "$g(" + b.glvn() + "," + b.expr() + ")";
}
std::string fnIncrement(B& b)
{
    // A side effect inside an expression: the variable changes while the rest is being evaluated,
    // hence assignable() and not glvn().
    return b.chance(50) ? "$i(" + b.assignable() + ")"
                        : "$i(" + b.assignable() + "," + b.intExpr() + ")";
}
std::string fnOrder(B& b)
{
    return b.chance(60) ? "$o(" + b.subscripted() + ")" : "$o(" + b.subscripted() + ",-1)";
}
std::string fnQuery(B& b)
{
    return "$q(" + b.glvn() + ")";
}
std::string fnSelect(B& b)
{
    // The closing condition 1 is true, so $SELECT doesn't fail for want of a true one.
    return "$s(" + b.expr() + ":" + b.expr() + ",1:" + b.expr() + ")";
}
std::string fnTranslate(B& b)
{
    // a becomes x, while b and the comma have no counterpart and are deleted: "a,b,c" gives "xc".
    return "$tr(" + b.expr() + ",\"ab,\",\"x\")";
}
std::string fnReverse(B& b)
{
    return "$re(" + b.expr() + ")";
}
std::string fnJustify(B& b)
{
    if (b.chance(50))
        return "$j(" + b.expr() + "," + b.intExpr() + ")";
    // The last argument is the number of decimals and can be -1, an error GT.M calls JUSTFRACT.
    return "$j(" + b.expr() + "," + b.intExpr() + "," + b.intExpr() + ")";
}
std::string fnFnumber(B& b)
{
    const std::string code = B::quote(b.pick({",", "P", "T", "+", "-", "", ",+"}));
    if (b.chance(50))
        return "$fn(" + b.expr() + "," + code + ")";
    return "$fn(" + b.expr() + "," + code + "," + b.intExpr() + ")";
}
std::string fnName(B& b)
{
    return "$na(" + b.glvn() + ")";
}
std::string fnQlength(B& b)
{
    // $QLENGTH takes a name as a string, so $NAME makes one first: c(1,2) gives 2, a plain
    // variable 0.
    return "$ql($na(" + b.glvn() + "))";
}
std::string fnQsubscript(B& b)
{
    // An index of 0 asks for the name itself and -1 for its environment; from 1 on it asks for
    // subscripts.
    return "$qs($na(" + b.subscripted() + ")," + b.intExpr() + ")";
}
std::string fnText(B& b)
{
    return std::string("$t(") +
           b.pick({"A1^ZZFZ", "+1^ZZFZ", "A3+1^ZZFZ", "NOSUCH^ZZFZ", "J^ZZFZ"}) + ")";
}
std::string fnStack(B& b)
{
    return std::string("$st(") + b.pick({"-1", "0", "$st", "1"}) + ")";
}
std::string fnRandom(B& b)
{
    // Adding 1 turns 0 into 1, the smallest limit $RANDOM takes, for which the result is 0.
    return "$r(1+" + b.intExpr() + ")";
}
std::string fnList(B& b)
{
    switch (b.below(3)) {
    case 0:
        return "$lb(" + b.expr() + "," + b.expr() + ")";
    case 1:
        return "$li($lb(" + b.expr() + "," + b.expr() + ")," + b.intExpr() + ")";
    default:
        return "$ll($lb(" + b.expr() + "))";
    }
}

} // namespace

const std::vector<ExpressionForm>& glvnForms()
{
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    // subscripted() asks for "subscript indirection" by the same text: rename both together.
    static const std::vector<ExpressionForm> table = {
        {"local", 8, FormCommon, true, localRef},
        {"global", 4, FormCommon, true, globalRef},
        {"naked reference", 1, FormCommon, true, nakedRef},
        {"name indirection", 2, FormCommon, true, nameIndirection},
        {"subscript indirection", 2, FormCommon, true, subscriptIndirection},
    };
    return table;
}

const std::vector<ExpressionForm>& expressionForms()
{
    // The fourth field is false on the rows whose makers build operands or arguments, and true on
    // those that don't call expr() themselves. expr() passes its depth test to chooseForm beside
    // this table.
    static const std::vector<ExpressionForm> table = {
        {"number", 4, FormCommon, true, number},
        {"string", 4, FormCommon, true, string},
        {"variable", 6, FormCommon, true, variable},
        {"loop variable", 1, FormCommon, true, loopVariable},
        {"special variable", 2, FormCommon, true, special},
        {"system variable", 1, 0, true, systemSpecial},
        {"binary operator", 5, FormCommon, false, binary},
        {"unary operator", 1, FormCommon, false, unary},
        {"parentheses", 1, FormCommon, false, parenthesised},
        {"function", 5, FormCommon, false, function},
        {"extrinsic", 1, FormCommon, false, extrinsic},
        {"pattern", 2, FormCommon, false, patternMatch},
    };
    return table;
}

const std::vector<ExpressionForm>& functionForms()
{
    // Rows with 0 are outside the common subset; $RANDOM, for one, can't be expected to give equal
    // results on two systems.
    static const std::vector<ExpressionForm> table = {
        {"$LENGTH", 2, FormCommon, false, fnLength},
        {"$EXTRACT", 2, FormCommon, false, fnExtract},
        {"$PIECE", 2, FormCommon, false, fnPiece},
        {"$FIND", 1, FormCommon, false, fnFind},
        {"$ASCII", 1, FormCommon, false, fnAscii},
        {"$CHAR", 1, FormCommon, false, fnChar},
        {"$DATA", 2, FormCommon, false, fnData},
        {"$GET", 2, FormCommon, false, fnGet},
        {"$INCREMENT", 1, FormCommon, false, fnIncrement},
        {"$ORDER", 2, FormCommon, false, fnOrder},
        {"$QUERY", 1, FormCommon, false, fnQuery},
        {"$SELECT", 1, FormCommon, false, fnSelect},
        {"$TRANSLATE", 1, FormCommon, false, fnTranslate},
        {"$REVERSE", 1, FormCommon, false, fnReverse},
        {"$JUSTIFY", 1, FormCommon, false, fnJustify},
        {"$FNUMBER", 1, FormCommon, false, fnFnumber},
        {"$NAME", 1, FormCommon, false, fnName},
        {"$QLENGTH", 1, FormCommon, false, fnQlength},
        {"$QSUBSCRIPT", 1, FormCommon, false, fnQsubscript},
        {"$TEXT", 1, FormCommon, false, fnText},
        {"$STACK", 1, 0, false, fnStack},
        {"$RANDOM", 1, 0, false, fnRandom},
        {"$LIST", 1, 0, false, fnList},
    };
    return table;
}

// ---- the builder's makers ---------------------------------------------------------------

std::string ProgramBuilder::expr()
{
    // The makers call back into expr(), so text grows by recursion; the last argument becomes true
    // from depth 3 on.
    const ExpressionForm* f = chooseForm(*this, expressionForms(), m_depth >= 3);
    if (!f)
        return "1";
    note(f->name);
    return f->build(*this);
}

std::string ProgramBuilder::intExpr()
{
    // $LENGTH turns whatever expr() yields into a whole number of 0 or more. The depth test comes
    // first, so from depth 3 on this way back into expr() is closed.
    if (m_depth < 3 && chance(15)) {
        Nest nest(*this);
        return "$l(" + expr() + ")";
    }
    if (chance(10))
        return loopVariable();
    // 1 and 2 hold two of the seven places each; 0 and -1 bring in arguments below the first
    // position.
    return pick({"0", "1", "1", "2", "2", "3", "-1"});
}

std::string ProgramBuilder::glvn()
{
    // Opened before the form is chosen, so subscripts are built one scope further in than the
    // reference itself.
    Nest nest(*this);
    const ExpressionForm* f = chooseForm(*this, glvnForms());
    if (!f)
        return "a";
    note(f->name);
    return f->build(*this);
}

std::string ProgramBuilder::assignable()
{
    Nest nest(*this);
    // The indirection names are targets too outside the common subset: what they name
    // then changes under the forms that read them.
    if (!common() && chance(3))
        return pick({"v", "n", "g", "p", "z"});
    const ExpressionForm* f = chooseForm(*this, glvnForms());
    if (!f)
        return "a";
    note(f->name);
    return f->build(*this);
}

// Bare names only, with no subscripts and no indirection, so nothing here recurses.
std::string ProgramBuilder::localName()
{
    return pick({"a", "b", "x", "y", "c"});
}

std::string ProgramBuilder::subscripted()
{
    Nest nest(*this);
    switch (below(4)) {
    case 0:
        return "c(" + expr() + ")";
    case 1:
        return "^ZZFUZZ(" + expr() + ")";
    case 2:
        return "c(1," + expr() + ")";
    default:
        // n holds "c", so this is a node of c reached by indirection. Where that form isn't
        // allowed, c(1) keeps the promise of a subscripted result.
        return allowed("subscript indirection", FormCommon) ? "@n@(" + expr() + ")" : "c(1)";
    }
}

std::string ProgramBuilder::pattern()
{
    // This form has no row in the tables above, so it asks allowed() and calls note() itself.
    if (allowed("pattern indirection", FormCommon) && chance(25)) {
        note("pattern indirection");
        return "@p";
    }
    // 1N.E is one digit and then anything, so "12x" matches; 1.3N is one to three digits, and
    // 0.1"-"1.N an optional minus before digits, as in "-12".
    return pick({"1N.E", ".A", "1.3N", "1(1\"a\",1N)", ".E1\"x\"", "1U.L", "2N", ".P",
                 "0.1\"-\"1.N", ".AN", "1\"ab\".E"});
}

} // namespace oskra::fuzz
