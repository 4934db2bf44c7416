// MSZIP-compressed .x files: the input is the body after the header (size
// field and blocks); its first byte chooses compressed text or binary.
#include <cstdint>

#include "XFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    bool text = (data[0] & 1) != 0;
    xfuzz::LoadAndCheck(text ? "xof 0303tzip0032" : "xof 0303bzip0032", data + 1, size - 1);
    return 0;
}
