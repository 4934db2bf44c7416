// Text .x bodies: the input follows a "xof 0303txt 0032" header. A first byte
// '6' is taken off and selects a "0064" header (64-bit floats).
#include <cstdint>

#include "XFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '6') {
        xfuzz::LoadAndCheck("xof 0302txt 0064", data + 1, size - 1);
    } else {
        xfuzz::LoadAndCheck("xof 0303txt 0032", data, size);
    }
    return 0;
}
