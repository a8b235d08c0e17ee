#pragma once
// Conversions between the component layer's value types and the foundation's.
#include "LibCore/gznColor3.h"
#include "LibCore/gznObject.h"
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/gznString.h"
#include "LibCore/properties/gznVariant.h"
#include "LibCore/gznVector3.h"
#include "MorCore/values/Color3f.h"
#include "MorCore/values/PropertySet.h"
#include "MorCore/Str.h"
#include "MorCore/values/Variant.h"
#include "MorCore/values/Vec3d.h"

namespace mor {

gzn::Vec3d toGznVec3d(const Vec3d& value);
Vec3d fromGznVec3d(const gzn::Vec3d& value);

gzn::Color3f toGznColor3f(const Color3f& value);
// Through the checking constructor when all components lie in 0..1, otherwise copied
// without any check.
Color3f fromGznColor3f(const gzn::Color3f& value);

gzn::Variant toGznVariant(const Variant& value);
Variant fromGznVariant(const gzn::Variant& value);

gzn::ref<gzn::PropertySet> toGznPropertySet(const PropertySet& propertySet);
gzn::ref<gzn::PropertySetCollection> toGznPropertySetCollection(const PropertySetCollection& collection);

} // namespace mor
