#include "shapes/ShapeProjectServices.h"

ShapeProjectServices& ShapeProjectServices::Get()
{
    static ShapeProjectServices services;
    return services;
}

void RegisterSharedPathData(PathShape* path, Project* project)
{
    const auto share = ShapeProjectServices::Get().shareGeometry;
    if (path && share) share(project, path);
}
