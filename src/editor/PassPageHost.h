#pragma once
// What a pass page of the material editor needs from the window that holds
// it: the scene being edited, an edit step before each change, the colour
// picker, the texture viewer and the scene tree.

#include <cstdint>

namespace fx {
class TexturePass;
}
namespace scene {
class Scene;
}

namespace editor {

class ColourSwatch;

// The colours of a texture pass the picker edits: the colour set's three
// (ids 1 to 3 on the colour set) and the texture factor (id 1 on the pass).
enum class PassColour { Diffuse = 1, Emissive = 2, Specular = 3, TextureFactor = 4 };

class PassPageHost {
public:
    virtual ~PassPageHost() = default;

    // The scene whose materials are shown, or null: then nothing is edited.
    virtual scene::Scene* EditedScene() = 0;
    // Before each change of a pass: one step of the edit history. Changes
    // with the same non-zero coalescing key in a row (typing in one field)
    // make one step, until EndGesture.
    virtual void BeforeEdit(const char* name, uintptr_t coalesce = 0) = 0;
    virtual void EndGesture() = 0;
    // Points the colour picker at a colour of the pass, the swatch to repaint.
    virtual void EditColour(ColourSwatch& swatch, fx::TexturePass& pass, PassColour which) = 0;
    // Shows a texture in the texture viewer.
    virtual void ShowTexture(int32_t id) = 0;
    // A texture was added to the library: the scene tree lists it.
    virtual void TexturesChanged() = 0;
};

}  // namespace editor
