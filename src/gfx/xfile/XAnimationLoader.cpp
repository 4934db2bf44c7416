/*
 * Turns parsed .x data objects into animation data. LoadAnimationSetFromXof walks the Animation
 * children of an AnimationSet and builds one XAnimation from each: the frame it targets, its keys
 * (read through ReadKeys) and its options. ReadKeys reads one AnimationKey object into the
 * animation's tracks, keeping its keys only when the whole object reads cleanly. Problems with
 * keys or frames become warnings rather than failures. AnimTicksPerSecond looks separately through
 * the document's objects for the tick rate.
 */
#include "gfx/xfile/XAnimationLoader.h"

namespace gfx {

namespace {

// Prefix for warnings and errors: the template name, the object name in quotes when it has one,
// then " at " and the object's position.
std::string Label(const XDataObject& object) {
    std::string label = object.TemplateName();
    if (!object.Name().empty()) {
        label += " '" + object.Name() + "'";
    }
    return label + " at " + object.Position().ToString();
}

// Key type numbers as stored in an AnimationKey; types 3 and 4 both carry a 4×4 matrix.
constexpr uint32_t kRotation = 0;
constexpr uint32_t kScale = 1;
constexpr uint32_t kPosition = 2;
constexpr uint32_t kMatrix = 3;
constexpr uint32_t kMatrixToo = 4;

void ReadKeys(const XDataObject& keyObject, XAnimation& animation,
              std::vector<std::string>& warnings) {
    XValueCursor cursor = keyObject.Values();
    uint32_t keyType = cursor.Dword();
    uint32_t keyCount = cursor.Dword();
    if (!cursor.Ok()) {
        warnings.push_back(Label(keyObject) + ": not laid out as AnimationKey; dropped");
        return;
    }
    // Values per key: 4 for a rotation, 3 for a scale or position, 16 for a matrix. Any other type
    // drops the object with a warning.
    uint32_t expected = 0;
    switch (keyType) {
        case kRotation:
            expected = 4;
            break;
        case kScale:
        case kPosition:
            expected = 3;
            break;
        case kMatrix:
        case kMatrixToo:
            expected = 16;
            break;
        default:
            warnings.push_back(Label(keyObject) + ": unknown key type " + std::to_string(keyType) +
                               "; dropped");
            return;
    }
    // Read into a scratch animation so a bad key leaves the track untouched.
    XAnimation keys;
    // Each key is a time, a value count and the values. One bad count drops the whole object, e.g.
    // a rotation key that claims 3 values.
    for (uint32_t k = 0; k < keyCount; ++k) {
        int32_t time = cursor.Int();
        uint32_t valueCount = cursor.Dword();
        if (!cursor.Ok() || valueCount != expected) {
            warnings.push_back(Label(keyObject) + ": key " + std::to_string(k) + " has " +
                               std::to_string(valueCount) + " values instead of " +
                               std::to_string(expected) + "; the keys are dropped");
            return;
        }
        if (keyType == kRotation) {
            // The stored order is w, x, y, z, while the Quaternion constructor takes w last.
            float w = cursor.Float();
            float x = cursor.Float();
            float y = cursor.Float();
            float z = cursor.Float();
            keys.rotationKeys.push_back({time, Quaternion(x, y, z, w)});
        } else if (keyType == kScale || keyType == kPosition) {
            float x = cursor.Float();
            float y = cursor.Float();
            float z = cursor.Float();
            Vec3 value(x, y, z);
            (keyType == kScale ? keys.scaleKeys : keys.positionKeys).push_back({time, value});
        } else {
            XMatrixKey key{time, Matrix()};
            // The sixteen floats fill the matrix row by row: the first four become row 0.
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    key.value.m[row][column] = cursor.Float();
                }
            }
            keys.matrixKeys.push_back(key);
        }
    }
    // Catches data that runs out inside the last key's values, which the per-key check never sees.
    // With keyCount 0, nothing is appended.
    if (!cursor.Ok()) {
        warnings.push_back(Label(keyObject) + ": keys cut short; dropped");
        return;
    }
    // Keys add to those from earlier AnimationKey objects of the same animation, so separate
    // objects can fill the rotation, scale and position tracks.
    auto append = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    append(animation.rotationKeys, keys.rotationKeys);
    append(animation.scaleKeys, keys.scaleKeys);
    append(animation.positionKeys, keys.positionKeys);
    append(animation.matrixKeys, keys.matrixKeys);
}

}  // namespace

bool LoadAnimationSetFromXof(const XDataObject& setObject, XAnimationSet& out,
                             std::vector<std::string>& warnings, std::string* error) {
    // Reset first, so a failed call leaves an empty set.
    out = XAnimationSet();
    if (!setObject.Is("AnimationSet")) {
        if (error != nullptr) {
            *error = Label(setObject) + ": is not an AnimationSet data object";
        }
        return false;
    }
    out.name = setObject.Name();
    for (const XChild& child : setObject.Children()) {
        const XDataObject* animationObject = child.Get();
        // Skips children that are not Animation objects, and references that resolve to nothing.
        if (animationObject == nullptr || !animationObject->Is("Animation")) {
            continue;
        }
        XAnimation animation;
        animation.name = animationObject->Name();
        for (const XChild& part : animationObject->Children()) {
            if (part.IsReference()) {
                // Only the first frame named, whether by reference or by an inline Frame, is kept.
                if (animation.frameName.empty()) {
                    // The name as written; the frame may be missing from this file.
                    animation.frameName =
                        part.Get() != nullptr ? part.Get()->Name() : part.referenceName;
                }
                continue;
            }
            const XDataObject& object = *part.object;
            if (object.Is("Frame")) {
                if (animation.frameName.empty()) {
                    animation.frameName = object.Name();
                }
            } else if (object.Is("AnimationKey")) {
                ReadKeys(object, animation, warnings);
            } else if (object.Is("AnimationOptions")) {
                XValueCursor cursor = object.Values();
                uint32_t openClosed = cursor.Dword();
                uint32_t quality = cursor.Dword();
                // The options replace the defaults only when both dwords read.
                if (cursor.Ok()) {
                    animation.openClosed = openClosed;
                    animation.positionQuality = quality;
                }
            }
        }
        // An animation without a frame is still kept, with a warning.
        if (animation.frameName.empty()) {
            warnings.push_back(Label(*animationObject) + ": names no frame");
        }
        out.animations.push_back(std::move(animation));
    }
    return true;
}

std::optional<uint32_t> AnimTicksPerSecond(const XDocument& document) {
    // The first AnimTicksPerSecond object with a readable dword wins. With none, the result is
    // nullopt.
    for (const auto& object : document.Objects()) {
        if (object->Is("AnimTicksPerSecond")) {
            XValueCursor cursor = object->Values();
            uint32_t ticks = cursor.Dword();
            if (cursor.Ok()) {
                return ticks;
            }
        }
    }
    return std::nullopt;
}

}  // namespace gfx
