#pragma once
// The keys of one bone frame in one animation set of a .x file, and their
// evaluation at a time in ticks (the key times' unit).
//
// Matrix keys: local = ticks modulo the last key's time; the next key is the
// first whose time is above local, the previous one the key before it (the
// first key when the next is the first); with s = (local - previous time) /
// (next time - previous time) (0 for equal times) the next key's matrix is
// taken when s > 0.5, else the previous one's.
//
// Otherwise, from identity: scale keys are blended linearly and the scaling
// post-multiplied; rotation keys are blended spherically, both quaternions
// conjugated (the file's quaternions turn the other way round than the row-
// vector matrices here), and the rotation post-multiplied; position keys are
// blended linearly and the translation post-multiplied, and without them the
// translation of the frame's initial matrix. Each track is wrapped by its own
// last key time.
//
// A track whose last key time is 0 or less (a single key, or keys that all
// sit at 0) holds its first key. Keys are sorted by time when set, so "last"
// is the latest.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/xfile/XAnimationLoader.h"

namespace anim {

struct BoneKeys {
    std::vector<gfx::XVectorKey> scale;
    std::vector<gfx::XRotationKey> rotation;
    std::vector<gfx::XVectorKey> position;
    std::vector<gfx::XMatrixKey> matrix;

    // The keys of an animation, each track sorted by time (equal times keep
    // their file order).
    static BoneKeys From(const gfx::XAnimation& animation);

    bool Empty() const {
        return scale.empty() && rotation.empty() && position.empty() && matrix.empty();
    }
};

// The frame's animated matrix at ticks, or false (out unchanged) when the
// keys hold nothing to evaluate.
bool EvaluateBoneKeys(const BoneKeys& keys, double ticks, const gfx::Matrix& initial,
                      gfx::Matrix& out);

// Where a time falls between the keys of a track whose times are given by
// timeOf(i) for i < count (sorted): the previous and next key and the
// fraction s between them, after wrapping ticks by the last key's time.
struct KeySpan {
    size_t previous = 0;
    size_t next = 0;
    float s = 0.0f;
};
template <class Keys>
KeySpan FindKeySpan(const Keys& keys, double ticks) {
    KeySpan span;
    const size_t count = keys.size();
    if (count == 0) {
        return span;
    }
    const double last = keys[count - 1].time;
    if (!(last > 0.0)) {
        return span;
    }
    double local = std::fmod(ticks, last);
    if (local < 0.0) {
        local += last;
    }
    size_t next = count - 1;
    for (size_t i = 0; i < count; ++i) {
        if (keys[i].time > local) {
            next = i;
            break;
        }
    }
    span.next = next;
    span.previous = next > 0 ? next - 1 : 0;
    const double t0 = keys[span.previous].time;
    const double t1 = keys[span.next].time;
    span.s = t1 != t0 ? static_cast<float>((local - t0) / (t1 - t0)) : 0.0f;
    return span;
}

}  // namespace anim
