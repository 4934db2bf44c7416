#pragma once
// Dialog 180, the plain setup of a built screensaver whose archive carries no
// setup form: the display mode (button 1261), the music mode ("Music On"
// 1170, "Music Off" 1171, "Selected Music" 1172), the chosen music file (edit
// 1115 with "<<" 1025) and the author (button 1117 under "Created  by").
// Controls are named c<id>; OK is c1, Cancel c2.

#include <QDialog>
#include <functional>
#include <string>

#include "saver/SettingsRecords.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

class PlainSetupDialog : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        std::string saverName;      // the title is this + " Setup"
        std::string author;         // shown on button 1117
        std::string authorAddress;  // opened by button 1117
        std::string projectMusic;   // where "<<" starts
    };
    using DisplayChooser = std::function<bool(saver::DisplayMusicRecord& record)>;
    using AddressOpener = std::function<void(const std::string& address)>;

    // Edits record in place: the display choice and the music file at once,
    // the music mode on OK. Not owned.
    PlainSetupDialog(saver::DisplayMusicRecord& record, const Texts& texts,
                     DisplayChooser chooseDisplay, AddressOpener openAddress,
                     QWidget* parent = nullptr);

    void accept() override;

private:
    saver::DisplayMusicRecord& m_record;
    Texts m_texts;
    DisplayChooser m_chooseDisplay;
    AddressOpener m_openAddress;
    QPushButton* m_display;
    QRadioButton* m_musicOn;
    QRadioButton* m_musicOff;
    QRadioButton* m_musicChosen;
    QLineEdit* m_musicFile;
};

}  // namespace app
