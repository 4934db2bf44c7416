#pragma once
// The species pictures: one side view per species, painted over the body
// plan of its mesh (FishPlan.h) so that the colours land on the model.

#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace content {

struct SpeciesArt {
    int index = 0;  // the species table's index (2 to 42)
    const char* name = "";
    const char* mesh = "";     // mesh file of the species table
    const char* texture = "";  // texture file of the species table
};

// Every species with a picture, in table order.
const std::vector<SpeciesArt>& SpeciesArtList();

// The side view of a species: 256 x 128 A8R8G8B8 (painted larger and
// shrunk), transparent outside the silhouette and between fin rays.
gfx::Image PaintSpecies(const SpeciesArt& species);

// All pictures side by side with their names' numbers, for the docs.
gfx::Image SpeciesContactSheet();

}  // namespace content
