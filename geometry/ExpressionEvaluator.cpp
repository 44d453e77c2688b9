/*
 * Compiles a formula from text into a tree of nodes and evaluates that tree as often as needed.
 * ExprCompile primes the Parser with one token; then List, Expression, Term, Factor, Power and
 * Base descend by precedence, each leaving the first token it can't use for its caller. Fold then
 * replaces constant pure subtrees by their values. ExprEval walks the result and reads variables
 * through their pointers, so these must outlive the tree, which ExprFree releases.
 */
#include "geometry/ExpressionEvaluator.h"

#include "core/DecimalConverter.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Fn0 = double (*)();
using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);
using Fn3 = double (*)(double, double, double);
using Fn4 = double (*)(double, double, double, double);
using Fn5 = double (*)(double, double, double, double, double);
using Fn6 = double (*)(double, double, double, double, double, double);
using Fn7 = double (*)(double, double, double, double, double, double, double);
using Cl0 = double (*)(void*);
using Cl1 = double (*)(void*, double);
using Cl2 = double (*)(void*, double, double);
using Cl3 = double (*)(void*, double, double, double);
using Cl4 = double (*)(void*, double, double, double, double);
using Cl5 = double (*)(void*, double, double, double, double, double);
using Cl6 = double (*)(void*, double, double, double, double, double, double);
using Cl7 = double (*)(void*, double, double, double, double, double, double, double);
using AnyFn = void (*)();

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Angles in degrees convert with this shorter value, not with full-precision pi.
constexpr double DegreePi = 3.14159265359;

// The low five bits give the kind of node; flags such as ExprPure are combined with it in the same
// integer and must stay out of those bits.
int Kind(int32_t type)
{
    return type & 0x1f;
}

bool IsFunction(int32_t type)
{
    return Kind(type) >= ExprFunction0 && Kind(type) <= ExprFunction7;
}

bool IsClosure(int32_t type)
{
    return Kind(type) >= ExprClosure0 && Kind(type) <= ExprClosure7;
}

int Arity(int32_t type)
{
    // The low three bits are the argument count, which holds only while ExprFunction0 and
    // ExprClosure0 are multiples of eight and the kinds after them are consecutive.
    return (IsFunction(type) || IsClosure(type)) ? (Kind(type) & 7) : 0;
}

ExprNode* NewNode(int32_t type)
{
    // A closure gets one extra slot after its arguments for the context pointer, so a closure of
    // two arguments has three. Constants and variables get none.
    const int pointers = Arity(type) + (IsClosure(type) ? 1 : 0);
    // Zeroed memory matters: a parse that stops early leaves null arguments, which ExprFree and
    // ExprEval accept. Memory from calloc must go back through std::free, not delete.
    auto* node = static_cast<ExprNode*>(
        std::calloc(1, offsetof(ExprNode, parameters) + sizeof(void*) * size_t(pointers)));
    if (!node) throw std::bad_alloc();
    node->type = type;
    return node;
}

void FreeArguments(ExprNode* node)
{
    // Stops at the arity, so a closure's context, which belongs to the caller, is not freed. The
    // argument pointers dangle afterwards; the caller must free the node or turn it into a
    // constant.
    for (int i = 0; i < Arity(node->type); ++i)
        ExprFree(static_cast<ExprNode*>(node->parameters[i]));
}

// Built-ins.
double Add(double a, double b)
{
    return a + b;
}
double Sub(double a, double b)
{
    return a - b;
}
double Mul(double a, double b)
{
    return a * b;
}
double Div(double a, double b)
{
    // A zero divisor isn't caught: under IEEE arithmetic 1/0 gives infinity and 0/0 gives NaN.
    return a / b;
}
double Mod(double a, double b)
{
    // The result has the sign of the dividend and may be fractional: -7 % 3 is -1 and 5.5 % 2 is
    // 1.5.
    return std::fmod(a, b);
}
double Pow(double a, double b)
{
    return std::pow(a, b);
}
double Negate(double a)
{
    return -a;
}
double Comma(double, double b)
{
    // Both operands are evaluated before the call, but only the last one counts, so "1, 2" gives
    // 2.
    return b;
}

