/*
 * Edits the grid settings held by EditorAids. The controls are filled from the settings when the
 * dialog is built. The check box writes useGrid straight away, while size and density go in only
 * through Apply, which then has EditorAids rebuild the grid. The colour button hands the grid
 * colour to editColour, and the swatch is painted from the settings on each paint event.
 */
#include "editor/CGridSetupDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/EditorIds.h"
#include "editor/NumericField.h"
#include "platform/Colour.h"
#include "scene/EditorAids.h"

namespace editor {

namespace {

constexpr int kEnable = 1020;
constexpr int kSize = 1053;
constexpr int kDensity = 1054;
constexpr int kSwatch = 1062;
constexpr int kOk = 1265;
constexpr int kApply = 1106;

}  // namespace

CGridSetupDlg::CGridSetupDlg(scene::EditorAids& aids, QWidget* parent)
    : QDialog(parent), m_aids(aids) {
    setObjectName(ObjectName(Tpl::kGridSetup));
    setWindowTitle(QStringLiteral("Grid Setup"));
    setModal(false);

    m_enable = new QCheckBox(QStringLiteral("Enable Grid"), this);
    m_enable->setObjectName(ObjectName(kEnable));
    m_size = new QLineEdit(this);
    m_size->setObjectName(ObjectName(kSize));
    m_density = new QLineEdit(this);
    m_density->setObjectName(ObjectName(kDensity));
    auto* colourButton = new QPushButton(QStringLiteral("Grid Color"), this);
    m_swatch = new QWidget(this);
    m_swatch->setObjectName(ObjectName(kSwatch));
    m_swatch->setFixedSize(40, 20);
    m_swatch->installEventFilter(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ObjectName(kOk));
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(ObjectName(kApply));
    // Enter closes the dialog without applying; the buttons act on clicks.
    ok->setAutoDefault(false);
    apply->setAutoDefault(false);
    colourButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(m_enable);
    form->addRow(QStringLiteral("Grid Size"), m_size);
    form->addRow(QStringLiteral("Grid Density"), m_density);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourButton);
    colourRow->addWidget(m_swatch);
    form->addRow(colourRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const scene::EditorSettings& settings = m_aids.Settings();
    m_density->setText(FormatNumber(settings.gridCount));
    m_size->setText(FormatNumber(settings.gridSize));
    m_enable->setChecked(settings.useGrid);
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (m_initialised) {
            m_aids.Settings().useGrid = on;
        }
    });
    connect(apply, &QPushButton::clicked, this, &CGridSetupDlg::Apply);
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(colourButton, &QPushButton::clicked, this, [this] {
        if (editColour) {
            // The address of the colour's r member is passed as the float colour, so the receiver
            // works on the floats from r onward.
            editColour(&m_aids.Settings().gridColour.r, m_swatch);
        }
    });
    m_initialised = true;
}

void CGridSetupDlg::Apply() {
    scene::EditorSettings& settings = m_aids.Settings();
    // The density is cut to a whole count toward zero: 10.9 becomes 10 and -2.5 becomes -2. Both
    // values are stored before ApplyGridSetup runs.
    settings.gridCount = static_cast<int32_t>(GetFieldValue(*m_density));
    settings.gridSize = GetFieldValue(*m_size);
    m_aids.ApplyGridSetup();
}

void CGridSetupDlg::done(int result) {
    // Overriding done catches accept, reject and Escape alike, so closed runs however the dialog
    // ends, after it has closed.
    QDialog::done(result);
    if (closed) {
        closed();
    }
}

bool CGridSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only the swatch's paint events are handled. The fill is inset 2 pixels at the top and left
    // and 4 at the right and bottom, so the 40 by 20 swatch shows a 34 by 14 block at (2, 2),
    // without alpha. Returning true skips the swatch's own painting.
    if (watched == m_swatch && event->type() == QEvent::Paint) {
        const platform::ColourF& colour = m_aids.Settings().gridColour;
        QPainter painter(m_swatch);
        painter.fillRect(m_swatch->rect().adjusted(2, 2, -4, -4),
                         QColor(platform::PackChannel(colour.r), platform::PackChannel(colour.g),
                                platform::PackChannel(colour.b)));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace editor
