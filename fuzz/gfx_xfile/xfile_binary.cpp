// Binary .x bodies: the first byte selects the float size (odd: 64-bit), the
// rest follows a "xof 0303bin" header.
#include <cstdint>

#include "XFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    bool wide = (data[0] & 1) != 0;
    xfuzz::LoadAndCheck(wide ? "xof 0303bin 0064" : "xof 0303bin 0032", data + 1, size - 1);
    return 0;
}