double Abs(double a)
{
    return std::fabs(a);
}
double Acos(double a)
{
    // Gives degrees; an argument outside -1 to 1 yields NaN.
    return std::acos(a) * 180.0 / DegreePi;
}
double Asin(double a)
{
    return std::asin(a) * 180.0 / DegreePi;
}
double Atan(double a)
{
    return std::atan(a) * 180.0 / DegreePi;
}
double Atan2(double y, double x)
{
    // The result is in radians, while acos, asin and atan give degrees.
    return std::atan2(y, x);
}
double Ceil(double a)
{
    return std::ceil(a);
}
double Cos(double a)
{
    // Takes degrees. Because of the shortened pi, cos(90) comes to about -1e-13, so results at
    // such angles shouldn't be compared with exact values.
    return std::cos(a / 180.0 * DegreePi);
}
double Cosh(double a)
{
    return std::cosh(a);
}
double E()
{
    return 2.718281828459045;
}
double Exp(double a)
{
    return std::exp(a);
}
double Floor(double a)
{
    return std::floor(a);
}
double Ln(double a)
{
    return std::log(a);
}
double Log10(double a)
{
    return std::log10(a);
}
double Pi()
{
    return 3.141592653589793;
}
double Sin(double a)
{
    return std::sin(a / 180.0 * DegreePi);
}
double Sinh(double a)
{
    return std::sinh(a);
}
double Sqrt(double a)
{
    return std::sqrt(a);
}
double Tan(double a)
{
    return std::tan(a / 180.0 * DegreePi);
}
double Tanh(double a)
{
    return std::tanh(a);
}

// Larger values are turned away before the cast to uint32_t, which would be undefined for them.
constexpr double MaxUnsigned = 4294967295.0;

double Fac(double a)
{
    if (std::isnan(a) || a < 0.0) return NaN;
    if (a > MaxUnsigned) return Inf;
    // The fraction is dropped, so fac(3.9) is 6. fac(0) skips the loop and gives 1.
    const auto n = static_cast<uint32_t>(a);
    uint32_t result = 1;
    for (uint32_t i = 1; i <= n; ++i) {
        // Tests by division before multiplying, since the product would wrap silently. 12! is
        // 479001600 and fits; at 13 the quotient is 8, so the result is infinity.
        if (i > UINT32_MAX / result) return Inf;
        result *= i;
        if (i == UINT32_MAX) break;
    }
    return double(result);
}

double Ncr(double n, double r)
{
    if (std::isnan(n) || std::isnan(r) || n < 0.0 || r < 0.0 || n < r) return NaN;
    if (n > MaxUnsigned || r > MaxUnsigned) return Inf;
    const auto un = static_cast<uint32_t>(n);
    auto ur = static_cast<uint32_t>(r);
    // Choosing r items or leaving out r items gives the same count, so the shorter loop is used:
    // ncr(5, 3) runs as ncr(5, 2).
    if (ur > un / 2) ur = un - ur;
    uint32_t result = 1;
    for (uint32_t i = 1; i <= ur; ++i) {
        const uint32_t factor = un - ur + i;
        if (result > UINT32_MAX / factor) return Inf;
        // The division leaves no remainder, because after step i the result is itself a binomial
        // coefficient. For ncr(5, 2) it goes 4 / 1 = 4, then 4 * 5 / 2 = 10. Dividing first would
        // lose digits.
        result = result * factor / i;
        if (i == UINT32_MAX) break;
    }
    return double(result);
}

double Npr(double n, double r)
{
    // Every choice of r items can be ordered in r! ways: npr(5, 2) is 10 * 2 = 20. NaN from Ncr
    // carries through, and r above 12 makes Fac infinite.
    return Ncr(n, r) * Fac(r);
}

