#pragma once
// The one routine through which user-facing failures are reported. The text is
// formatted printf-style into 1024 characters, "\r\n" is appended, and it goes
// to the installed sink with the title "Message": stderr by default, a message
// box in the GUI, a recorder in tests.

#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kMessageBufferSize = 1024;
inline constexpr const char* kMessageTitle = "Message";

using MessageSink = std::function<void(const std::string& title, const std::string& text)>;

void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink and returns the previous one; an empty sink restores stderr.
MessageSink SetMessageSink(MessageSink sink);

// Collects messages while it lives (texts without the trailing "\r\n").
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<std::string>& Messages() const { return m_messages; }
    bool Saw(const std::string& text) const;
    void Clear() { m_messages.clear(); }

private:
    std::vector<std::string> m_messages;
    MessageSink m_previous;
};

}  // namespace platform
