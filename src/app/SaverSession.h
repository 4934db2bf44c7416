#pragma once
// One run of the screensaver player: its input, its overlay texts and its
// orderly exit. The exit runs once, whoever asks first (a key, the mouse, a
// close request, a signal, a lost window, a fatal device error): the music
// stops, the display-mode choice is stored, the volume of the start comes
// back, the files this player extracted into the temp folder are deleted, and
// the event loop is told to end.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/SaverInput.h"
#include "app/SaverLinks.h"

namespace gfx {
class TextureFont;
}

namespace app {

class SaverSession {
public:
    // quit ends the event loop. The music's volume at this moment is the one
    // the exit restores.
    SaverSession(SaverLinks links, std::function<void()> quit);
    // Removes the overlay hooks it installed.
    ~SaverSession();
    SaverSession(const SaverSession&) = delete;
    SaverSession& operator=(const SaverSession&) = delete;

    SaverInput& Input() { return m_input; }
    const SaverLinks& Links() const { return m_links; }

    // The files this player wrote into folder (file names); the exit deletes
    // exactly these, then the folder when it is left empty.
    void SetExtractedFiles(std::string folder, std::vector<std::string> names);
    const std::vector<std::string>& ExtractedFiles() const { return m_extracted; }

    // Shows the frame counter whatever the settings say (XScreenSaver's "-fps").
    void ForceFrameCounter(bool on) { m_forceFrameCounter = on; }
    bool FrameCounterOn() const;

    // Joins the scene pass: the transient message or the frame counter at the
    // end of every pass, the message's countdown once a frame, and the tank
    // "Loading" overlay. font is not owned and must outlive the session (or
    // the hooks); the frame rate and the back-buffer size come from the shell.
    using SizeSource = std::function<std::pair<uint32_t, uint32_t>()>;
    void InstallOverlays(gfx::TextureFont* font, std::function<float()> framesPerSecond,
                         SizeSource backBufferSize);

    // The orderly exit; only the first call acts.
    void ExitScreensaver();
    bool Exited() const { return m_exited; }

private:
    SaverLinks m_links;
    std::function<void()> m_quit;
    SaverInput m_input;
    float m_volumeAtStart = 0.0f;
    std::string m_tempFolder;
    std::vector<std::string> m_extracted;
    bool m_forceFrameCounter = false;
    bool m_hooksInstalled = false;
    bool m_exited = false;
};

// Deletes the named files from folder (names that would leave the folder are
// skipped), then the folder itself if nothing else is left in it. Files that
// other programs put there stay.
void SweepExtractedFiles(const std::string& folder, const std::vector<std::string>& names);

}  // namespace app
