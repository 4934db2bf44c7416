/*
 * Checks the app's display-mode helpers against fixed inputs. BuildModeList turns a raw offer into
 * the list that DefaultModeIndex and ChooseRequestedMode index into, so every index checked here
 * refers to a built list. FindDepthFormat and FindDepthFormatForMode pick a depth format by asking
 * a caller-supplied predicate whether each candidate is accepted.
 */
#include "app/DisplayModes.h"

#include <gtest/gtest.h>

namespace {

using app::DisplayMode;
using gfx::Format;

// Unsorted on purpose, with two modes too small to keep (320 x 240 and 640 x 399), one exact
// repeat (1024 x 768 X8R8G8B8) and several sizes offered in both formats.
std::vector<DisplayMode> Offered() {
    return {
        {1280, 1024, Format::X8R8G8B8}, {640, 480, Format::R5G6B5},
        {320, 240, Format::X8R8G8B8},   {1024, 768, Format::R5G6B5},
        {1280, 960, Format::R5G6B5},    {1024, 768, Format::X8R8G8B8},
        {640, 399, Format::X8R8G8B8},   {1280, 960, Format::X8R8G8B8},
        {1280, 1024, Format::R5G6B5},   {1024, 768, Format::X8R8G8B8},
        {800, 600, Format::X8R8G8B8},
    };
}

TEST(DisplayModes, FiltersDeduplicatesAndSorts) {
    // The expected list keeps 640 x 480 but drops 640 x 399. Within each format the modes run by
    // width, then height.
    auto modes = app::BuildModeList(Offered());
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const auto& m : modes) {
        sizes.emplace_back(m.width, m.height);
    }
    // R5G6B5 (23) sorts before X8R8G8B8 (22); small modes and duplicates go.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{640, 480},   {1024, 768}, {1280, 960},
                                                           {1280, 1024}, {800, 600},  {1024, 768},
                                                           {1280, 960},  {1280, 1024}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(modes[0].format, Format::R5G6B5);
    // Index 4 is the first X8R8G8B8 entry, after the four R5G6B5 modes, so it checks where the two
    // format groups meet.
    EXPECT_EQ(modes[4].format, Format::X8R8G8B8);
}

TEST(DisplayModes, DefaultModeRules) {
    auto modes = app::BuildModeList(Offered());
    // Offered has 1280 x 960 in both formats and 1280 x 1024 too; the expected pick is the 32-bit
    // 1280 x 960.
    size_t index = app::DefaultModeIndex(modes);
    EXPECT_EQ(modes[index].width, 1280u);
    EXPECT_EQ(modes[index].height, 960u);
    EXPECT_EQ(modes[index].format, Format::X8R8G8B8);

    // No 32-bit 1280 x 960: the 1024 x 768 scan decides.
    auto noDeep1280 = app::BuildModeList(
        {{1280, 960, Format::R5G6B5}, {1024, 768, Format::X8R8G8B8}, {800, 600, Format::X8R8G8B8}});
    index = app::DefaultModeIndex(noDeep1280);
    EXPECT_EQ(noDeep1280[index].width, 1024u);
    EXPECT_EQ(noDeep1280[index].format, Format::X8R8G8B8);

    // Neither size: the first sorted mode, 16-bit when one exists.
    auto neither = app::BuildModeList(
        {{800, 600, Format::X8R8G8B8}, {800, 600, Format::R5G6B5}, {1600, 1200, Format::X8R8G8B8}});
    // Built, this list is R5G6B5 800 x 600, X8R8G8B8 800 x 600, X8R8G8B8 1600 x 1200. The 1600 x
    // 1200 mode survives, but it is not a default size.
    EXPECT_EQ(app::DefaultModeIndex(neither), 0u);
    EXPECT_EQ(neither[0].format, Format::R5G6B5);
}

TEST(DisplayModes, LargeRequestsShrinkToTheWidestModes) {
    auto modes = app::BuildModeList(Offered());
    // 1600 x 1200 is not in the list, so the request itself is rewritten to the widest size, 1280
    // x 1024. Its 32 bits select X8R8G8B8.
    app::ModeRequest request{1600, 1200, 32};
    size_t index = app::ChooseRequestedMode(modes, 0, request);
    EXPECT_EQ(request.width, 1280u);
    EXPECT_EQ(request.height, 1024u);
    EXPECT_EQ(modes[index].format, Format::X8R8G8B8);

    // Same size but 16 bits, so the R5G6B5 mode at that size wins.
    app::ModeRequest sixteen{1280, 1024, 16};
    index = app::ChooseRequestedMode(modes, 0, sixteen);
    EXPECT_EQ(modes[index].format, Format::R5G6B5);
    EXPECT_EQ(modes[index].width, 1280u);

    auto small = app::BuildModeList({{1024, 768, Format::X8R8G8B8}, {800, 600, Format::X8R8G8B8}});
    app::ModeRequest big{1600, 1200, 32};
    // Built, this list is 800 x 600 at index 0 and 1024 x 768 at index 1; the oversized request
    // shrinks to 1024 x 768, height included.
    index = app::ChooseRequestedMode(small, 1, big);
    EXPECT_EQ(small[index].width, 1024u);
    EXPECT_EQ(big.height, 768u);

    app::ModeRequest absent{1152, 864, 32};
    // 1152 x 864 is neither in the list nor larger than its widest mode, so the passed current
    // index 3 comes back unchanged.
    EXPECT_EQ(app::ChooseRequestedMode(modes, 3, absent), 3u);
}

TEST(DisplayModes, DepthFormatOrder) {
    // Each lambda decides which depth formats count as accepted; the second argument is the format
    // passed alongside.
    auto all = [](Format, Format) { return true; };
    auto noD16 = [](Format depth, Format) { return depth != Format::D16; };
    auto only32 = [](Format depth, Format) { return depth == Format::D32; };
    auto none = [](Format, Format) { return false; };
    EXPECT_EQ(app::FindDepthFormat(16, 0, Format::X8R8G8B8, all), Format::D16);
    // With D16 refused, a 16-bit request moves up to D24X8 rather than failing.
    EXPECT_EQ(app::FindDepthFormat(16, 0, Format::X8R8G8B8, noD16), Format::D24X8);
    EXPECT_EQ(app::FindDepthFormat(15, 1, Format::X8R8G8B8, noD16), Format::D15S1);
    EXPECT_EQ(app::FindDepthFormat(24, 0, Format::X8R8G8B8, all), Format::D24X8);
    EXPECT_EQ(app::FindDepthFormat(24, 8, Format::X8R8G8B8, all), Format::D24S8);
    EXPECT_EQ(app::FindDepthFormat(32, 0, Format::X8R8G8B8, all), Format::D32);
    EXPECT_EQ(app::FindDepthFormatForMode(Format::X8R8G8B8, all), Format::D32);
    EXPECT_EQ(app::FindDepthFormatForMode(Format::X8R8G8B8, noD16), Format::D32);
    EXPECT_EQ(app::FindDepthFormatForMode(Format::X8R8G8B8, only32), Format::D32);
    auto only24 = [](Format depth, Format) { return depth == Format::D24S8; };
    EXPECT_EQ(app::FindDepthFormatForMode(Format::X8R8G8B8, only24), Format::D24S8);
    // A 4-bit stencil request is met by D24S8 when only that format is accepted.
    EXPECT_EQ(app::FindDepthFormat(24, 4, Format::X8R8G8B8, only24), Format::D24S8);
    // No format accepted yields an empty optional, not a default.
    EXPECT_EQ(app::FindDepthFormatForMode(Format::R5G6B5, none), std::nullopt);
}

}  // namespace
