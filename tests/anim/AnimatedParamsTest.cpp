/*
 * Checks that an AnimatedParamList gathers the named channels an AnimatedItem reports to the
 * timeline, with a title. Entries hold pointers to the item's own channels, and the list accepts
 * at most kMaxEntries of them.
 */
#include "anim/AnimatedParams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A light as the timeline sees it.
class TwoColours : public anim::AnimatedItem {
public:
    // Returns the list's count after adding, which is 2 here.
    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override {
        list.SetTitle("Light");
        list.Add("Color", &m_diffuse);
        list.Add("Specular", &m_specular);
        return list.Count();
    }
    anim::AnimChannel m_diffuse{anim::ValueType::Vec4};
    anim::AnimChannel m_specular{anim::ValueType::Vec4};
};

TEST(AnimatedParamList, NamesTheChannelsOfAnItem) {
    TwoColours light;
    anim::AnimatedParamList list;
    ASSERT_EQ(light.GetAnimatedParams(list), 2);
    EXPECT_EQ(list.Title(), "Light");
    EXPECT_EQ(list.At(0).name, "Color");
    EXPECT_EQ(list.At(0).channel, &light.m_diffuse);
    EXPECT_EQ(list.At(1).name, "Specular");
    EXPECT_EQ(list.At(1).channel, &light.m_specular);
}

TEST(AnimatedParamList, HoldsAtMostTwentyEntries) {
    anim::AnimChannel channel(anim::ValueType::Vec2);
    anim::AnimatedParamList list;
    for (int i = 0; i < anim::AnimatedParamList::kMaxEntries; ++i) {
        EXPECT_TRUE(list.Add("p" + std::to_string(i), &channel));
    }
    // The 21st Add is refused and leaves the first twenty as they were; the same channel may be
    // listed many times.
    EXPECT_FALSE(list.Add("one too many", &channel));
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.At(19).name, "p19");
    // Clear empties both the entries and the title.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Title().empty());
}

}  // namespace
