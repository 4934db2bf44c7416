/*
 * Walks a compressed scene store and passes each file it names to a FileCollector. Mesh and
 * texture names are resolved through the resource search, while path-list entries are taken only
 * when they exist as written.
 */
#include "store/SceneFiles.h"

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "store/ResourceSearch.h"

namespace store {
namespace {

// Empty names are skipped, and names the search cannot find are dropped without a message.
void AddFound(const std::string& wanted, FileCollector& collector) {
    if (wanted.empty()) {
        return;
    }
    if (auto found = FindResourceFile(wanted)) {
        collector.Add(*found);
    }
}

}  // namespace

bool CollectSceneFiles(const std::string& sceneFile, FileCollector& collector) {
    auto bytes = platform::ReadWholeFile(sceneFile);
    if (!bytes) {
        platform::ShowMessage("ERR 43007");
        return false;
    }
    KeyedChunkStore scene;
    // A store that will not decompress or lacks key 0 is rejected without a message.
    if (!scene.LoadCompressed(*bytes) || !scene.Has(0)) {
        return false;
    }
    // Object records sit at keys 1000 to 1499. Gaps are skipped, and a record that does not load
    // adds nothing.
    for (int32_t i = 0; i < 500; ++i) {
        auto record = scene.GetSpan(1000 + i);
        if (record.data() == nullptr) {
            continue;
        }
        KeyedChunkStore object;
        if (object.Load(record)) {
            AddFound(platform::TextField(object.GetSpan(1000)), collector);
        }
    }
    KeyedChunkStore paths;
    auto pathList = scene.GetSpan(20);
    if (pathList.data() != nullptr && paths.Load(pathList)) {
        for (const auto& entry : paths.Entries()) {
            std::string path = platform::TextField(entry.blob);
            if (platform::FileExists(path)) {
                collector.Add(path);
            }
        }
    }
    KeyedChunkStore textures;
    auto textureList = scene.GetSpan(101);
    if (textureList.data() != nullptr && textures.Load(textureList)) {
        for (int32_t key = 100; key < 1100; ++key) {
            auto entry = textures.GetSpan(key);
            // Entries of 255 bytes or fewer cannot hold a path at offset 255 and are passed over.
            if (entry.size() > 255) {
                AddFound(platform::TextField(entry, 255), collector);
            }
        }
    }
    return true;
}

}  // namespace store
