/*
 * Checks a tank file by opening it with the tank key, then copies it into the data folder, writes
 * its preview beside it when there is one, and records it as the current tank.
 */
#include "store/TankInstall.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "store/PackedArchive.h"

namespace store {

bool InstallTank(std::string path, const platform::Folders& folders) {
    if (!path.empty() && path.back() == '"') {
        path.pop_back();
    }
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        platform::ShowMessage("Cant find:%s", path.c_str());
        return false;
    }
    // The archive is opened on a separate copy; the file written into the data folder comes from
    // bytes as read.
    std::vector<uint8_t> image = *bytes;
    PackedArchive archive;
    archive.Open(image, PackedArchive::TankKey());
    // There is no Flash preview on this platform, so a tank without "pflash"
    // is still a tank when it carries its project record.
    auto preview = archive.Find("pflash");
    if (!preview && !archive.Find("pr")) {
        platform::ShowMessage("err 564 %d", static_cast<int>(archive.Entries().size()));
        return false;
    }
    if (!platform::MakeFolders(folders.data)) {
        platform::ShowMessage("Cant find:%s", folders.data.c_str());
        return false;
    }
    // When the source already lies at its data-folder path, the copy is skipped. "AQ" is written
    // only after every write has succeeded, and a failed write returns false without a message.
    std::string installed = folders.DataPath(path);
    if (preview && !platform::WriteWholeFile(platform::ReplaceExtension(installed, ".bin"),
                                             preview->data(), preview->size())) {
        return false;
    }
    if (installed != path && !platform::WriteWholeFile(installed, *bytes)) {
        return false;
    }
    platform::WriteSettingString("AQ", installed);
    return true;
}

}  // namespace store
