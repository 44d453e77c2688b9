/*
 * Compiles arithmetic text into a tree with ExprCompile, evaluates it with ExprEval and releases
 * it with ExprFree. Tables of values and error positions pin down the grammar, and separate tests
 * cover bound variables, caller functions, constant folding and random text. A compile reports
 * position 0 on success, or a null tree and a position counted from 1 on failure. Bound variables
 * and closure contexts are reached by address, so they must live as long as the tree that uses
 * them.
 */
#include "geometry/ExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace {

// Runs the whole cycle of compile, evaluate and free. Text that does not compile gives NaN, so a
// caller who expects NaN must check the error position too.
double Evaluate(const char* text, int32_t* error = nullptr, const ExprVariable* vars = nullptr, int count = 0)
{
    // Neither success (0) nor a text position (1 and up) is -1, so a position that was not written
    // shows up.
    int32_t position = -1;
    ExprNode* n = ExprCompile(text, vars, count, &position);
    if (error) *error = position;
    const double v = n ? ExprEval(n) : std::nan("");
    ExprFree(n);
    return v;
}

struct ValueCase
{
    const char* text;
    double expected;
    double tolerance;
};

class ExpressionValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P(ExpressionValue, Evaluates)
{
    const ValueCase& c = GetParam();
    int32_t error = -1;
    const double v = Evaluate(c.text, &error);
    // Without this check, a failed compile would pass for an expected NaN such as that of fac(-1).
    EXPECT_EQ(error, 0) << c.text;
    // NaN equals nothing, itself included, and infinity minus infinity is NaN, so neither can rely
    // on a plain difference against a tolerance.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(v)) << c.text << " gave " << v;
    else if (std::isinf(c.expected))
        EXPECT_EQ(v, c.expected) << c.text;
    else
        EXPECT_NEAR(v, c.expected, c.tolerance) << c.text;
}

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

// Powers group from the left, 2^3^2 = 8^2 = 64, and a leading minus binds first, -2^2 = (-2)^2 =
// 4. A comma yields its right side, and % takes the sign of the left operand. A function without
// brackets takes just the next operand: sqrt 16 + 1 is 5. sin, cos, tan and their inverses work in
// degrees, but atan2 returns radians. log is base 10. fac drops the fraction, and 13! no longer
// fits 32 bits and gives infinity. An exponent mark without digits is ignored, so 1e is 1.
INSTANTIATE_TEST_SUITE_P(Examples, ExpressionValue,
    testing::Values(ValueCase { "1,2", 2, 0 }, ValueCase { "(1,2)*3", 6, 0 }, ValueCase { "2^3^2", 64, 0 },
        ValueCase { "-2^2", 4, 0 }, ValueCase { "--3", 3, 0 }, ValueCase { "2+3*4", 14, 0 },
        ValueCase { "(2+3)*4", 20, 0 }, ValueCase { "10-4-3", 3, 0 }, ValueCase { "12/3/2", 2, 0 },
        ValueCase { "-7%3", -1, 0 }, ValueCase { "7%-3", 1, 0 }, ValueCase { "sin 30", 0.5, 1e-12 },
        ValueCase { "cos(60)", 0.5, 1e-12 }, ValueCase { "atan2(1,1)", 0.7853981633974483, 1e-15 },
        ValueCase { "atan 1", 45, 1e-10 }, ValueCase { "log 100", 2, 1e-15 },
        ValueCase { "log10(100)", 2, 1e-15 }, ValueCase { "ln e", 1, 1e-15 },
        ValueCase { "pi()", 3.141592653589793, 0 }, ValueCase { "pi", 3.141592653589793, 0 },
        ValueCase { "sqrt 16", 4, 0 }, ValueCase { "sqrt(16)", 4, 0 }, ValueCase { "sqrt 4^2", 4, 0 },
        ValueCase { "sqrt 16 + 1", 5, 0 }, ValueCase { "fac 0", 1, 0 }, ValueCase { "fac 2.9", 2, 0 },
        ValueCase { "fac(-1)", NaN, 0 }, ValueCase { "fac 12", 479001600, 0 }, ValueCase { "fac 13", Inf, 0 },
        ValueCase { "ncr(5,2)", 10, 0 }, ValueCase { "npr(5,2)", 20, 0 }, ValueCase { "ncr(2,5)", NaN, 0 },
        ValueCase { "ncr(5,4)", 5, 0 }, ValueCase { "pow(2,3)", 8, 0 }, ValueCase { "1e", 1, 0 },
        ValueCase { "1e3", 1000, 0 }, ValueCase { "1e+3", 1000, 0 }, ValueCase { "1e600", Inf, 0 },
        ValueCase { "1e-600", 0, 0 }, ValueCase { "2.5e-1", 0.25, 1e-16 }, ValueCase { ".5", 0.5, 0 },
        ValueCase { "1/0", Inf, 0 }, ValueCase { "sqrt(-1)", NaN, 0 }, ValueCase { "ln 0", -Inf, 0 },
        ValueCase { "0.0000000000000000001", 0, 0 }, ValueCase { " 1 +\t2\n", 3, 0 },
        ValueCase { "abs(-3)+ceil 1.2+floor 1.8", 6, 0 }, ValueCase { "acos 0.5", 60, 1e-9 },
        ValueCase { "asin 0.5", 30, 1e-9 }, ValueCase { "tan 45", 1, 1e-11 },
        ValueCase { "exp 0+cosh 0+sinh 0+tanh 0", 2, 0 }));

