/*
 * Copies the key lists of an .x animation, sorts them by time, and evaluates them at a tick time
 * into a bone matrix. Matrix keys, when present, win and are not blended: the key nearer in time
 * is taken. Otherwise scale, rotation and translation are each blended between the previous and
 * next indexes and the fraction s that FindKeySpan returns. They are then multiplied into one
 * matrix in that order.
 */
#include "anim/BoneKeys.h"

#include <algorithm>

#include "gfx/math/Quaternion.h"

namespace anim {
namespace {

template <class Key>
void SortByTime(std::vector<Key>& keys) {
    // The stable sort keeps the file order of keys that share a time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

gfx::Vec3 Lerp(const gfx::Vec3& a, const gfx::Vec3& b, float s) {
    return a + (b - a) * s;
}

}  // namespace

BoneKeys BoneKeys::From(const gfx::XAnimation& animation) {
    BoneKeys keys;
    keys.scale = animation.scaleKeys;
    keys.rotation = animation.rotationKeys;
    keys.position = animation.positionKeys;
    keys.matrix = animation.matrixKeys;
    SortByTime(keys.scale);
    SortByTime(keys.rotation);
    SortByTime(keys.position);
    SortByTime(keys.matrix);
    return keys;
}

bool EvaluateBoneKeys(const BoneKeys& keys, double ticks, const gfx::Matrix& initial,
                      gfx::Matrix& out) {
    if (!keys.matrix.empty()) {
        const KeySpan span = FindKeySpan(keys.matrix, ticks);
        // At s = 0.5 exactly the previous key is kept.
        out = keys.matrix[span.s > 0.5f ? span.next : span.previous].value;
        return true;
    }
    // With no keys at all, out is left untouched and the caller sees false.
    if (keys.scale.empty() && keys.rotation.empty() && keys.position.empty()) {
        return false;
    }
    gfx::Matrix m = gfx::Matrix::Identity();
    if (!keys.scale.empty()) {
        const KeySpan span = FindKeySpan(keys.scale, ticks);
        m *= gfx::Matrix::Scaling(
            Lerp(keys.scale[span.previous].value, keys.scale[span.next].value, span.s));
    }
    if (!keys.rotation.empty()) {
        const KeySpan span = FindKeySpan(keys.rotation, ticks);
        // Exporters do not always write unit quaternions.
        const gfx::Quaternion q =
            gfx::Normalize(gfx::Slerp(gfx::Conjugate(keys.rotation[span.previous].value),
                                      gfx::Conjugate(keys.rotation[span.next].value), span.s));
        m *= gfx::Matrix::RotationQuaternion(q);
    }
    if (!keys.position.empty()) {
        const KeySpan span = FindKeySpan(keys.position, ticks);
        m *= gfx::Matrix::Translation(
            Lerp(keys.position[span.previous].value, keys.position[span.next].value, span.s));
    } else {
        // Without position keys the bone keeps the translation of its initial matrix.
        m *= gfx::Matrix::Translation(initial.TranslationPart());
    }
    out = m;
    return true;
}

}  // namespace anim
