/*
 * GetRuntime gives the one process-wide Runtime, built on first call.
 */
#include "platform/Runtime.h"

namespace platform {

Runtime& GetRuntime() {
    static Runtime runtime;
    return runtime;
}

}  // namespace platform
