#pragma once

#include <cstdint>

// One node of a compiled expression. The low five bits of `type` hold the kind:
// 0 variable, 1 constant, 8 + n a function of n arguments, 16 + n a closure of n
// arguments called with its context first; ExprPure marks a node that may be
// folded. A node is one heap block just large enough for its parameter
// pointers (a closure keeps its context after its arguments) and owns them.
struct ExprNode
{
    int32_t type;
    union {
        double value;
        const double* bound;
        void (*function)();
    };
    void* parameters[];
};

enum : int32_t
{
    ExprVariableKind = 0,
    ExprConstantKind = 1,
    ExprFunction0 = 8,
    ExprFunction1,
    ExprFunction2,
    ExprFunction3,
    ExprFunction4,
    ExprFunction5,
    ExprFunction6,
    ExprFunction7,
    ExprClosure0 = 16,
    ExprClosure1,
    ExprClosure2,
    ExprClosure3,
    ExprClosure4,
    ExprClosure5,
    ExprClosure6,
    ExprClosure7,
    ExprPure = 32,
};

// A name the caller binds for an expression: a double (type 0) or a function or
// closure of a kind as in ExprNode, plus ExprPure when it may be folded. The
// bound objects must outlive every tree compiled against them.
struct ExprVariable
{
    const char* name;
    const void* address;
    int32_t type;
    void* context;
};

// Compiles `text`; returns the root or null. `errorPosition` (may be null) gets
// 0 on success, else the count of characters read up to and including the
// token where compiling stopped (at least 1).
ExprNode* ExprCompile(const char* text, const ExprVariable* variables, int32_t count, int32_t* errorPosition);
// The value of a tree; variables are read now. A null node gives NaN.
double ExprEval(const ExprNode* node);
// Frees a tree with all its descendants; null is allowed.
void ExprFree(ExprNode* node);