struct ErrorCase
{
    const char* text;
    int32_t position;
};

class ExpressionError : public testing::TestWithParam<ErrorCase>
{
};

// A failed compile must return null as well as the position, and freeing that null tree must be
// harmless.
TEST_P(ExpressionError, FailsAtPosition)
{
    const ErrorCase& c = GetParam();
    int32_t error = -1;
    ExprNode* n = ExprCompile(c.text, nullptr, 0, &error);
    EXPECT_EQ(n, nullptr) << c.text;
    ExprFree(n);
    EXPECT_EQ(error, c.position) << c.text;
}

// An unexpected character is reported where it stands: 3 for the star in 2+*3, 8 for the second
// comma in pow(2,3,4). An unknown name or bad number is reported at its last character, 5 for
// 2+abc, and text that ends too soon at its final one. Names are case-sensitive, so Sin fails at
// its capital S. Empty text gives 1.
INSTANTIATE_TEST_SUITE_P(Examples, ExpressionError,
    testing::Values(ErrorCase { "", 1 }, ErrorCase { "2+*3", 3 }, ErrorCase { "2+abc", 5 },
        ErrorCase { "Sin(30)", 1 }, ErrorCase { "2 3", 3 }, ErrorCase { "2(3)", 2 }, ErrorCase { "2pi", 3 },
        ErrorCase { "pi(1)", 4 }, ErrorCase { "pow(2)", 6 }, ErrorCase { "pow(2,3,4)", 8 },
        ErrorCase { "pow 2", 5 }, ErrorCase { ".", 1 }, ErrorCase { "1.2.3", 5 }, ErrorCase { "(1+2", 4 },
        ErrorCase { "1+2)", 4 }, ErrorCase { "2#", 2 }, ErrorCase { "2+", 2 }, ErrorCase { "sqrt", 4 },
        ErrorCase { "PI", 1 }, ErrorCase { "x", 1 }));

TEST(ExpressionEvaluator, LongMantissaKeepsMagnitudeAndFirstEighteenDigits)
{
    // Of the 25 digits the first 18 form the mantissa, and the other 7 only scale it, hence the
    // factor 1e7.
    const double v = Evaluate("1234567890123456789012345");
    EXPECT_DOUBLE_EQ(v, 123456789012345678.0 * 1e7);
    // Leading zeros count among the eighteen.
    EXPECT_DOUBLE_EQ(Evaluate("0.1234567890123456789"), 0.12345678901234567);
}

TEST(ExpressionEvaluator, BoundVariablesAreReadAtEachEvaluationAndHideBuiltins)
{
    double m = 1.0;
    double sinValue = 7.0;
    // The entry named sin takes precedence over the built-in function, so the name can stand alone
    // without an argument.
    const ExprVariable vars[]
        = { { "m", &m, ExprVariableKind, nullptr }, { "sin", &sinValue, ExprVariableKind, nullptr } };
    int32_t error = -1;
    ExprNode* n = ExprCompile("2*m+sin", vars, 2, &error);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ExprEval(n), 9.0);
    // The tree is not compiled again: 2*1+7 = 9 turns into 2*25.4+0 = 50.8 because it reads both
    // variables through their addresses.
    m = 25.4;
    sinValue = 0;
    EXPECT_DOUBLE_EQ(ExprEval(n), 50.8);
    ExprFree(n);
}

