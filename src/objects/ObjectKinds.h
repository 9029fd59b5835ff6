// The six scene-object kinds as the object-file loader sees them: one table
// of {keyword, block reader}, handed to LoadObjectFile, LoadEnvironments and
// LoadWorlds (scene/ObjectFile.h). Each reader consumes its block (up to and
// including its "end" line), makes the object and Adds it to the load.
#pragma once

#include "scene/ObjectFile.h"

// In the order the kind lines are tested: "sphere", "billboard", "flare",
// "mesh", "flame", "ps".
extern const ObjectKindTable ObjectKinds;

void ReadSphereBlock(BlockLines& block, ObjectFileLoad& load);
void ReadBillboardBlock(BlockLines& block, ObjectFileLoad& load);
void ReadFlareBlock(BlockLines& block, ObjectFileLoad& load);
void ReadMeshBlock(BlockLines& block, ObjectFileLoad& load);
void ReadFlameBlock(BlockLines& block, ObjectFileLoad& load);
void ReadParticleSystemBlock(BlockLines& block, ObjectFileLoad& load);
