// The colour picker: the HLS conversions, what each way of pointing it at a
// colour shows, the field's mouse rules (Shift keeps the hue, the bar's ends
// give black and white), typed values and where changes go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "editor/CColorFieldWnd.h"
#include "editor/CColorPickerDlg.h"
#include "editor/HlsColour.h"
#include "support/QtApp.h"

namespace {

using editor::CColorFieldWnd;
using editor::CColorPickerDlg;
using editor::HlsToColour;
using editor::WindowsColour;

// Each case goes through HlsToColour and must match exactly, so every expected byte is the
// truncated product of a channel and 255, not a rounded one. The second half checks ColourToHls on
// colours whose hue, lightness and saturation come out as exact fractions.
TEST(HlsColour, ConvertsAsTheFieldDrawsIt) {
    struct Case {
        double hue, lightness, saturation;
        uint32_t colour;
    };
    // Worked by hand: q = l(1 + s) or l + s - ls, p = 2l - q, channels
    // truncated from x 255.
    const Case cases[] = {
        {0.0, 0.5, 1.0, WindowsColour(255, 0, 0)},
        {0.3, 0.25, 0.0, WindowsColour(63, 63, 63)},      // grey: l x 255 = 63.75
        {0.0, 0.25, 0.5, WindowsColour(95, 31, 31)},      // q 0.375, p 0.125
        {0.25, 0.5, 1.0, WindowsColour(127, 255, 0)},     // red: h 7/12 -> (2/3 - h) x 6 = 0.5
        {0.75, 0.75, 1.0, WindowsColour(191, 127, 255)},  // q 1, p 0.5; red at h 1/12: 0.75
        {0.6, 1.0, 0.7, WindowsColour(255, 255, 255)},
        {0.6, 0.0, 0.7, WindowsColour(0, 0, 0)},
    };
    // The three inputs are streamed into the failure message because the cases carry no label of
    // their own.
    for (const Case& c : cases) {
        EXPECT_EQ(HlsToColour(c.hue, c.lightness, c.saturation), c.colour)
            << c.hue << " " << c.lightness << " " << c.saturation;
    }
    // For pure red the maximum channel is 1 and the minimum 0, so lightness is their mean, 0.5,
    // and saturation is 1.
    const editor::Hls red = editor::ColourToHls(WindowsColour(255, 0, 0));
    EXPECT_DOUBLE_EQ(red.hue, 0.0);
    EXPECT_DOUBLE_EQ(red.lightness, 0.5);
    EXPECT_DOUBLE_EQ(red.saturation, 1.0);
    // In a grey the maximum equals the minimum, so hue and saturation are compared with plain
    // EXPECT_EQ: the conversion must give exactly 0, not a value near it. The lightness 51 / 255 =
    // 0.2 only has to fall within DOUBLE_EQ's tolerance.
    const editor::Hls grey = editor::ColourToHls(WindowsColour(51, 51, 51));
    EXPECT_EQ(grey.hue, 0.0);
    EXPECT_EQ(grey.saturation, 0.0);
    EXPECT_DOUBLE_EQ(grey.lightness, 0.2);
    // Blue (0, 0, 255): hue 4/6; (255, 255, 0) yellow: 1/6; l 0.75 with s
    // (1 - 0.5) / (2 - 1 - 0.5) = 1 for (255, 255, 127.5) is not a byte, so
    // (255, 128, 0): l = 0.5, s = 1, hue = (128/255) / 6.
    EXPECT_DOUBLE_EQ(editor::ColourToHls(WindowsColour(0, 0, 255)).hue, 4.0 / 6.0);
    // Red and green share the maximum and blue is the minimum, which puts yellow's hue halfway
    // between red (0) and green (2/6).
    EXPECT_DOUBLE_EQ(editor::ColourToHls(WindowsColour(255, 255, 0)).hue, 1.0 / 6.0);
    // With red as the maximum, hue is (green - blue) / (max - min), scaled by 1/6 into the 0..1
    // range. Saturation is 1 because blue reaches 0.
    const editor::Hls orange = editor::ColourToHls(WindowsColour(255, 128, 0));
    EXPECT_DOUBLE_EQ(orange.hue, 128.0 / 255.0 / 6.0);
    EXPECT_DOUBLE_EQ(orange.saturation, 1.0);
}

// Each test gets a fresh owner widget with a picker parented to it, so destroying owner after the
// test also deletes the picker. EnsureQtApplication must run first, because no widget can be built
// before the application object exists.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        owner = std::make_unique<QWidget>();
        picker = new CColorPickerDlg(owner.get());
    }

    // Fields are found by the object name "c" followed by the control number, so tests name a
    // field by that number alone.
    QString Text(int id) const {
        return picker->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id))->text();
    }
    QLineEdit* Edit(int id) const {
        return picker->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
    }
    CColorFieldWnd& Field() { return picker->Field(); }

    // Builds one mouse event at a point local to the field, maps the same point to global
    // coordinates, and delivers the event synchronously with sendEvent. The field's state has
    // therefore changed by the time the call returns. The button behind the event is always the
    // left one; buttons is the set still held after it, which is why Release passes an empty set.
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers,
               Qt::MouseButtons buttons) {
        QWidget* field = &Field();
        QMouseEvent event(type, QPointF(at), field->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          buttons, modifiers);
        QApplication::sendEvent(field, &event);
    }
    void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, at, modifiers, Qt::LeftButton);
    }
    void Move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, at, modifiers, Qt::LeftButton);
    }
    void Release(QPoint at) { Mouse(QEvent::MouseButtonRelease, at, Qt::NoModifier, {}); }

    std::unique_ptr<QWidget> owner;
    // Kept as a plain pointer: the Qt parent, owner, deletes it.
    CColorPickerDlg* picker = nullptr;  // owned by owner
};

