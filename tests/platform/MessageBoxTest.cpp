/*
 * Tests that ShowMessage formats printf-style text, appends CR LF and hands the result to the
 * installed sink with the title "Message". SetMessageSink returns the sink it replaces, so a test
 * can put that sink back. MessageRecorder installs itself as the sink for its lifetime and records
 * every message it receives.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, FormatsAppendsLineEndAndTitlesMessage) {
    std::string title;
    std::string text;
    auto previous = platform::SetMessageSink([&](const std::string& t, const std::string& m) {
        title = t;
        text = m;
    });
    platform::ShowMessage("Cant find:%s", "tank.NR");
    platform::SetMessageSink(previous);
    EXPECT_EQ(title, "Message");
    EXPECT_EQ(text, "Cant find:tank.NR\r\n");
}

TEST(MessageBox, TruncatesToTheBufferSize) {
    platform::MessageRecorder recorder;
    std::string longText(3000, 'x');
    platform::ShowMessage("%s", longText.c_str());
    ASSERT_EQ(recorder.Messages().size(), 1u);
    // Of the 3000 characters, only kMessageBufferSize - 1 reach the sink.
    EXPECT_EQ(recorder.Messages()[0], std::string(platform::kMessageBufferSize - 1, 'x'));
}

TEST(MessageBox, RecorderRestoresThePreviousSink) {
    int outerCalls = 0;
    auto previous = platform::SetMessageSink(
        [&](const std::string&, const std::string&) { ++outerCalls; });
    {
        platform::MessageRecorder recorder;
        platform::ShowMessage("inner");
        EXPECT_TRUE(recorder.Saw("inner"));
    }
    platform::ShowMessage("outer");
    platform::SetMessageSink(previous);
    // When the recorder is destroyed the outer sink is back in place, so only "outer" reached that
    // sink, once.
    EXPECT_EQ(outerCalls, 1);
}

}  // namespace
