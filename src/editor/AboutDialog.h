#pragma once
// The about box (dialog 100): the product "Quillax", its version "V2.0 Beta",
// the picture 178, "All Rights Reserved" and "OK".

#include <QDialog>
#include <QImage>

namespace editor {

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);

    // Picture 178: a fish over water, 64 x 64.
    static QImage Picture();
};

}  // namespace editor