// The type must match the function's real signature, because ExprEval picks the cast for the
// erased pointer from it alone.
struct Builtin
{
    const char* name;
    AnyFn function;
    int32_t type;
};

template<typename F> AnyFn Erase(F f)
{
    return reinterpret_cast<AnyFn>(f);
}

// Sorted by name for the binary search.
const Builtin Builtins[] = {
    { "abs", Erase(&Abs), ExprFunction1 | ExprPure },
    { "acos", Erase(&Acos), ExprFunction1 | ExprPure },
    { "asin", Erase(&Asin), ExprFunction1 | ExprPure },
    { "atan", Erase(&Atan), ExprFunction1 | ExprPure },
    { "atan2", Erase(&Atan2), ExprFunction2 | ExprPure },
    { "ceil", Erase(&Ceil), ExprFunction1 | ExprPure },
    { "cos", Erase(&Cos), ExprFunction1 | ExprPure },
    { "cosh", Erase(&Cosh), ExprFunction1 | ExprPure },
    { "e", Erase(&E), ExprFunction0 | ExprPure },
    { "exp", Erase(&Exp), ExprFunction1 | ExprPure },
    { "fac", Erase(&Fac), ExprFunction1 | ExprPure },
    { "floor", Erase(&Floor), ExprFunction1 | ExprPure },
    { "ln", Erase(&Ln), ExprFunction1 | ExprPure },
    { "log", Erase(&Log10), ExprFunction1 | ExprPure },
    { "log10", Erase(&Log10), ExprFunction1 | ExprPure },
    { "ncr", Erase(&Ncr), ExprFunction2 | ExprPure },
    { "npr", Erase(&Npr), ExprFunction2 | ExprPure },
    { "pi", Erase(&Pi), ExprFunction0 | ExprPure },
    { "pow", Erase(&Pow), ExprFunction2 | ExprPure },
    { "sin", Erase(&Sin), ExprFunction1 | ExprPure },
    { "sinh", Erase(&Sinh), ExprFunction1 | ExprPure },
    { "sqrt", Erase(&Sqrt), ExprFunction1 | ExprPure },
    { "tan", Erase(&Tan), ExprFunction1 | ExprPure },
    { "tanh", Erase(&Tanh), ExprFunction1 | ExprPure },
};

// An entry longer than the identifier compares greater.
int CompareName(const char* identifier, size_t length, const char* name)
{
    const int c = std::strncmp(identifier, name, length);
    if (c != 0) return c;
    // This read stays inside name: all length characters matched, so its terminator can't come
    // earlier. "ata" against "atan" gives -1 and sends the search to the lower half.
    return name[length] == '\0' ? 0 : -1;
}

