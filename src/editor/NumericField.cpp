#include "editor/NumericField.h"

#include <charconv>
#include <string>

namespace editor {

namespace {

constexpr int kReadWidth = 9;

}  // namespace

// Numbers are written and read with a point whatever the user's locale, as
// the stored texts and the fields always had them.
QString FormatNumber(double value, bool decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals ? 4 : 0);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

void SetFieldValue(QLineEdit& field, double value) {
    if (!field.hasFocus()) {
        field.setText(FormatNumber(value));
    }
}

float GetFieldValue(QLineEdit& field) {
    const std::string text = field.text().left(kReadWidth).toStdString();
    if (text.find('*') != std::string::npos) {
        field.setText(QStringLiteral("0.0000"));
        return 0.0f;
    }
    // Read as the C library reads a number: leading blanks, a sign, then as
    // much as forms one; nothing readable is 0.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0.0f;
    }
    if (text[start] == '+') {
        ++start;
    }
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

void StepField(QLineEdit& field, double step) {
    field.setText(FormatNumber(static_cast<double>(GetFieldValue(field)) - step));
}

void StepFocusedField(QLineEdit& field, double step) {
    if (field.hasFocus()) {
        StepField(field, step);
    }
}

}  // namespace editor
