#pragma once
// The labels the material editor shows for stored codes. Each function
// answers a label for any code; codes outside a table get the table's
// fallback label.

#include <cstdint>

namespace fx {

// D3DTEXTUREOP 1..24; anything else "DISABLE".
const char* TextureOpName(uint32_t op);
// D3DTA, low four bits 0..3; anything else "Diffuse".
const char* TextureArgName(uint32_t arg);
// D3DTEXTUREFILTERTYPE, low four bits 0..3; anything else " NONE".
const char* FilterName(uint32_t filter);
// D3DCMPFUNC, low four bits 1..8; anything else "0".
const char* CompareName(uint32_t func);
// D3DBLEND, low four bits 1..13; anything else "SRCCOLOR".
const char* BlendName(uint32_t blend);
// D3DCULL 1..3; anything else "".
const char* CullName(uint32_t cull);
// D3DFILLMODE 1..3; anything else "".
const char* FillName(uint32_t fill);

// Codes the editor's filter lists offer: 0 to 5.
inline constexpr uint32_t kFilterListCount = 6;

}  // namespace fx
