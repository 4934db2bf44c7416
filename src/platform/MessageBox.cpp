/*
 * Formats user messages and hands them to one replaceable process-wide sink; MessageRecorder swaps
 * in a collecting sink for its lifetime and puts the previous one back when destroyed.
 */
#include "platform/MessageBox.h"

#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

void StderrSink(const std::string& title, const std::string& text) {
    std::string shown = text;
    // Drops the "\r\n" that ShowMessage appends, so stderr gets exactly one newline.
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
        shown.pop_back();
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), shown.c_str());
}

MessageSink& CurrentSink() {
    static MessageSink sink = StderrSink;
    return sink;
}

}  // namespace

void ShowMessage(const char* format, ...) {
    char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text(buffer);
    text += "\r\n";
    CurrentSink()(kMessageTitle, text);
}

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink previous = CurrentSink();
    // An empty sink falls back to stderr, so CurrentSink never holds an empty function.
    CurrentSink() = sink ? std::move(sink) : MessageSink(StderrSink);
    return previous;
}

MessageRecorder::MessageRecorder() {
    // The sink captures this; recorders must end in reverse order of creation, since each restores
    // the sink it replaced.
    m_previous = SetMessageSink([this](const std::string&, const std::string& text) {
        std::string stripped = text;
        if (stripped.size() >= 2 && stripped.compare(stripped.size() - 2, 2, "\r\n") == 0) {
            stripped.resize(stripped.size() - 2);
        }
        m_messages.push_back(stripped);
    });
}

MessageRecorder::~MessageRecorder() {
    SetMessageSink(m_previous);
}

bool MessageRecorder::Saw(const std::string& text) const {
    for (const auto& message : m_messages) {
        if (message == text) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
