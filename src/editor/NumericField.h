#pragma once
// The numeric fields every editor page shares (the grid setup, the property
// pages, the material editor): four decimals, a field being typed in is
// never overwritten, and "*" anywhere resets a field to "0.0000".

#include <QLineEdit>
#include <QString>

namespace editor {

// "%.4f" with decimals, "%.0f" without.
QString FormatNumber(double value, bool decimals = true);

// Writes "%.4f" of value unless the field has the keyboard focus.
void SetFieldValue(QLineEdit& field, double value);

// At most the first 9 characters of the text: any "*" among them resets
// the field to "0.0000" and gives 0; otherwise the number they spell, or 0.
float GetFieldValue(QLineEdit& field);

// The field's text becomes "%.4f" of (its value - step).
void StepField(QLineEdit& field, double step);
// StepField, but only while the field has the keyboard focus.
void StepFocusedField(QLineEdit& field, double step);

}  // namespace editor
