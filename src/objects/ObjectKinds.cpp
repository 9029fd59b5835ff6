#include "objects/ObjectKinds.h"

namespace {

// Kind lines are prefix tests and the first match wins, so the order is part
// of the script language. A new kind goes in here with its reader.
const ObjectKind Kinds[] = {
    {"sphere", ReadSphereBlock}, {"billboard", ReadBillboardBlock}, {"flare", ReadFlareBlock},
    {"mesh", ReadMeshBlock},     {"flame", ReadFlameBlock},         {"ps", ReadParticleSystemBlock},
};

} // namespace

constinit const ObjectKindTable ObjectKinds{Kinds};
