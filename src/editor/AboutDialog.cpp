/*
 * Builds the about box. Picture paints a 64 x 64 image in code, and the constructor lays that
 * picture out beside three text labels, with an OK button that accepts the dialog.
 */
#include "editor/AboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "editor/EditorIds.h"

namespace editor {

namespace {

constexpr int kPictureSize = 64;
constexpr int kPictureId = 178;

}  // namespace

QImage AboutDialog::Picture() {
    QImage image(kPictureSize, kPictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs vertically, from lighter water at the top to darker at the bottom.
    QLinearGradient water(0, 0, 0, kPictureSize);
    water.setColorAt(0.0, QColor(40, 120, 190));
    water.setColorAt(1.0, QColor(5, 30, 70));
    painter.fillRect(image.rect(), water);
    QPainterPath fish;
    // Two cubic curves form the body, from the nose at (12, 32) to the tail joint at (50, 32). A
    // second subpath adds the triangular tail between x 50 and x 60.
    fish.moveTo(12, 32);
    fish.cubicTo(22, 16, 42, 18, 50, 32);
    fish.cubicTo(42, 46, 22, 48, 12, 32);
    fish.moveTo(50, 32);
    fish.lineTo(60, 22);
    fish.lineTo(60, 42);
    fish.closeSubpath();
    painter.setPen(QPen(QColor(120, 60, 0), 1.5));
    painter.setBrush(QColor(250, 150, 30));
    painter.drawPath(fish);
    // The pen is turned off so the eye at (20, 29), near the nose, is a filled black dot with no
    // outline.
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(20, 29), 2.2, 2.2);
    return image;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(ObjectName(Tpl::kAbout));
    setWindowTitle(QStringLiteral("About Quillax"));
    auto* picture = new QLabel(this);
    picture->setObjectName(ObjectName(kPictureId));
    picture->setPixmap(QPixmap::fromImage(Picture()));
    auto* product = new QLabel(QStringLiteral("Quillax"), this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    auto* version = new QLabel(QStringLiteral("V2.0 Beta"), this);
    auto* rights = new QLabel(QStringLiteral("All Rights Reserved"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // This is the same object name the Anim Setup dialog gives its OK button.
    ok->setObjectName(ObjectName(1));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    // The picture spans the three text rows in column 0; OK sits at the top of column 2.
    layout->addWidget(picture, 0, 0, 3, 1);
    layout->addWidget(product, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(rights, 2, 1);
    layout->addWidget(ok, 0, 2);
}

}  // namespace editor
