/*
 * Builds the plain setup dialog over a DisplayMusicRecord that the caller owns and edits it in
 * place. The music-file edit writes the record on every change, and the display button hands the
 * record to the injected chooser. accept() copies the checked music radio into musicMode before
 * closing.
 */
#include "app/qt/PlainSetupDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "saver/DisplayChoice.h"

namespace app {
namespace {

// Longest music path the edit accepts, in characters; longer text, typed or set, is cut to this
// length.
constexpr int kMusicFileLength = 255;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

PlainSetupDialog::PlainSetupDialog(saver::DisplayMusicRecord& record, const Texts& texts,
                                   DisplayChooser chooseDisplay, AddressOpener openAddress,
                                   QWidget* parent)
    : QDialog(parent),
      m_record(record),
      m_texts(texts),
      m_chooseDisplay(std::move(chooseDisplay)),
      m_openAddress(std::move(openAddress)) {
    setObjectName("d180");
    setWindowTitle(Q(texts.saverName + " Setup"));
    // The button starts with the record's text built with false and is only rebuilt with true
    // after the chooser reports a choice.
    m_display = new QPushButton(Q(saver::PlainDisplayButtonText(record, false)), this);
    m_display->setObjectName("c1261");
    m_musicOn = new QRadioButton("Music On", this);
    m_musicOn->setObjectName("c1170");
    m_musicOff = new QRadioButton("Music Off", this);
    m_musicOff->setObjectName("c1171");
    m_musicChosen = new QRadioButton("Selected Music", this);
    m_musicChosen->setObjectName("c1172");
    m_musicFile = new QLineEdit(Q(record.musicFile), this);
    m_musicFile->setObjectName("c1115");
    m_musicFile->setMaxLength(kMusicFileLength);
    auto* browse = new QPushButton("<<", this);
    browse->setObjectName("c1025");
    auto* author = new QPushButton(Q(texts.author), this);
    author->setObjectName("c1117");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");

    // A musicMode outside the three known values leaves every radio unchecked, and accept() then
    // keeps that value as it is.
    switch (record.musicMode) {
        case saver::kMusicBuiltIn:
            m_musicOn->setChecked(true);
            break;
        case saver::kMusicOff:
            m_musicOff->setChecked(true);
            break;
        case saver::kMusicChosenFile:
            m_musicChosen->setChecked(true);
            break;
        default:
            break;
    }

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_display, 0, 0, 1, 3);
    layout->addWidget(m_musicOn, 1, 0);
    layout->addWidget(m_musicOff, 1, 1);
    layout->addWidget(m_musicChosen, 1, 2);
    layout->addWidget(m_musicFile, 2, 0, 1, 2);
    layout->addWidget(browse, 2, 2);
    layout->addWidget(new QLabel("Created  by", this), 3, 0);
    layout->addWidget(author, 3, 1, 1, 2);
    layout->addWidget(buttons, 4, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button stays disabled while the chooser runs, so a click cannot start a second chooser
    // on the same record. With no chooser set, a click changes nothing but the focus.
    connect(m_display, &QPushButton::clicked, this, [this] {
        m_display->setEnabled(false);
        bool chosen = m_chooseDisplay && m_chooseDisplay(m_record);
        m_display->setEnabled(true);
        m_display->setFocus();
        if (chosen) {
            m_display->setText(Q(saver::PlainDisplayButtonText(m_record, true)));
        }
    });
    // Writes through to the caller's record on every keystroke, so the stored file does not depend
    // on OK.
    connect(m_musicFile, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_record.musicFile = text.toStdString(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        platform::OpenFileRequest request;
        request.title = "Select Music File";
        request.filters = {{" (*.MP3;*.Mid;*.Wav)", {"*.MP3", "*.Mid", "*.Wav"}}};
        request.startFolder = platform::FolderOfPath(m_texts.projectMusic);
        auto chosen = platform::ChooseOpenFile(request);
        // A cancelled chooser or a path that does not exist leaves the edit alone. setText fires
        // textChanged, which stores the new path in the record.
        if (chosen && platform::FileExists(*chosen)) {
            m_musicFile->setText(Q(*chosen));
        }
    });
    connect(author, &QPushButton::clicked, this, [this] {
        // An empty address or a missing opener makes the author button do nothing.
        if (m_openAddress && !m_texts.authorAddress.empty()) {
            m_openAddress(m_texts.authorAddress);
        }
    });
}

// The radios share one parent, so Qt keeps at most one of them checked; with none checked the
// record's mode is left unchanged.
void PlainSetupDialog::accept() {
    if (m_musicOn->isChecked()) {
        m_record.musicMode = saver::kMusicBuiltIn;
    } else if (m_musicOff->isChecked()) {
        m_record.musicMode = saver::kMusicOff;
    } else if (m_musicChosen->isChecked()) {
        m_record.musicMode = saver::kMusicChosenFile;
    }
    QDialog::accept();
}

}  // namespace app
