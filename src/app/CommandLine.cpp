/*
 * Turns the program's command line into a StartRequest. ParseCommandLine strips its own switches
 * in a fixed order (--install, --window, /t, /installsat, then /f with its quoted path). It then
 * translates XScreenSaver's switches into the program's /s, /p style and finally picks the run
 * mode from what remains. Switches are matched on a lowercased copy, while paths are cut from the
 * original text at the same offsets. The other functions join arguments into one line, take a .x2
 * or .p3 document out of an argument list, and derive the frame time and whether drawing goes into
 * a given window.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/Files.h"

namespace app {
namespace {

bool Contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// The window number that starts `skip` characters after position `at`;
// decimal, or hexadecimal with 0x as XScreenSaver writes window ids.
uint64_t NumberAfter(const std::string& text, size_t at, size_t skip) {
    // A missing switch or nothing after the skip gives 0, which callers read as no window.
    // strtoull with base 0 reads 0x as hexadecimal and a leading 0 as octal, stopping at the first
    // character that fits neither.
    if (at == std::string::npos || at + skip >= text.size()) {
        return 0;
    }
    return std::strtoull(text.c_str() + at + skip, nullptr, 0);
}

std::string Trimmed(std::string text) {
    // Only blanks are trimmed; tabs and other white space stay.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    // Splits on blanks alone, and runs of blanks yield no empty words. When the last word reaches
    // the end, end is npos, which ends the loop.
    while (at < text.size()) {
        size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        at = end;
    }
    return words;
}

// A switch in XScreenSaver's spelling: one dash or two.
bool IsHackSwitch(const std::string& word, const char* name) {
    std::string_view text = word;
    // The two-dash prefix is tested first so that '--root' yields 'root' and not '-root'.
    if (text.starts_with("--")) {
        text.remove_prefix(2);
    } else if (text.starts_with("-")) {
        text.remove_prefix(1);
    } else {
        return false;
    }
    return text == name;
}

// Takes XScreenSaver's switches out of the remaining switches and puts the
// program's own in their place.
std::string MapXScreenSaverSwitches(const std::string& switches,
                                    const std::string& environmentWindow, StartRequest& request) {
    std::string windowId;
    bool root = false;
    std::string rest;
    const std::vector<std::string> words = Words(switches);
    // Example: '-window-id 0x1a00003 -fps' sets windowId to '0x1a00003' and showFrameCounter,
    // leaves rest empty, and returns '/p 0x1a00003'.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A -window-id or -delay that is the last word has no value, falls through to the final
        // branch and is kept in rest.
        if (IsHackSwitch(word, "window-id") && i + 1 < words.size()) {
            windowId = words[++i];
        } else if (word.starts_with("-window-id=") || word.starts_with("--window-id=")) {
            windowId = word.substr(word.find('=') + 1);
        } else if (IsHackSwitch(word, "root")) {
            root = true;
        } else if (IsHackSwitch(word, "fps")) {
            request.showFrameCounter = true;
        } else if (IsHackSwitch(word, "delay") && i + 1 < words.size()) {
            // Negative delays clamp to 0, and atoll gives 0 for text that is not a number, so any
            // -delay given makes HackFrameTime use it.
            request.frameDelayMicroseconds = std::max<int64_t>(0, std::atoll(words[++i].c_str()));
        } else {
            rest += (rest.empty() ? "" : " ") + word;
        }
    }
    // These are substring tests over the whole rest, so any word containing one of these pairs
    // counts.
    const bool ownModeSwitch = Contains(rest, "/s") || Contains(rest, "/c") ||
                               Contains(rest, "/a") || Contains(rest, "/p");
    // An explicit window id wins over -root, which wins over the environment window. The
    // environment window alone is used only when the line carries no mode switch of its own.
    if (!windowId.empty()) {
        request.hack = true;
        return rest + (rest.empty() ? "" : " ") + "/p " + windowId;
    }
    if (root) {
        request.hack = true;
        if (!environmentWindow.empty()) {
            return rest + (rest.empty() ? "" : " ") + "/s /p " + environmentWindow;
        }
        // -root without an environment window runs the saver in the root window.
        request.rootWindow = true;
        return rest + (rest.empty() ? "" : " ") + "/s";
    }
    if (!environmentWindow.empty() && !ownModeSwitch) {
        request.hack = true;
        return rest + (rest.empty() ? "" : " ") + "/s /p " + environmentWindow;
    }
    return rest;
}

// "--window" as a word of its own ("--window-id" is XScreenSaver's).
size_t FindWindowedSwitch(const std::string& line) {
    // Example: in '--window-id 5' the match at 0 has '-' at position 8 and is skipped. A
    // '--window' at the end of the line or before a blank is returned.
    for (size_t at = line.find("--window"); at != std::string::npos;
         at = line.find("--window", at + 1)) {
        size_t end = at + 8;
        if (end == line.size() || line[end] == ' ') {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

// The return after the switch covers values outside the enumerators.
const char* RunModeName(RunMode mode) {
    switch (mode) {
        case RunMode::Editor:
            return "editor";
        case RunMode::Saver:
            return "screensaver";
        case RunMode::Configure:
            return "configure";
        case RunMode::ChangePassword:
            return "change password";
        case RunMode::Preview:
            return "preview";
        case RunMode::Exit:
            return "exit";
    }
    return "editor";
}

// Starts at 1 to skip the program name. Arguments are joined with single blanks and not quoted, so
// one holding blanks is split again by Words.
std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += arguments[i];
    }
    return line;
}

// Removes and returns the first argument longer than three characters, not starting with a dash
// and ending in .x2 or .p3 in any case. The function returns right after erase, so the invalidated
// iterator is never advanced. Returns empty when nothing matches.
std::string TakeDocumentArgument(std::vector<std::string>& arguments) {
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        std::string lower = platform::ToLower(*it);
        bool document = lower.size() > 3 && lower[0] != '-' &&
                        (lower.ends_with(".x2") || lower.ends_with(".p3"));
        if (document) {
            std::string path = *it;
            arguments.erase(it);
            return path;
        }
    }
    return {};
}

StartRequest ParseCommandLine(const std::string& rawCommandLine, bool marked,
                              const platform::Folders& folders,
                              const std::string& xscreensaverWindow) {
    StartRequest request;
    // Switches are matched on the lowercased copy; paths are taken from the
    // same offsets of the original text, since Linux file names keep case.
    // Both copies always receive the same edits.
    std::string raw = rawCommandLine;
    std::string line = platform::ToLower(raw);
    // assign gives both copies the same text, keeping their offsets aligned.
    auto assign = [&](const std::string& text) { raw = line = text; };
    auto erase = [&](size_t at, size_t count) {
        raw.erase(at, count);
        line.erase(at, count);
    };

    // --install throws away the rest of the line and also turns off the XScreenSaver mapping
    // below.
    if (Contains(line, "--install")) {
        request.installRequested = true;
        assign("");
    }
    if (size_t at = FindWindowedSwitch(line); at != std::string::npos) {
        request.windowed = true;
        // Cuts the 8 characters of '--window'; a line left blank becomes saver mode.
        erase(at, 8);
        if (Trimmed(line).empty()) {
            assign("/s");
        }
    }
    if (size_t at = line.find("/t "); at != std::string::npos) {
        // Everything after '/t ' is taken as the file, and the line becomes '/s'.
        request.playFile = folders.DataPath(raw.substr(at + 3));
        assign("/s");
    }
    if (size_t at = line.find("/installsat"); at != std::string::npos) {
        // 12 is the length of '/installsat' plus one separating character; a trailing double quote
        // is dropped. The mode is configure unless a same-sized copy is already in the data
        // folder.
        std::string path = at + 12 <= raw.size() ? raw.substr(at + 12) : "";
        if (!path.empty() && path.back() == '"') {
            path.pop_back();
        }
        request.installSatPath = path;
        assign(InstallSatAlreadyPresent(path, folders) ? "/s" : "/c");
    }

    // "/f", exactly one blank, then the path in single quotes: the path starts
    // 4 characters after "/f" and ends before the next quote searched from 5
    // characters after it. The switch and its path are then cut out of the
    // working line, so the slashes of a Linux path are not taken for switches.
    size_t builtSaver = line.find("/f");
    if (builtSaver != std::string::npos) {
        // Example: "/s /f '/home/u/x'" has /f at 3, the path starts at 7, and the quote searched
        // from 8 is at 16. The path is '/home/u/x' and characters 3 to 16 are erased. Without a
        // closing quote, the rest of the line is taken and erased.
        size_t start = std::min(builtSaver + 4, raw.size());
        size_t end =
            builtSaver + 5 <= raw.size() ? raw.find('\'', builtSaver + 5) : std::string::npos;
        request.builtSaverPath =
            raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
        erase(builtSaver, end == std::string::npos ? std::string::npos : end + 1 - builtSaver);
    }

    std::string switches = Trimmed(line);
    // XScreenSaver's switches are read once the path of "/f" is out of the
    // line, so a path holding "-root" is not taken for one.
    if (!request.installRequested) {
        switches = MapXScreenSaverSwitches(switches, xscreensaverWindow, request);
    }
    // A marked start, a /f switch or an XScreenSaver start makes a player run; anything else opens
    // the editor, keeping the working line.
    request.player = marked || builtSaver != std::string::npos || request.hack;
    request.workingLine = switches;
    if (!request.player) {
        request.mode = RunMode::Editor;
        return request;
    }

    // Tests run in order, so /s beats /c, /a and /p, and an empty line also means saver. A saver
    // reads its window number three characters after '/p', or gets 0 without one.
    size_t preview = switches.find("/p");
    if (Contains(switches, "/s") || switches.empty()) {
        request.mode = RunMode::Saver;
        request.parentWindow = NumberAfter(switches, preview, 3);
    } else if (Contains(switches, "/c")) {
        request.mode = RunMode::Configure;
    } else if (Contains(switches, "/a")) {
        request.mode = RunMode::ChangePassword;
    } else if (Contains(switches, "/testpreview") || preview == std::string::npos) {
        request.mode = RunMode::Exit;
    } else {
        request.mode = RunMode::Preview;
        request.parentWindow = NumberAfter(switches, preview, 3);
    }
    return request;
}

bool DrawsIntoGivenWindow(const StartRequest& request) {
    // Only player runs draw into another window, either as an XScreenSaver start or with a nonzero
    // parent window number.
    return request.player && (request.hack || request.parentWindow != 0);
}

float HackFrameTime(const StartRequest& request, float settingsFrameTimeMs) {
    // The order is a -delay value converted from microseconds to milliseconds, then a positive
    // settings value, then kHackFrameTimeMs. Example: -delay 20000 gives 20 ms. Preview is never
    // faster than kPreviewFrameTimeMs.
    float frameTime = kHackFrameTimeMs;
    if (request.frameDelayMicroseconds >= 0) {
        frameTime = static_cast<float>(request.frameDelayMicroseconds) / 1000.0f;
    } else if (settingsFrameTimeMs > 0.0f) {
        frameTime = settingsFrameTimeMs;
    }
    if (request.mode == RunMode::Preview) {
        frameTime = std::max(frameTime, kPreviewFrameTimeMs);
    }
    return frameTime;
}

bool InstallSatAlreadyPresent(const std::string& path, const platform::Folders& folders) {
    // Counts as present only when both files exist and have equal sizes; their contents are not
    // compared.
    std::string installed = folders.DataPath(path);
    return platform::FileExists(installed) && platform::FileExists(path) &&
           platform::FileSize(installed) == platform::FileSize(path);
}

}  // namespace app