// 0x80FF0000 splits into alpha 0x80 = 128 in the top byte and red 0xFF in the next one, with green
// and blue at 0. The slider named c1125 follows alpha. Opening the picker must leave the packed
// value alone and must not call the change callback.
TEST_F(PickerTest, PackedAndFloatTargetsShowTheirValuesWithoutWritingThem) {
    uint32_t packed = 0x80FF0000;  // alpha 128, red 255
    int before = 0;
    // before counts how often the callback runs; it must still be 0 after opening.
    picker->EditPackedColour(&packed, nullptr, [&before] { ++before; });
    EXPECT_EQ(Text(1060), "255");
    EXPECT_EQ(Text(1061), "0");
    EXPECT_EQ(Text(1062), "0");
    EXPECT_EQ(Text(1025), "128");
    EXPECT_EQ(picker->findChild<QSlider*>("c1125")->value(), 128);
    EXPECT_EQ(picker->windowTitle(), "Palette   ");
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(packed, 0x80FF0000u);
    EXPECT_EQ(before, 0);
    // Hidden hue, saturation and lightness of pure red.
    EXPECT_EQ(Text(1026), "0");
    EXPECT_EQ(Text(1027), "1");
    EXPECT_EQ(Text(1028), "0.5");
    // These fields are filled even while hidden.
    EXPECT_FALSE(Edit(1026)->isVisible());

    // Float channels become bytes for display: 0.5 x 255 = 127.5 shows as 128, so this display
    // rounds where HlsToColour truncates. The alpha of 1.0 shows as 255.
    float colour[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    picker->EditFloatColour(colour, nullptr);
    EXPECT_EQ(Text(1060), "0");
    EXPECT_EQ(Text(1061), "128");
    EXPECT_EQ(Text(1062), "255");
    EXPECT_EQ(Text(1025), "255");
    EXPECT_EQ(colour[1], 0.5f);

    // A screenshot is saved only when the variable names a folder. The test passes either way.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        picker->grab().save(QString(out) + "/colour-picker.png");
    }
}

// The callback runs once at once with the caller's id (3) and the starting colour, then once for
// each change.
TEST_F(PickerTest, TheCallbackGetsTheStartingColourAndEveryChange) {
    std::vector<std::pair<int32_t, uint32_t>> calls;
    picker->EditColourCallback(
        3, [&calls](int32_t id, uint32_t argb) { calls.emplace_back(id, argb); }, 0xFF102030);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(3, 0xFF102030u));
    // Typed values keep their low byte (300 -> 44); alpha is held at 255.
    QTest::keyClicks(Edit(1060), "0");  // red "16" becomes "160"
    // 160 = 0xA0 replaces the red byte 0x10 of 0xFF102030, while green and blue stay the same.
    EXPECT_EQ(calls.back().second, 0xFFA02030u);
    Edit(1061)->clear();
    // 300 keeps its low byte: 300 - 256 = 44 = 0x2C. That becomes the green byte, and the edit is
    // rewritten to show 44.
    QTest::keyClicks(Edit(1061), "300");
    EXPECT_EQ(calls.back().second, 0xFFA02C30u);
    EXPECT_EQ(Text(1061), "44");
    Edit(1025)->clear();
    QTest::keyClicks(Edit(1025), "999");
    // Typing 999 into alpha leaves the reported colour at alpha 0xFF, and the slider shows its top
    // value of 255.
    EXPECT_EQ(calls.back().second, 0xFFA02C30u);
    EXPECT_EQ(picker->findChild<QSlider*>("c1125")->value(), 255);
    Edit(1025)->clear();
    QTest::keyClicks(Edit(1025), "64");
    // 64 = 0x40 reaches the callback as the top byte.
    EXPECT_EQ(calls.back().second, 0x40A02C30u);
    // Moving the slider updates both the alpha text and the callback: 32 = 0x20.
    picker->findChild<QSlider*>("c1125")->setValue(32);
    EXPECT_EQ(Text(1025), "32");
    EXPECT_EQ(calls.back().second, 0x20A02C30u);
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](auto& c) { return c.first == 3; }));

    // Detached, nothing is delivered any more.
    const size_t count = calls.size();
    // After Detach the edits still change the fields, but the list of calls stops growing.
    picker->Detach();
    Edit(1062)->clear();
    QTest::keyClicks(Edit(1062), "7");
    EXPECT_EQ(calls.size(), count);
}

