#pragma once

#include "picture.h"
#include "random_source.h"

// What the platform supplies to a routine beyond its own arguments.
struct EngineContext {
    RandomSource& random;
    PictureBox& workBox; // the hidden work box: layers and the thumbnail pass through it
    LayerFolder& layers;
    unsigned threads = 0; // worker threads for the passes; 0: all cores
};
