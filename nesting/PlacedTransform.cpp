#include "nesting/PlacedTransform.h"

#include "shapes/GroupShape.h"
#include "shapes/Shape.h"

namespace FullNest {

Matrix2 PlacedTransform(const Shape& shape, const Matrix2& t)
{
    const Matrix2 parent = shape.Parent ? shape.Parent->GetWorldTransform() : Matrix2 {};
    return Matrix2::Multiply(Matrix2::Multiply(shape.GetWorldTransform(), t), parent.Inverted());
}

} // namespace FullNest