// The square's x axis gives saturation as x / w, and its y axis gives hue as y / h, as the Ctrl
// press below shows. With Shift held, only the saturation follows the pointer, and the marker
// moves only sideways.
TEST_F(PickerTest, ShiftDragChangesOnlyTheSaturation) {
    uint32_t packed = 0xFF336699;
    int steps = 0;
    picker->EditPackedColour(&packed, nullptr, [&steps] { ++steps; });
    // Hue and lightness are read before any mouse input, so afterwards they can be compared
    // exactly.
    const double hue = Field().Hue();
    const double lightness = Field().Lightness();
    const int w = Field().SquareWidth();
    const int h = Field().SquareHeight();
    // The points below are fractions of the square, so the square must be large enough for them to
    // land on distinct pixels.
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    const QPoint marker = Field().Marker();
    Press({w / 4, 5}, Qt::ShiftModifier);
    Move({w * 3 / 4, h - 5}, Qt::ShiftModifier);
    EXPECT_EQ(Field().Hue(), hue);
    EXPECT_EQ(Field().Lightness(), lightness);
    // Integer division first: for w = 200, 200 x 3 / 4 = 150, and 150 / 200 = 0.75.
    EXPECT_DOUBLE_EQ(Field().Saturation(), static_cast<double>(w * 3 / 4) / w);
    EXPECT_EQ(Field().Marker(), QPoint(w * 3 / 4, marker.y()));
    const uint32_t expected = HlsToColour(hue, lightness, static_cast<double>(w * 3 / 4) / w);
    // The packed target gets the converted colour with alpha kept at 0xFF: red in bits 16-23,
    // green in 8-15, blue in 0-7.
    EXPECT_EQ(packed, 0xFF000000u | editor::RedOf(expected) << 16 | editor::GreenOf(expected) << 8 |
                          editor::BlueOf(expected));
    Release({w * 3 / 4, h - 5});
    EXPECT_EQ(steps, 2);  // the press and the move each wrote a new colour

    // Without Shift both follow; Ctrl keeps the saturation instead.
    Press({w / 2, h / 2}, Qt::ControlModifier);
    // A Ctrl press keeps the saturation left by the Shift drag, while hue becomes y / h.
    EXPECT_DOUBLE_EQ(Field().Saturation(), static_cast<double>(w * 3 / 4) / w);
    EXPECT_DOUBLE_EQ(Field().Hue(), static_cast<double>(h / 2) / h);
    Release({w / 2, h / 2});
}

// The lightness bar lies to the right of the square, at x = w + 10. Its bottom gives lightness 1
// (white) and its top gives 0 (black). The packed alpha 0x7F survives every write.
TEST_F(PickerTest, TheLightnessBarEndsGiveBlackAndWhite) {
    uint32_t packed = 0x7F336699;
    picker->EditPackedColour(&packed, nullptr);
    const int w = Field().SquareWidth();
    const int h = Field().SquareHeight();
    Press({w + 10, h - 1});
    Move({w + 10, h + 40});  // beyond the bar: held at its end
    EXPECT_EQ(Field().Lightness(), 1.0);
    EXPECT_EQ(packed, 0x7FFFFFFFu);
    // The red field follows the bar, showing 255 for white.
    EXPECT_EQ(Text(1060), "255");
    Release({w + 10, h + 40});
    // A press at the top row, y = 0, gives lightness 0, which is black.
    Press({w + 10, 0});
    EXPECT_EQ(Field().Lightness(), 0.0);
    EXPECT_EQ(packed, 0x7F000000u);
    Release({w + 10, 0});
    // A press on the bottom strip picks nothing.
    Press({10, h + 5});
    EXPECT_EQ(packed, 0x7F000000u);
}

// A typed byte is written back as byte / 255, and the swatch widget passed to the picker is
// repainted.
TEST_F(PickerTest, FloatTargetsGetBytesOver255AndTheSwatchIsRepainted) {
    float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    QWidget swatch(owner.get());
    int paints = 0;
    // Counts the swatch's paint events without consuming them, because it returns false.
    struct Counter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                ++*count;
            }
            return false;
        }
    } counter;
    counter.count = &paints;
    swatch.installEventFilter(&counter);
    // The window must be exposed, or no paint events would be delivered to the swatch.
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    picker->EditFloatColour(colour, &swatch);
    // Reset after opening, so only repaints caused by the edit are counted.
    paints = 0;
    Edit(1062)->clear();
    // Blue was 0.6 x 255 = 153 and becomes 51. Every channel is written back as its byte over 255,
    // so green, for example, returns as 102 / 255 (0.4 x 255 + 0.5 = 102.5, truncated to 102).
    QTest::keyClicks(Edit(1062), "51");
    EXPECT_FLOAT_EQ(colour[0], 51.0f / 255.0f);  // 0.2 x 255 + 0.5 = 51
    EXPECT_FLOAT_EQ(colour[1], 102.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_GT(paints, 0);
}

}  // namespace
