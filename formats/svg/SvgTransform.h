#pragma once

#include "core/Matrix2.h"

class QDomElement;
class QString;
class SvgElement;

// The element's "transform" attribute as one matrix; the rightmost function
// acts first. An empty or missing attribute is the identity. False, with the
// identity, when any function is unknown or lacks a valid number: one bad
// function discards the whole list.
bool ParseSvgTransform(const QDomElement& element, Matrix2& out);
bool ParseSvgTransform(const SvgElement& element, Matrix2& out);
bool ParseSvgTransformText(const QString& text, Matrix2& out);

// A linear part with an entry of a million or more (or not a number), or a
// determinant below 1e-9 in size: elements placed by it are skipped.
bool IsDegenerateTransform(const Matrix2& m);
