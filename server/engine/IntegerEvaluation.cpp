// Integer evaluation. Most arithmetic in M code is on small integers: counters, positions,
// lengths, sums. Done on text, each operator reads its operands' digits and writes its
// result's, and the next operator reads them again. evalInteger carries such values as a
// long long from the leaves (integer literals, locals holding plain integers, $LENGTH) up
// through + - * \ #, and falls back to the text operators of Number.h as soon as an
// operand or a result is not an integer of at most 18 digits, so the results are the same.
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/StackGuard.h"

#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

namespace {

std::string textOperation(char op, std::string_view a, std::string_view b)
{
    switch (op) {
    case '+':
        return add(a, b);
    case '-':
        return subtract(a, b);
    case '*':
        return multiply(a, b);
    case '\\':
        return integerDivide(a, b);
    default:
        return modulo(a, b);
    }
}

const FunctionDef* lengthFunction()
{
    static const FunctionDef* const length = findFunction("LENGTH");
    return length;
}

const FunctionDef* pieceFunction()
{
    static const FunctionDef* const piece = findFunction("PIECE");
    return piece;
}

bool literalInteger(const Node& literal, long long& out)
{
    NodeFacts::Known known = literal.facts.integer(out);
    if (known == NodeFacts::Known::Nothing) {
        bool is = plainInteger(literal.text, out);
        literal.facts.noteInteger(is, out);
        return is;
    }
    return known == NodeFacts::Known::Yes;
}

} // namespace

bool JobContext::evalInteger(const Node& node, long long& out, std::string& text)
{
    switch (node.kind) {
    case NodeKind::Literal:
        if (literalInteger(node, out))
            return true;
        text = node.text;
        return false;
    case NodeKind::Local: {
        const LocalValue& value = localEntry(node);
        if (value.integer(out))
            return true;
        text = value.text();
        return false;
    }
    case NodeKind::Unary: {
        char op = node.text[0];
        if (op != '+' && op != '-')
            break;
        checkEvaluationStack();
        long long x = 0;
        if (evalInteger(*node.kids[0], x, text)) {
            out = op == '-' ? -x : x;
            return true;
        }
        text = op == '-' ? negate(text) : canonic(text);
        return false;
    }
    case NodeKind::Binary: {
        if (!isIntegerOperator(node.text))
            break;
        checkEvaluationStack();
        char op = node.text[0];
        long long x = 0, y = 0;
        std::string a, b;
        bool xInteger = evalInteger(*node.kids[0], x, a);
        // A literal right operand ("+1", "#4") is read here, without a call of its own.
        const Node& right = *node.kids[1];
        bool yInteger =
            right.kind != NodeKind::Literal ? evalInteger(right, y, b) : literalInteger(right, y);
        if (!yInteger && right.kind == NodeKind::Literal)
            b = right.text;
        if (xInteger && yInteger && integerOperation(op, x, y, out))
            return true;
        if (xInteger)
            a = integerToString(x);
        if (yInteger)
            b = integerToString(y);
        text = textOperation(op, a, b);
        return false;
    }
    case NodeKind::Extrinsic: {
        LocalValue value = extrinsicValue(node);
        if (value.integer(out))
            return true;
        text = value.takeText();
        return false;
    }
    case NodeKind::Function:
        if (node.function == lengthFunction() && node.kids.size() == 1 &&
            node.kids[0]->kind != NodeKind::Omitted) {
            std::string holder;
            const Node& of = *node.kids[0];
            out = static_cast<long long>(of.kind == NodeKind::Function &&
                                                 of.function == pieceFunction()
                                             ? pieceOf(*this, of, holder).size()
                                             : operand(of, holder).size());
            return true;
        }
        break;
    default:
        break;
    }
    text = eval(node);
    return plainInteger(text, out);
}

} // namespace oskra::server