const Builtin* FindBuiltin(const char* identifier, size_t length)
{
    size_t lo = 0;
    size_t hi = sizeof Builtins / sizeof Builtins[0];
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = CompareName(identifier, length, Builtins[mid].name);
        if (c == 0) return &Builtins[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

enum class Token
{
    End,
    Error,
    Number,
    Variable,
    Function,
    Infix,
    Open,
    Close,
    Separator
};

// Holds one token of lookahead. Next overwrites the token and its values, so a method copies what
// it still needs before calling it. Nothing calls Next once the token is Error, so the first error
// survives to ExprCompile and next stays where it occurred.
struct Parser
{
    const char* start = nullptr;
    const char* next = nullptr;
    Token token = Token::Error;
    double number = 0;
    const double* bound = nullptr;
    AnyFn function = nullptr;
    int32_t functionType = 0;
    void* context = nullptr;
    const ExprVariable* variables = nullptr;
    int32_t count = 0;

    void Next();
    ExprNode* List();
    ExprNode* Expression();
    ExprNode* Term();
    ExprNode* Factor();
    ExprNode* Power();
    ExprNode* Base();
    ExprNode* Binary(AnyFn fn, ExprNode* a, ExprNode* b);
};

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void Parser::Next()
{
    for (;;) {
        const char c = *next;
        // The end isn't stepped over, so a further call finds it again instead of reading past the
        // terminator.
        if (c == '\0') {
            token = Token::End;
            return;
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            const char* end = next;
            number = ConvertDecimal(next, &end);
            if (end == next) {
                // A point without digits is no number.
                ++next;
                token = Token::Error;
            } else {
                next = end;
                token = Token::Number;
            }
            return;
        }
        // Names start with a lower-case letter; capitals fall through to the error case below.
        if (c >= 'a' && c <= 'z') {
            const char* begin = next;
            while (IsIdentifierChar(*next))
                ++next;
            const size_t length = size_t(next - begin);
            // The caller's entries are searched before the built-ins, so one named "e" hides the
            // constant. Among equal names the first wins.
            for (int32_t i = 0; i < count; ++i) {
                const char* name = variables[i].name;
                if (name && std::strlen(name) == length && std::strncmp(name, begin, length) == 0) {
                    const int32_t type = variables[i].type;
                    if (Kind(type) == ExprVariableKind) {
                        token = Token::Variable;
                        bound = static_cast<const double*>(variables[i].address);
                    } else if (IsFunction(type) || IsClosure(type)) {
                        token = Token::Function;
                        function = reinterpret_cast<AnyFn>(const_cast<void*>(variables[i].address));
                        functionType = type;
                        context = variables[i].context;
                    } else {
                        token = Token::Error;
                    }
                    return;
                }
            }
            if (const Builtin* b = FindBuiltin(begin, length)) {
                token = Token::Function;
                function = b->function;
                functionType = b->type;
                context = nullptr;
            } else {
                token = Token::Error;
            }
            return;
        }
        ++next;
        switch (c) {
        case '+':
            token = Token::Infix;
            function = Erase(&Add);
            return;
        case '-':
            token = Token::Infix;
            function = Erase(&Sub);
            return;
        case '*':
            token = Token::Infix;
            function = Erase(&Mul);
            return;
        case '/':
            token = Token::Infix;
            function = Erase(&Div);
            return;
        case '^':
            token = Token::Infix;
            function = Erase(&Pow);
            return;
        case '%':
            token = Token::Infix;
            function = Erase(&Mod);
            return;
        case '(':
            token = Token::Open;
            return;
        case ')':
            token = Token::Close;
            return;
        case ',':
            token = Token::Separator;
            return;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            // Goes round the outer loop, so blanks separate tokens but never become one.
            continue;
        default:
            token = Token::Error;
            return;
        }
    }
}

ExprNode* Parser::Binary(AnyFn fn, ExprNode* a, ExprNode* b)
{
    ExprNode* node = NewNode(ExprFunction2 | ExprPure);
    node->function = fn;
    node->parameters[0] = a;
    node->parameters[1] = b;
    return node;
}

ExprNode* Parser::Base()
{
    ExprNode* node = nullptr;
    switch (token) {
    case Token::Number:
        node = NewNode(ExprConstantKind);
        node->value = number;
        Next();
        return node;
    case Token::Variable:
        node = NewNode(ExprVariableKind);
        node->bound = bound;
        Next();
        return node;
    case Token::Function: {
        const int32_t type = functionType;
        const int arity = Arity(type);
        node = NewNode(type);
        node->function = function;
        // The context sits right behind the last argument, where ExprEval looks for it.
        if (IsClosure(type)) node->parameters[arity] = context;
        Next();
        if (arity == 0) {
            // Parentheses are optional without arguments: "pi" and "pi()" are the same, but
            // anything between them is an error.
            if (token == Token::Open) {
                Next();
                if (token != Token::Close)
                    token = Token::Error;
                else
                    Next();
            }
        } else if (arity == 1) {
            // A single argument needs no parentheses and binds tighter than any binary operator:
            // "sqrt 4 + 5" is 7, and "sin 30^2" squares the sine.
            node->parameters[0] = Power();
        } else {
            if (token != Token::Open) {
                token = Token::Error;
                return node;
            }
            int i = 0;
            for (; i < arity; ++i) {
                Next();
                // Arguments are read by Expression rather than List, so that a comma ends the
                // argument instead of becoming the comma operator.
                node->parameters[i] = Expression();
                if (token != Token::Separator) break;
            }
            // Accepts only the exact count. pow(2) closes at i = 0 and fails; in pow(1, 2, 3) the
            // loop runs out on a separator and fails too.
            if (token == Token::Close && i == arity - 1)
                Next();
            else if (token != Token::Error)
                token = Token::Error;
        }
        return node;
    }
    case Token::Open:
        Next();
        node = List();
        if (token != Token::Close)
            token = Token::Error;
        else
            Next();
        return node;
    default:
        // Even on an error a node is returned, so the callers can build on it without null checks;
        // ExprCompile later frees the whole tree.
        node = NewNode(ExprConstantKind);
        node->value = NaN;
        token = Token::Error;
        return node;
    }
}

ExprNode* Parser::Power()
{
    int negations = 0;
    // Operators are told apart by the address of their function, so each needs a function of its
    // own.
    while (token == Token::Infix && (function == Erase(&Add) || function == Erase(&Sub))) {
        if (function == Erase(&Sub)) ++negations;
        Next();
    }
    ExprNode* base = Base();
    // Signs cancel in pairs: "--2" needs no extra node, while "---2" gets a single Negate.
    if (negations % 2 == 0) return base;
    ExprNode* node = NewNode(ExprFunction1 | ExprPure);
    node->function = Erase(&Negate);
    node->parameters[0] = base;
    return node;
}

ExprNode* Parser::Factor()
{
    ExprNode* node = Power();
    while (token == Token::Infix && function == Erase(&Pow)) {
        Next();
        // Powers group from the left, so 2^3^2 is 64. Signs belong to the operands, which makes
        // -2^2 equal 4 and lets 2^-1 work.
        node = Binary(Erase(&Pow), node, Power());
    }
    return node;
}

ExprNode* Parser::Term()
{
    ExprNode* node = Factor();
    while (token == Token::Infix
        && (function == Erase(&Mul) || function == Erase(&Div) || function == Erase(&Mod))) {
        // Saved first, because Next and the parsing of the right operand both overwrite function.
        const AnyFn fn = function;
        Next();
        node = Binary(fn, node, Factor());
    }
    return node;
}

ExprNode* Parser::Expression()
{
    ExprNode* node = Term();
    while (token == Token::Infix && (function == Erase(&Add) || function == Erase(&Sub))) {
        const AnyFn fn = function;
        Next();
        node = Binary(fn, node, Term());
    }
    return node;
}

ExprNode* Parser::List()
{
    ExprNode* node = Expression();
    while (token == Token::Separator) {
        Next();
        node = Binary(Erase(&Comma), node, Expression());
    }
    return node;
}

void Fold(ExprNode* node)
{
    if (!node || Kind(node->type) == ExprConstantKind || Kind(node->type) == ExprVariableKind) return;
    const int arity = Arity(node->type);
    bool allConstant = true;
    for (int i = 0; i < arity; ++i) {
        auto* arg = static_cast<ExprNode*>(node->parameters[i]);
        // Arguments are folded even when the node itself must stay: in "x + 2 * 3" the product
        // becomes 6 while the sum still reads x on each evaluation.
        Fold(arg);
        if (!arg || Kind(arg->type) != ExprConstantKind) allConstant = false;
    }
    // A function without ExprPure may give another result next time, so it is kept and called on
    // each evaluation. Pure ones without arguments, such as pi, always fold.
    if (!(node->type & ExprPure) || !allConstant) return;
    const double value = ExprEval(node);
    // Evaluating and freeing must come before the type changes, since both take the argument count
    // from it.
    FreeArguments(node);
    node->type = ExprConstantKind;
    node->value = value;
}

double Arg(const ExprNode* node, int i)
{
    return ExprEval(static_cast<const ExprNode*>(node->parameters[i]));
}

} // namespace

// The caller owns the returned tree and releases it with ExprFree. The variables array is needed
// only during this call; the addresses and contexts it holds are used by later evaluations. The
// error position is 0 on success and otherwise counts from 1.
ExprNode* ExprCompile(const char* text, const ExprVariable* variables, int32_t count, int32_t* errorPosition)
{
    if (!text) {
        if (errorPosition) *errorPosition = 1;
        return nullptr;
    }
    Parser parser;
    parser.start = text;
    parser.next = text;
    parser.variables = variables;
    parser.count = variables ? count : 0;
    parser.Next();
    ExprNode* root = parser.List();
    // List stops at the first token it can't use, so text left over is an error as well: "2 3"
    // fails with position 3, just after the second number was read.
    if (parser.token != Token::End) {
        ExprFree(root);
        if (errorPosition) {
            const auto position = int32_t(parser.next - parser.start);
            *errorPosition = position < 1 ? 1 : position;
        }
        return nullptr;
    }
    Fold(root);
    if (errorPosition) *errorPosition = 0;
    return root;
}

double ExprEval(const ExprNode* n)
{
    // A null tree, such as the result of a failed compile, evaluates to NaN.
    if (!n) return NaN;
    const int kind = Kind(n->type);
    switch (kind) {
    case ExprConstantKind:
        return n->value;
    case ExprVariableKind:
        return n->bound ? *n->bound : NaN;
    case ExprFunction0:
        return reinterpret_cast<Fn0>(n->function)();
    case ExprFunction1:
        return reinterpret_cast<Fn1>(n->function)(Arg(n, 0));
    case ExprFunction2:
        // Each case restores the exact signature before the call, as calling through another one
        // is undefined. C++ doesn't fix the order in which the arguments are evaluated, so
        // functions with side effects can't rely on it.
        return reinterpret_cast<Fn2>(n->function)(Arg(n, 0), Arg(n, 1));
    case ExprFunction3:
        return reinterpret_cast<Fn3>(n->function)(Arg(n, 0), Arg(n, 1), Arg(n, 2));
    case ExprFunction4:
        return reinterpret_cast<Fn4>(n->function)(Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3));
    case ExprFunction5:
        return reinterpret_cast<Fn5>(n->function)(Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4));
    case ExprFunction6:
        return reinterpret_cast<Fn6>(n->function)(
            Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4), Arg(n, 5));
    case ExprFunction7:
        return reinterpret_cast<Fn7>(n->function)(
            Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4), Arg(n, 5), Arg(n, 6));
    default:
        break;
    }
    if (IsClosure(n->type)) {
        void* ctx = n->parameters[Arity(n->type)];
        switch (kind) {
        case ExprClosure0:
            return reinterpret_cast<Cl0>(n->function)(ctx);
        case ExprClosure1:
            return reinterpret_cast<Cl1>(n->function)(ctx, Arg(n, 0));
        case ExprClosure2:
            return reinterpret_cast<Cl2>(n->function)(ctx, Arg(n, 0), Arg(n, 1));
        case ExprClosure3:
            return reinterpret_cast<Cl3>(n->function)(ctx, Arg(n, 0), Arg(n, 1), Arg(n, 2));
        case ExprClosure4:
            return reinterpret_cast<Cl4>(n->function)(ctx, Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3));
        case ExprClosure5:
            return reinterpret_cast<Cl5>(n->function)(
                ctx, Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4));
        case ExprClosure6:
            return reinterpret_cast<Cl6>(n->function)(
                ctx, Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4), Arg(n, 5));
        case ExprClosure7:
            return reinterpret_cast<Cl7>(n->function)(
                ctx, Arg(n, 0), Arg(n, 1), Arg(n, 2), Arg(n, 3), Arg(n, 4), Arg(n, 5), Arg(n, 6));
        default:
            break;
        }
    }
    return NaN;
}

void ExprFree(ExprNode* node)
{
    if (!node) return;
    // The arguments go first, because their pointers and count are stored in the node. Bound
    // variables and closure contexts are left alone.
    FreeArguments(node);
    std::free(node);
}