double Twice(double x)
{
    return 2 * x;
}

// A closure receives its context pointer ahead of the numeric arguments.
double Scaled(void* context, double a, double b)
{
    return *static_cast<double*>(context) * (a + b);
}

int calls = 0;
double Counted()
{
    ++calls;
    return 3;
}

TEST(ExpressionEvaluator, CallerFunctionsAndClosures)
{
    double factor = 10;
    // The void pointer loses the function's signature, so the kind must state the right number of
    // arguments. ExprPure permits folding with constant arguments, and counted goes without it
    // because each call changes the counter.
    const ExprVariable vars[] = {
        { "twice", reinterpret_cast<const void*>(&Twice), ExprFunction1 | ExprPure, nullptr },
        { "scaled", reinterpret_cast<const void*>(&Scaled), ExprClosure2, &factor },
        { "counted", reinterpret_cast<const void*>(&Counted), ExprFunction0, nullptr },
    };
    int32_t error = -1;
    ExprNode* n = ExprCompile("twice 3 + scaled(1, 2) + counted", vars, 3, &error);
    ASSERT_NE(n, nullptr);
    // Reset after the compile, so that the count covers the evaluations alone.
    calls = 0;
    EXPECT_EQ(ExprEval(n), 6 + 30 + 3);
    // The closure reads factor through its context at each call, so its term drops from 10*3 = 30
    // to 1*3 = 3.
    factor = 1;
    EXPECT_EQ(ExprEval(n), 6 + 3 + 3);
    // An impure function is not folded at compile time but called at each evaluation.
    EXPECT_EQ(calls, 2);
    ExprFree(n);
    EXPECT_TRUE(std::isnan(ExprEval(nullptr)));
    ExprFree(nullptr);
}

TEST(ExpressionEvaluator, PureSubtreesFoldToOneConstant)
{
    ExprNode* n = ExprCompile("sqrt(16)*2+1", nullptr, 0, nullptr);
    ASSERT_NE(n, nullptr);
    // The mask keeps the low five bits, which hold the kind, so flag bits above them do not
    // disturb the comparison.
    EXPECT_EQ(n->type & 0x1f, ExprConstantKind);
    EXPECT_EQ(n->value, 9.0);
    ExprFree(n);
    double x = 2;
    const ExprVariable v { "x", &x, ExprVariableKind, nullptr };
    // x keeps the product from folding, but its right operand 2+3 still becomes a constant.
    n = ExprCompile("x*(2+3)", &v, 1, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->type & 0x1f, ExprFunction2);
    EXPECT_EQ(static_cast<ExprNode*>(n->parameters[1])->type & 0x1f, ExprConstantKind);
    ExprFree(n);
}

// Random junk must compile or fail with a position inside the text, never crash
// or leak (the sanitizers watch).
TEST(ExpressionEvaluator, RandomTextNeverCrashes)
{
    static const char alphabet[] = "0123456789.eE+-*/^%(),  \tabcdefghijklmnopqrstuvwxyzSX_#";
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> length(0, 24);
    // sizeof counts the closing null, so the last usable index is two below it.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
    const char* words[] = { "sin", "pow(", "ncr(", "fac", "pi", "e", "1e600", "atan2(", ",", "sqrt" };
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    double m = 1;
    const ExprVariable vars[] = { { "m", &m, ExprVariableKind, nullptr } };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            // About one step in five adds a whole word, so that function calls turn up more often
            // than single letters would produce them.
            if (pick(rng) % 5 == 0)
                text += words[word(rng)];
            else
                text += alphabet[pick(rng)];
        }
        int32_t error = -1;
        ExprNode* node = ExprCompile(text.c_str(), vars, 1, &error);
        if (node) {
            EXPECT_EQ(error, 0) << text;
            (void)ExprEval(node);
            ExprFree(node);
        } else {
            EXPECT_GE(error, 1) << text;
            // Empty text has size 0 but fails at position 1, hence the lower bound of 1 on the
            // limit.
            EXPECT_LE(error, std::max<int>(1, int(text.size()))) << text;
        }
    }
}

} // namespace
